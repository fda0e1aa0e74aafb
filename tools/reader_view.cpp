/*
 * Rebuilds what the reader sees from a data file's records. One pass with IssueScan collects the
 * label, the screen lines, the division menu and each article's head, and LoadBody then copies
 * each article's body from the records after its marker. ViewAsReader runs both over records held
 * in memory; a caller with a file can run ViewHeads once and LoadBody for one article at a time.
 */
#include "reader_view.h"

#include "base/text_tools.h"
#include "magazine/issue_scan.h"
#include "rules.h"

namespace velmora::tool {

int ReaderView::DivisionOf(const ViewedArticle& a) const {
  // Divisions match without regard to case, and the first match wins.
  const Text upper = UpperText(a.division);
  for (size_t k = 0; k < divisions.size(); ++k) {
    if (UpperText(divisions[k]) == upper) return static_cast<int>(k);
  }
  return -1;
}

ReaderView ViewHeads(RecordSource& r) {
  ReaderView v;
  IssueScan scan;
  std::vector<ViewedArticle> heads;  // article k's at [k - 1], once its block has opened
  for (size_t i = 0; i < r.size(); ++i) {
    const Text& t = r.at(i);
    const IssueScan::Step& step = scan.Feed(t);
    if (i == 0) v.label = t;
    if (step.screen_line > 0) v.screen_lines.push_back(t);
    for (int h = 0; h < step.head_count; ++h) {
      const IssueScan::HeadLine line = step.heads[static_cast<size_t>(h)];
      // A head line's slot picks the field it fills: 0 division, 1 author, 2 subject, 3 date.
      ViewedArticle& a = heads[static_cast<size_t>(line.number - 1)];
      Text* const slots[] = {&a.division, &a.author, &a.subject, &a.date};
      *slots[line.slot] = t;
    }
    if (step.article.first) {
      const auto k = static_cast<size_t>(step.article.number);
      if (heads.size() < k) heads.resize(k);
      heads[k - 1].number = step.article.number;
      heads[k - 1].marker_at = i;
    }
  }
  v.divisions = scan.Divisions();
  v.quit_label = scan.QuitLabel();
  // The list is cut or padded to the scan's count, so an article whose block never opened keeps
  // number 0 and empty fields.
  heads.resize(static_cast<size_t>(scan.Count()));
  v.articles = std::move(heads);
  return v;
}

void LoadBody(RecordSource& r, ViewedArticle& a) {
  a.body.clear();
  // When the date record already ends the block, the article has no body.
  if (EndsBlock(3, a.date)) return;
  for (size_t i = a.marker_at + 1 + kBodySlot; i < r.size(); ++i) {
    const Text& t = r.at(i);
    if (EndsBlock(kBodySlot, t)) break;
    a.body.push_back(t);
  }
}

ReaderView ViewAsReader(const DataFile& file) {
  MemoryRecords records(file.records);
  ReaderView v = ViewHeads(records);
  for (ViewedArticle& a : v.articles) LoadBody(records, a);
  return v;
}

}  // namespace velmora::tool
