#include "shell/issue_search.h"

#include <algorithm>
#include <array>

#include "magazine/markers.h"
#include "screen/codes.h"
#include "screen/keys.h"
#include "screen/scroll_list.h"
#include "viewer/find_in_article.h"
#include "viewer/viewer.h"

namespace velmora {
namespace {

constexpr int kSubjectColumns = 20;  // of the subject, after the author's 15
// The row stops one column short of the window's edge: a character in the
// last column would take the cursor to the next row.
constexpr int kContextColumns =
    kArticleListArea.width() - 1 - kColumnsBeforeSubject - kSubjectColumns - 2;
constexpr int kContextBefore = 12;  // characters shown before the match, where the line has them

// The list of results as it stands: the hits, then a note (no result, or
// the limit reached) once the search is over.
struct Results {
  IssueSearch& search;
  ListPos pos;
  bool over = false;
  int32_t Count() const {
    const int32_t hits = static_cast<int32_t>(search.hits().size());
    return hits + (over && (hits == 0 || search.limited()) ? 1 : 0);
  }
  Text Row(int32_t k) const {
    const std::vector<SearchHit>& hits = search.hits();
    if (k <= static_cast<int32_t>(hits.size())) return hits[k - 1].row;
    return Text(hits.empty() ? kNoResultNote : kLimitNote);
  }
  const SearchHit* Hit(int32_t k) const {
    const std::vector<SearchHit>& hits = search.hits();
    return k >= 1 && k <= static_cast<int32_t>(hits.size()) ? &hits[k - 1] : nullptr;
  }
};

// The list's window in light grey on black, for one drawing or for the
// wait between two keys.
ConsoleScope ListScope(Reading& reading) {
  return ConsoleScope(reading.con, kArticleListArea, kNormalColors);
}

void ClearList(Reading& reading) {
  const ConsoleScope list = ListScope(reading);
  reading.con.ClearWindow();
}

ScrollList List(Reading& reading, const Results& r) {
  return ScrollList(reading.con, kArticleListArea.height(),
                    BarRows(reading.con, [&r](int32_t k, bool plain) {
                      const Text row = r.Row(k);
                      return plain ? StripCodes(row) : row;
                    }));
}

void Draw(Reading& reading, const Results& r) {
  const ConsoleScope list = ListScope(reading);
  reading.con.ClearWindow();
  List(reading, r).Draw(r.pos, r.Count());
}

// Row 25 as it stood, to be given back after the field.
struct SavedRow {
  explicit SavedRow(Console& con) : con(con) {
    for (int c = 1; c <= kScreenCols; ++c) cells[c - 1] = con.model().at(c, kStatusRow);
  }
  void Restore() {
    for (int c = 1; c <= kScreenCols; ++c) con.model().at(c, kStatusRow) = cells[c - 1];
  }
  Console& con;
  std::array<Cell, kScreenCols> cells;
};

}  // namespace

IssueSearch::IssueSearch(Magazine& mag, const Text& word) : mag_(mag), word_(word) {
  for (int32_t k = 1; k <= mag.ArticleCount; ++k)
    if (mag.BlockOf(k) >= 0) order_.push_back(k);
  std::stable_sort(order_.begin(), order_.end(),
                   [&mag](int32_t a, int32_t b) { return mag.BlockOf(a) < mag.BlockOf(b); });
}

bool IssueSearch::Step(int32_t records) {
  int32_t read = 0;
  while (!done() && read < records) {
    const int32_t article = order_[next_++];
    const size_t first = hits_.size();
    int32_t line = 0;
    const ArticleHead head = mag_.ReadArticle(article, [&](const Text& text) {
      ++line;
      if (limited_ || !word_.Matches(text) || text == EndMarker()) return;
      if (static_cast<int32_t>(hits_.size()) == kSearchLimit) {
        limited_ = true;
        return;
      }
      SearchHit hit;
      hit.article = article;
      hit.line = line;
      hit.match = *word_.Find(text);
      hit.row = StripCodes(text);  // made into the row once the head is known
      hits_.push_back(hit);
    });
    read += line + 5;
    for (size_t i = first; i < hits_.size(); ++i)
      hits_[i].row = FormatHit(head.author, head.subject, hits_[i].row, hits_[i].match);
  }
  return !done();
}

Text FormatHit(const Text& author, const Text& subject, const Text& line, TextMatch match) {
  Text row = author.Cutted(kAuthorMax);
  while (StripCodes(row).size() < kColumnsBeforeSubject) row += ' ';
  row += "`07";
  row += StripCodes(subject).Cutted(kSubjectColumns);
  while (StripCodes(row).size() < kColumnsBeforeSubject + kSubjectColumns + 2) row += ' ';
  const int from =
      std::max(0, std::min(match.start - kContextBefore, line.size() - kContextColumns));
  row += line.view().substr(static_cast<size_t>(from), kContextColumns);
  return row;
}

void SearchIssue(Reading& reading, const std::function<void()>& behind) {
  Console& con = reading.con;
  SavedRow row(con);
  const Text word = AskForWord(reading);
  row.Restore();
  if (word.empty()) return;
  IssueSearch search(reading.mag, word);
  Results r{search, ListPos(), false};
  Draw(reading, r);
  int32_t drawn = 0;  // rows of results on the screen
  const ConsoleScope keys = ListScope(reading);
  for (;;) {
    if (!r.over) {
      con.PollBreak();
      r.over = !search.Step();
      // New rows are drawn while they fall in the window, and once at the end.
      const int32_t visible = std::min(r.Count(), r.pos.top + kArticleListArea.height() - 1);
      if (visible > drawn || r.over) {
        Draw(reading, r);
        drawn = visible;
        con.Present();
      }
      if (r.over && r.Count() > 0 && search.hits().empty()) con.PutText(std::string_view("\x07"));
      if (!r.over && !con.KeyWaiting()) continue;
    }
    const uint8_t code = con.GetKey();
    if (code == key::kExtended) {
      const uint8_t scan_code = con.GetKey();
      const ConsoleScope list = ListScope(reading);
      if (scan_code == scan::kUp) List(reading, r).Up(r.pos);
      if (scan_code == scan::kDown) List(reading, r).Down(r.pos, r.Count());
      drawn = std::min(r.Count(), r.pos.top + kArticleListArea.height() - 1);
    } else if (code == key::kEnter) {
      const SearchHit* hit = r.Hit(r.pos.cur);
      if (hit == nullptr) continue;
      const SearchHit open = *hit;
      reading.fader.FadeOut();
      {
        // The viewer's first header over light grey on black.
        const ConsoleScope screen(con, kWholeScreen, kNormalColors);
        con.ClearWindow();
        ViewArticle(reading, open.article, ViewStart{open.line, open.match, &search.word()});
      }
      if (behind) behind();
      Draw(reading, r);
    } else if (code == key::kEscape) {
      ClearList(reading);
      return;
    }
  }
}

}  // namespace velmora
