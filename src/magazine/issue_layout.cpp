/*
 * Reads a file back in the writer's usual layout through a RecordAt callback. ReadLaidOut checks
 * the head record by record, then walks the article blocks in number order. WrittenBlockEnd finds
 * each block's end, and each block goes to the caller, who can rebuild it with ArticleOfBlock.
 */
#include "magazine/issue_layout.h"

namespace velmora {

size_t WrittenBlockEnd(const RecordAt& at, size_t n, size_t marker) {
  size_t end = marker + 1;
  while (end < n && !(at(end) == EndMarker())) ++end;
  // The end must lie at or after marker + 1 + kBodySlot. For a marker at record 100, an end at 103
  // falls among the head lines and gives 0, while an end at 105 is accepted.
  return end < n && end >= marker + 1 + kBodySlot ? end : 0;
}

ArticleSource ArticleOfBlock(const RecordAt& at, size_t marker, size_t end) {
  ArticleSource a{at(marker + 1), at(marker + 2), at(marker + 3), at(marker + 4), {}};
  for (size_t j = marker + 1 + kBodySlot; j < end; ++j) a.body.push_back(at(j));
  return a;
}

bool ReadLaidOut(const RecordAt& at, size_t n, bool partial_record, MagazineSource& head,
                 size_t& head_end, const std::function<void(size_t marker, size_t end)>& blocks) {
  // The label, the screens' marker and lines, and at least one more record.
  constexpr size_t kAfterScreens = 2 + kScreenLines;
  if (partial_record || n <= kAfterScreens || !(at(1) == SectionMarker(Section::kScreens))) {
    return false;
  }
  head.issue_label = at(0);
  for (size_t i = 2; i < kAfterScreens; ++i) head.screen_lines.push_back(at(i));
  size_t i = kAfterScreens;
  auto section = [&](Section s, std::vector<Text>& lines) {
    if (i >= n || !(at(i) == SectionMarker(s))) return false;
    for (++i; i < n; ++i) {
      Text t = at(i);
      if (t == EndMarker()) break;
      lines.push_back(std::move(t));
    }
    if (i >= n) return false;
    ++i;
    return true;
  };
  if (!section(Section::kDivisions, head.divisions) ||
      !section(Section::kLanguage, head.language)) {
    return false;
  }
  for (; i < static_cast<size_t>(kFirstArticleRecord); ++i) {
    // Every record from the language section's end up to kFirstArticleRecord must be empty, and a
    // head that reaches past it fails.
    if (i >= n || !at(i).empty()) return false;
  }
  head_end = i;
  for (int32_t k = 1; i < n; ++k) {
    if (!(at(i) == ArticleMarker(k))) return false;
    const size_t end = WrittenBlockEnd(at, n, i);
    if (end == 0) return false;
    blocks(i, end);
    i = end + 1;
  }
  return true;
}

}  // namespace velmora
