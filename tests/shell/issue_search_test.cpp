// The search across the issue: its results as a list, whole runs on the
// headless back end.
#include "shell/issue_search.h"

#include <gtest/gtest.h>

#include "base/text_tools.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using testing::Loaded;
using testing::ScratchDir;
using testing::TestIssue;
using testing::Trimmed;
using testing::WriteIssue;

// The test issue with a word in some lines: "gamma" once in article 2 (line
// 30, split by colour codes), "beta" in every line of article 2.
MagazineSource SearchIssueSource() {
  MagazineSource s = TestIssue();
  for (Text& line : s.articles[1].body) line = Text(line.str() + " beta");
  s.articles[1].body[29] = Text("the `0Cga`0Emma ray");
  s.articles[0].body[2] = Text(
      "an \x82"
      "cran");
  return s;
}

// Row k of the article list, counted from 1, trimmed and cut to start at the list's left column.
std::string ListRow(const ScreenModel& m, int k) {
  return Trimmed(RowText(m, kArticleListArea.top + k - 1)).substr(kArticleListArea.left - 1);
}

TEST(IssueSearch, FindsEveryMatchingLineInFileOrderUpToTheLimit) {
  ScratchDir dir;
  MagazineSource s = SearchIssueSource();
  s.articles[3].body.assign(kSearchLimit + 10, Text("beta again"));
  WriteIssue(dir.path(), s);
  Loaded l(dir.path());
  IssueSearch search(l.mag, Text("BETA"));
  while (search.Step()) {
  }
  ASSERT_EQ(search.hits().size(), static_cast<size_t>(kSearchLimit));
  EXPECT_TRUE(search.limited());
  EXPECT_EQ(search.hits()[0].article, 2);
  EXPECT_EQ(search.hits()[0].line, 1);
  EXPECT_EQ(search.hits()[38].line, 40);  // line 30 holds no beta
  EXPECT_EQ(search.hits()[39].article, 4);

  // The upper-case word still finds the accented line through case and accent folding. The match
  // starts at 3, after "an ", and is five characters long.
  IssueSearch one(l.mag, Text("ECRAN"));
  while (one.Step()) {
  }
  ASSERT_EQ(one.hits().size(), 1u);
  EXPECT_EQ(one.hits()[0].article, 1);
  EXPECT_EQ(one.hits()[0].line, 3);
  EXPECT_EQ(one.hits()[0].match, (TextMatch{3, 5}));
  EXPECT_FALSE(one.limited());
}

// With colour codes stripped, the author is padded to 15 columns and the subject starts at column
// 15. From column 37, the 12 characters before the match are shown, then the word. The row is one
// cell short of the list width, so it does not wrap.
TEST(IssueSearch, RowShowsAuthorSubjectAndTheTextAroundTheMatch) {
  const Text row =
      FormatHit(Text("`0Cann"), Text("`0Fa subject"),
                Text(std::string(60, '.') + "word" + std::string(60, '-')), TextMatch{60, 4});
  const std::string shown = StripCodes(row).str();
  EXPECT_EQ(shown.substr(0, 15), "ann            ");
  EXPECT_EQ(shown.substr(15, 11), "a subject  ");
  EXPECT_EQ(shown.substr(37, 16), "............word");
  EXPECT_EQ(StripCodes(row).size(), kArticleListArea.width() - 1);  // no wrap to the next row
}

class IssueSearchRun : public ::testing::Test {
 protected:
  // Each test gets the search issue written to a fresh directory, and Run plays the headless
  // script over it.
  void SetUp() override { WriteIssue(dir.path(), SearchIssueSource()); }
  RunResult Run() { return testing::Run(dir.path(), h); }
  ScratchDir dir;
  Headless h;
};

TEST_F(IssueSearchRun, OneResultOpensAtItsLineAndEscapeComesBack) {
  // 'x' leaves the title. Searching "gamma" gives one result, and Enter opens it in the viewer.
  // 'n' repeats the search. Two Escapes go back to the results and then the menu, and Break ends
  // the run.
  h.Key('x').Keys("/gamma").Enter().Snapshot("results").Enter().Snapshot("view");
  h.Key('n').Snapshot("again").Escape().Snapshot("back").Escape().Snapshot("menu").Break();
  Run();
  const ScreenModel& results = h.SnapshotOf("results");
  EXPECT_EQ(ListRow(results, 1).substr(0, 4), "bob ");
  EXPECT_NE(ListRow(results, 1).find("a feature"), std::string::npos);
  EXPECT_NE(ListRow(results, 1).find("the gamma ray"), std::string::npos);
  EXPECT_EQ(ListRow(results, 2), "");
  EXPECT_EQ(Trimmed(RowText(results, kStatusRow)), "menu row 25");  // the row given back

  const ScreenModel& view = h.SnapshotOf("view");
  int row = 0;
  // The matched line is found as the page row whose first cell has foreground 15.
  for (int r = kPageArea.top; r <= kPageArea.bottom; ++r)
    if (view.at(1, r).fg() == 15) row = r;
  EXPECT_EQ(Trimmed(RowText(view, row)), "the gamma ray");
  // Cells 5-9, which hold "gamma" in "the gamma ray", each carry the pair 30.
  EXPECT_EQ(RowColors(view, row).substr(8, 10), "3030303030");
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("again"), kStatusRow)),
            " recherche reprise au d\xC3\xA9"
            "but");

  EXPECT_EQ(ListRow(h.SnapshotOf("back"), 1), ListRow(results, 1));
  const ScreenModel& menu = h.SnapshotOf("menu");
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(ListRow(menu, k), "");
  EXPECT_EQ(Trimmed(RowText(menu, kDivisionMenuArea.top)).find("news") != std::string::npos, true);
}

TEST_F(IssueSearchRun, MoreThanAScreenScrollsAndNoResultSaysSo) {
  h.Key('x').Enter().Keys("/beta").Enter();  // from the list of "news"
  for (int i = 0; i < 6; ++i) h.Down();
  h.Snapshot("scrolled").Escape().Snapshot("list").Escape();
  h.Keys("/nowhere").Enter().Snapshot("none").Escape();
  h.Key('/').Enter().Snapshot("empty").Break();
  Run();
  const ScreenModel& scrolled = h.SnapshotOf("scrolled");
  EXPECT_NE(ListRow(scrolled, 4).find("line 7 beta"), std::string::npos);
  EXPECT_EQ(scrolled.at(kArticleListArea.left, kArticleListArea.bottom).bg(), 1);
  // Escape: the article list as it was.
  EXPECT_EQ(ListRow(h.SnapshotOf("list"), 1).substr(0, 3), "ann");
  // No hit shows "[introuvable]" and beeps once. An empty word shows no list and gives back the
  // status row.
  const ScreenModel& none = h.SnapshotOf("none");
  EXPECT_EQ(ListRow(none, 1), "[introuvable]");
  EXPECT_EQ(h.Beeps(), 1);
  EXPECT_EQ(ListRow(h.SnapshotOf("empty"), 1), "");
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("empty"), kStatusRow)), "menu row 25");
}

TEST_F(IssueSearchRun, EscapeStopsALongSearchAtOnce) {
  MagazineSource s = SearchIssueSource();
  // 300 copies of article 2 make the search long enough for Escape to arrive while it runs. The
  // clean menu shows the search stopped, and Break then ends the run with status 255.
  for (int i = 0; i < 300; ++i) s.articles.push_back(s.articles[1]);
  WriteIssue(dir.path(), s);
  h.Key('x').Keys("/beta").Enter().Escape().Snapshot("menu").Break();
  EXPECT_EQ(Run().status, 255);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(ListRow(h.SnapshotOf("menu"), k), "");
}

}  // namespace
}  // namespace velmora
