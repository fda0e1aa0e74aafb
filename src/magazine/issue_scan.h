// The issue as the reader finds it, from the data file's records fed one at
// a time from record 0 on, each answered with what it is to the reader.
// Pure: the caller reads the file.  The reader's start-up, the tool's check,
// its export view and its unpacking all feed this one scan, so they agree by
// construction.
//
// The rules, kept here once (the article count and index: ArticleScan):
// - a section starts at the first record that equals its marker; a later
//   marker of the same section is ignored;
// - the screens are the kScreenLines records after their marker, whatever
//   they hold;
// - the divisions and the language lines run from the record after their
//   marker up to the first "-[ end ]-"; the menu keeps the first
//   kMaxDivisionLines titles, each cut to kDivisionNameMax characters, and
//   the first language line is the quit label;
// - an article block opens at the first record that holds its marker (see
//   BlockSlot for what the records after it are).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "magazine/article_scan.h"
#include "magazine/layout.h"
#include "magazine/markers.h"

namespace velmora {

// An article block as the viewer reads it: the four records after the
// marker are its head lines (slots 0-3: division, author, subject, date),
// the ones after them its body, up to a "-[ end ]-" that is its date line
// or a body line (one in the first three head lines is taken as that line).
inline constexpr int kBodySlot = 4;
// The slot of the record `after` records past the marker (from 1).
inline constexpr int BlockSlot(int64_t after) {
  return after <= kBodySlot ? static_cast<int>(after - 1) : kBodySlot;
}
inline bool EndsBlock(int slot, const Text& record) {
  return slot >= 3 && record == EndMarker();
}

// The language line that the division menu takes as its quit item.
inline constexpr int32_t kQuitLabelLine = 1;
// Division line `line` (from 1) is one of the menu's titles.
inline constexpr bool DivisionKept(int32_t line) {
  return line >= 1 && line <= kMaxDivisionLines;
}
// A division line as the menu keeps it.
inline Text DivisionTitle(const Text& line) {
  return line.Cutted(kDivisionNameMax);
}

class IssueScan {
 public:
  // A section as far as the scan has read: the record of its marker (-1
  // when none has come), the lines it has had and whether it has ended
  // (the screens end with their last line).
  struct Span {
    int32_t start = -1;
    int32_t lines = 0;
    bool closed = false;
  };
  // An article block whose end has not come.
  struct Block {
    int32_t number;
    int32_t start;  // the record of its marker
  };
  // A block that takes a record as one of its head lines.
  struct HeadLine {
    int32_t number;
    int slot;  // 0-3
  };

  // What one record is.  A record can be several things at once (a marker
  // in the middle of the screens is a screen line and a section start).
  struct Step {
    int32_t at = 0;  // its record number
    Marker marker;
    ArticleScan::Step article;
    bool starts = false;        // a section marker, the first of its section
    int32_t screen_line = 0;    // 1 to kScreenLines: that screen line
    int32_t division_line = 0;  // line k of the divisions (kept up to kMaxDivisionLines)
    int32_t language_line = 0;  // line k of the language lines; 1 is the quit label
    bool ends_divisions = false;
    bool ends_language = false;
    // The blocks open before it, oldest first: the first `body_blocks` of
    // them (Open()'s first ones, after Feed) take it as a body line, or as
    // their end when `ends_blocks`; `heads` are the others, which take it as
    // a head line (the last of them ends too when it is a date line that
    // `ends_blocks`).
    int32_t body_blocks = 0;
    std::array<HeadLine, 4> heads{};
    int head_count = 0;
    bool ends_blocks = false;
    // The article whose page shows it: the block that opened last, when it
    // takes it as a body line; 0 when none does.
    int32_t body_of = 0;
  };

  // The step is valid until the next Feed.
  const Step& Feed(const Text& record);

  int32_t Records() const { return articles_.Records(); }
  const ArticleScan& articles() const { return articles_; }
  int32_t Count() const { return articles_.Count(); }
  const Span& Of(Section s) const { return spans_[static_cast<size_t>(s)]; }
  // The division menu's titles but the quit item: cut, at most
  // kMaxDivisionLines.
  const std::vector<Text>& Divisions() const { return divisions_; }
  // The first language line, empty while none has come.
  const Text& QuitLabel() const { return quit_label_; }
  // The blocks whose end has not come, oldest first.
  const std::vector<Block>& Open() const { return open_; }

 private:
  void SectionLine(Section s, const Text& record, int32_t& line, bool& ends);

  ArticleScan articles_;
  std::array<Span, 3> spans_{};
  std::vector<Text> divisions_;
  Text quit_label_;
  std::vector<Block> open_;
  Step step_;
};

// The same scan fed with a file's bytes in pieces of any size (a file as it
// is being written): each record is fed as its last byte comes.
class IssueScanOfBytes {
 public:
  void Feed(const uint8_t* bytes, size_t size);
  const IssueScan& scan() const { return scan_; }
  // Bytes fed so far, a record that is not whole yet included.
  int64_t Bytes() const { return bytes_; }

 private:
  IssueScan scan_;
  Text record_;
  size_t held_ = 0;  // bytes of record_ filled
  int64_t bytes_ = 0;
};

}  // namespace velmora
