#include "reader_view.h"

#include "magazine/article_scan.h"
#include "magazine/layout.h"
#include "magazine/markers.h"
#include "rules.h"
#include "screen/codes.h"

namespace velmora::tool {
namespace {

// The first record from record 0 that equals the text, or the size.
size_t Find(const std::vector<Text>& r, const Text& t, size_t from = 0) {
  for (size_t i = from; i < r.size(); ++i) {
    if (r[i] == t) return i;
  }
  return r.size();
}

// The lines after a section marker up to its "-[ end ]-".
std::vector<Text> SectionLines(const std::vector<Text>& r, std::string_view name) {
  std::vector<Text> lines;
  for (size_t i = Find(r, MarkerText(name)) + 1; i < r.size() && !(r[i] == EndMarker()); ++i) {
    lines.push_back(r[i]);
  }
  return lines;
}

}  // namespace

int ReaderView::DivisionOf(const ViewedArticle& a) const {
  const Text upper = UpperText(a.division);
  for (size_t k = 0; k < divisions.size(); ++k) {
    if (UpperText(divisions[k]) == upper) return static_cast<int>(k);
  }
  return -1;
}

ReaderView ViewAsReader(const DataFile& file) {
  const std::vector<Text>& r = file.records;
  ReaderView v;
  if (r.empty()) return v;
  v.label = r[0];
  for (size_t i = Find(r, MarkerText("ansis")) + 1;
       i < r.size() && v.screen_lines.size() < static_cast<size_t>(kScreenLines); ++i) {
    v.screen_lines.push_back(r[i]);
  }
  for (const Text& t : SectionLines(r, "divisions")) {
    if (v.divisions.size() < static_cast<size_t>(kMaxDivisionLines)) {
      v.divisions.push_back(t.Cutted(kDivisionNameMax));
    }
  }
  const std::vector<Text> language = SectionLines(r, "language");
  if (!language.empty()) v.quit_label = language[0];

  ArticleScan scan;
  for (const Text& record : r) scan.Feed(record);
  for (int32_t k = 1; k <= scan.Count(); ++k) {
    ViewedArticle a;
    a.number = k;
    size_t i = static_cast<size_t>(scan.FirstOf(k)) + 1;
    Text* head[] = {&a.division, &a.author, &a.subject, &a.date};
    for (Text* h : head) {
      if (i < r.size()) *h = r[i++];
    }
    // The viewer copies from the date line on while the last record copied
    // is not "-[ end ]-".
    if (!(a.date == EndMarker())) {
      for (; i < r.size() && !(r[i] == EndMarker()); ++i) a.body.push_back(r[i]);
    }
    v.articles.push_back(std::move(a));
  }
  return v;
}

}  // namespace velmora::tool
