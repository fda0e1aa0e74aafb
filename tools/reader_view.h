// The issue as the reader sees it: the records that each of its readers
// takes, as the issue scan finds them.  Whatever the file lacks is left
// empty.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "record_source.h"
#include "unpack.h"

namespace velmora::tool {

struct ViewedArticle {
  int32_t number = 0;
  size_t marker_at = 0;  // the first record that holds its marker
  Text division, author, subject, date;
  std::vector<Text> body;  // filled by LoadBody, or by ViewAsReader
};

struct ReaderView {
  Text label;
  std::vector<Text> screen_lines;  // the 81 after "-[ ansis ]-", fewer when the file ends
  std::vector<Text> divisions;     // the menu's items but the quit item: cut to 60, at most 199
  Text quit_label;
  std::vector<ViewedArticle> articles;  // 1 to the count
  // Index into `divisions` of the division an article is listed under; -1
  // when none matches.
  int DivisionOf(const ViewedArticle& a) const;
};

// Everything but the articles' bodies, in one pass over the records.
ReaderView ViewHeads(RecordSource& records);
// The body of one article, as the viewer copies it.
void LoadBody(RecordSource& records, ViewedArticle& article);
// The whole view, bodies included.
ReaderView ViewAsReader(const DataFile& file);

}  // namespace velmora::tool
