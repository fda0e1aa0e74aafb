// The usual layout of an issue as the writer lays one out, and read back:
// the writing side of the rules that the issue scan (issue_scan.h) reads.
// The magazine writer (writer.h), the tool's build and its unpack take
// from here what each record of the layout is, what an article block
// holds and how a written one ends, rather than each knowing it again; the
// rules that reading and writing share (what the menu keeps of a division
// line, the quit label's line, the slots of a block) are the scan's.
//
// The usual layout, record by record: the issue label; "-[ ansis ]-" and
// the kScreenLines screen lines; "-[ divisions ]-", the division lines and
// "-[ end ]-"; "-[ language ]-", the language lines and "-[ end ]-"; empty
// records up to kFirstArticleRecord; then articles 1, 2, 3... each its
// marker, its kBodySlot head lines, its body lines and "-[ end ]-".  Every
// record is 256 bytes: a text's length byte, its bytes and what stands
// behind them in the Text, written as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/text.h"
#include "magazine/issue_scan.h"
#include "magazine/layout.h"
#include "magazine/markers.h"

namespace velmora {

// The part that a record plays in the usual layout, as the writer wrote it.
struct RecordRole {
  enum Kind : uint8_t {
    kOther,          // written record by record, not laid out
    kLabel,          // record 0
    kSectionMarker,  // a section's marker
    kSectionLine,    // line `index` of a section
    kSectionEnd,     // the "-[ end ]-" of the divisions or the language lines
    kPadding,        // an empty record before the first article
    kArticleMarker,  // the marker of article `index`
    kHeadLine,       // the head line of slot `index` (0-3)
    kBodyLine,       // body line `index`
    kArticleEnd,     // the "-[ end ]-" of an article
  };
  Kind kind = kOther;
  Section section = Section::kScreens;  // of kSectionMarker, kSectionLine, kSectionEnd
  int32_t index = 0;                    // from 0, but an article's number
};

// What the usual layout is written from: the label, the kScreenLines
// screen lines (title, article header, main menu, help), the division
// lines, the language lines (kQuitLabelLine is the quit label) and the
// articles, numbered from 1.
struct ArticleSource {
  Text division, author, subject, date;  // the head lines, slots 0-3
  std::vector<Text> body;
};
struct MagazineSource {
  Text issue_label;
  std::vector<Text> screen_lines;
  std::vector<Text> divisions;
  std::vector<Text> language;
  std::vector<ArticleSource> articles;
};
static_assert(kBodySlot == 4, "ArticleSource holds four head lines");

// The records of a file by number.
using RecordAt = std::function<Text(size_t)>;

// The end record of the article block whose marker is record `marker` of
// `n`, as the writer writes a block: the first "-[ end ]-" after the
// marker, once the head lines are past.  0 when the block is not one the
// writer writes: the file ends first, or a head line is "-[ end ]-" (which
// the reader would take, in the date line's slot, as the block's end).
size_t WrittenBlockEnd(const RecordAt& at, size_t n, size_t marker);

// The article of a block that the writer wrote (`end` from WrittenBlockEnd).
ArticleSource ArticleOfBlock(const RecordAt& at, size_t marker, size_t end);

// The head of a file in the usual layout (all of `head` but its articles;
// `head_end`, the record of the first article's marker) and the records of
// each article's marker and end, in turn, to `blocks`; false as soon as
// the file leaves the layout (a last partial record leaves it).
bool ReadLaidOut(const RecordAt& at, size_t n, bool partial_record, MagazineSource& head,
                 size_t& head_end, const std::function<void(size_t marker, size_t end)>& blocks);

}  // namespace velmora
