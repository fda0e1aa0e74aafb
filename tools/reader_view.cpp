#include "reader_view.h"

#include "magazine/article_scan.h"
#include "magazine/layout.h"
#include "magazine/markers.h"
#include "rules.h"
#include "screen/codes.h"

namespace velmora::tool {

int ReaderView::DivisionOf(const ViewedArticle& a) const {
  const Text upper = UpperText(a.division);
  for (size_t k = 0; k < divisions.size(); ++k) {
    if (UpperText(divisions[k]) == upper) return static_cast<int>(k);
  }
  return -1;
}

namespace {

// The lines after the first record that equals a section's marker, up to
// its "-[ end ]-" or the file's end.
class SectionReader {
 public:
  explicit SectionReader(std::string_view name) : marker_(MarkerText(name)) {}
  // Record i, in order; true when it is one of the section's lines.
  bool Take(const Text& t) {
    if (state_ == kBefore) {
      if (t == marker_) state_ = kIn;
      return false;
    }
    if (state_ == kIn && t == EndMarker()) state_ = kAfter;
    return state_ == kIn;
  }

 private:
  enum { kBefore, kIn, kAfter } state_ = kBefore;
  Text marker_;
};

}  // namespace

ReaderView ViewHeads(RecordSource& r) {
  ReaderView v;
  const size_t n = r.size();
  if (n == 0) return v;
  bool screens_seen = false;
  SectionReader divisions("divisions"), language("language");
  bool quit_seen = false;
  // The count and each article's first marker, as the reader finds them.
  ArticleScan scan;
  // Article k's head, when its first marker has been seen.
  std::vector<ViewedArticle> heads;
  std::vector<size_t> open;  // articles whose four head lines are still coming
  for (size_t i = 0; i < n; ++i) {
    const Text& t = r.at(i);
    if (i == 0) v.label = t;
    if (screens_seen && v.screen_lines.size() < static_cast<size_t>(kScreenLines)) {
      v.screen_lines.push_back(t);
    }
    if (!screens_seen && t == MarkerText("ansis")) screens_seen = true;
    if (divisions.Take(t) && v.divisions.size() < static_cast<size_t>(kMaxDivisionLines)) {
      v.divisions.push_back(t.Cutted(kDivisionNameMax));
    }
    if (language.Take(t) && !quit_seen) {
      v.quit_label = t;
      quit_seen = true;
    }
    for (size_t j = 0; j < open.size();) {
      ViewedArticle& a = heads[open[j]];
      Text* head[] = {&a.division, &a.author, &a.subject, &a.date};
      const size_t slot = i - a.marker_at - 1;
      *head[slot] = t;
      if (slot == 3) {
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
    const ArticleScan::Step step = scan.Feed(t);
    const int32_t number = step.number;
    if (!step.first || number < 1 || number > kMaxArticles) continue;
    if (heads.size() < static_cast<size_t>(number)) heads.resize(number);
    ViewedArticle& a = heads[number - 1];
    a.number = number;
    a.marker_at = i;
    open.push_back(static_cast<size_t>(number - 1));
  }
  heads.resize(static_cast<size_t>(scan.Count()));
  v.articles = std::move(heads);
  return v;
}

void LoadBody(RecordSource& r, ViewedArticle& a) {
  a.body.clear();
  // The viewer copies from the date line on while the last record copied
  // is not "-[ end ]-".
  if (a.date == EndMarker()) return;
  for (size_t i = a.marker_at + 5; i < r.size(); ++i) {
    const Text& t = r.at(i);
    if (t == EndMarker()) break;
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
