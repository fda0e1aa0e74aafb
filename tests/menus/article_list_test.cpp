/*
 * Tests the article list: how an entry line is laid out in columns counted without colour codes,
 * which articles a division collects, and how the list is drawn, highlighted and scrolled in its
 * four-row, 72-column window. Some tests call CollectArticles, DrawArticleList, EntryDown, EntryUp
 * and ArticleListMenu on a Loaded context, with keys queued on its Headless. Others run the whole
 * program from a key script and compare named snapshots. Enter, Escape, an empty list, a long list
 * and an index entry past the file's end are each checked for what they return or leave on screen.
 */
#include "menus/article_list.h"

#include <gtest/gtest.h>

#include "magazine/markers.h"
#include "menus/menu_view.h"
#include "screen/codes.h"
#include "support/fixture.h"
#include "workdir/workdir.h"

namespace velmora::testing {
namespace {

// The list window; BarRows and WindowRowColors number its rows 1 to 4.
constexpr const MenuWindow& W = kListWindow;

ArticleSource Art(const Text& division, const Text& author, const Text& subject = "subject",
                  const Text& date = "01/01/94") {
  ArticleSource a;
  a.division = division;
  a.author = author;
  a.subject = subject;
  a.date = date;
  a.body = {"a line"};
  return a;
}

MagazineSource WithArticles(std::vector<ArticleSource> articles) {
  MagazineSource s = TestIssue();
  s.articles = std::move(articles);
  return s;
}

// n must be at least the length of s; the blanks bring s to exactly n characters.
std::string Pad(const std::string& s, size_t n) {
  return s + std::string(n - s.size(), ' ');
}

// What an entry line shows: author, subject from column 16, date from 63.
std::string Shown(const std::string& author, const std::string& subject, const std::string& date) {
  // The author gets 15 columns and the subject 47, so the date opens column 63. For example, "ann"
  // is followed by 12 blanks.
  return Pad(author, 15) + Pad(subject, 47) + date;
}

TEST(FormatEntry, ColumnsAreMeasuredWithoutColourCodes) {
  struct Case {
    const char* what;
    Text author, subject, date;
    std::string shown;
  };
  // Full fields: a 15-letter author fills its column and a 45-letter subject is padded by two
  // blanks to 47. Empty fields still give the 62 columns of padding.
  const std::vector<Case> cases = {
      {"plain", "ann", "first news", "01/02/93", Shown("ann", "first news", "01/02/93")},
      {"codes in every field", "`0Eann", "|12first `1Fnews", "`0C01/02",
       Shown("ann", "first news", "01/02")},
      {"full fields", "abcdefghijklmno", std::string(45, 's'), "12345678",
       "abcdefghijklmno" + std::string(45, 's') + "  12345678"},
      {"empty fields", "", "", "", std::string(62, ' ')},
      // A bar at the end of a field takes the blanks after it as its code, so
      // the padding has to be measured again after every blank.
      {"bar at the end of the author", "ann|", "news|5", "01", Shown("ann", "news", "01")},
      {"codes only", "`1F", "|04", "`07", std::string(62, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text line = FormatEntry({1, c.author, c.subject, c.date});
    EXPECT_EQ(StripCodes(line).str(), c.shown);
    // The visible width never passes 70: 62 columns of padding plus an eight-character date.
    EXPECT_LE(StripCodes(line).size(), 70);
  }
  // The codes stay in the line.
  EXPECT_EQ(FormatEntry({1, "`0Eann", "s", "d"}).str().substr(0, 6), "`0Eann");
}

TEST(CollectArticles, MatchesIgnoringCaseOfAToZOnly) {
  ScratchDir dir;
  // Cp437: 0x82 is e acute, 0x90 its capital.
  WriteIssue(dir.path(), WithArticles({Art("news", "a1"), Art("NEWS", "a2"), Art("nEwS", "a3"),
                                       Art("news ", "a4"), Art("`07news", "a5"),
                                       Art("n\x82ws", "a6"), Art("N\x90WS", "a7"), Art("new", "a8"),
                                       Art("", "a9"), Art("News", "a10")}));
  Loaded l(dir.path());
  struct Case {
    Text division;
    std::vector<int32_t> numbers;
  };
  // Only A to Z fold. "news" takes articles 1, 2, 3 and 10, but not 4 (trailing blank), 5 (code),
  // 6 and 7 (accented letters) or 8 (the shorter "new"). "N\x82WS" folds N, W and S but keeps
  // 0x82, so only article 6 agrees.
  const std::vector<Case> cases = {
      {"news", {1, 2, 3, 10}},
      {"NeWs", {1, 2, 3, 10}},
      {"n\x82ws", {6}},  // the accented letter must agree exactly
      {"N\x82WS", {6}},  //
      {"N\x90WS", {7}},  //
      {"`07NEWS", {5}},  // so must a code
      {"news ", {4}},    // and a trailing blank
      {"", {9}},         //
      {"sport", {}},     //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.division.str());
    ArticleList list;
    // The division is set before collecting; the list's entries and count are filled from it.
    list.Division = c.division;
    CollectArticles(l.ctx, list);
    std::vector<int32_t> numbers;
    for (const ArticleEntry& e : list.Entries) numbers.push_back(e.Number);
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(list.EntryCount, static_cast<int32_t>(c.numbers.size()));
  }
}

TEST(CollectArticles, CutsFieldsCountingCodes) {
  ScratchDir dir;
  WriteIssue(
      dir.path(),
      WithArticles({Art("news", "`0Eabcdefghijklmnop", std::string(50, 's'), "01/02/1993")}));
  Loaded l(dir.path());
  ArticleList list;
  list.Division = "news";
  CollectArticles(l.ctx, list);
  ASSERT_EQ(list.EntryCount, 1);
  // The author is cut at 15 characters with the three-character code counted among them; the
  // subject is cut to 45 and the date to 8.
  EXPECT_EQ(list.Entries[0].Author, "`0Eabcdefghijkl");
  EXPECT_EQ(list.Entries[0].Subject, std::string(45, 's'));
  EXPECT_EQ(list.Entries[0].Date, "01/02/19");
  // Twelve visible author characters, still padded to fifteen columns.
  EXPECT_EQ(StripCodes(FormatEntry(list.Entries[0])).str(),
            Shown("abcdefghijkl", std::string(45, 's'), "01/02/19"));
}

TEST(ArticleList, FirstDrawingAndMoves) {
  ScratchDir dir;
  WriteIssue(dir.path(),
             WithArticles({Art("news", "`0Eann", "first news", "01/02/93"), Art("sport", "bob"),
                           Art("news", "cat", "`0Bsecond news", "03/02/93")}));
  Headless h;
  // The list has two entries, so the second Down must leave the screen as the first did.
  h.Keys("x").Enter().Snapshot("list").Down().Snapshot("down").Down().Snapshot("down again");
  h.Up().Snapshot("up");
  velmora::testing::Run(dir.path(), h);

  const ScreenModel& m = h.SnapshotOf("list");
  // On the screen: author from column 5, subject from 20, date from 67.
  EXPECT_EQ(RowText(m, 20).substr(4, 72), Pad(Shown("ann", "first news", "01/02/93"), 72));
  EXPECT_EQ(RowText(m, 21).substr(4, 72), Pad(Shown("cat", "second news", "03/02/93"), 72));
  // With two entries the window's rows 3 and 4 stay empty.
  EXPECT_EQ(WindowTexts(m, W)[2], "");
  EXPECT_EQ(WindowTexts(m, W)[3], "");
  // A bar over the window's 72 columns, the entry's code showing on it; the
  // screen beside the window is untouched.
  // The code stays in force to the end of the line; past it, the bar.
  EXPECT_EQ(WindowRowColors(m, W, 1), Cells("0E", 70) + Cells("1F", 2));
  EXPECT_EQ(RowText(m, 20).substr(0, 4), "menu");
  // RowColors gives two characters per cell, so offsets 2 * 3 and 2 * 76 are columns 4 and 77,
  // just either side of the window.
  EXPECT_EQ(RowColors(m, 20).substr(2 * 3, 2), "0E");
  EXPECT_EQ(RowColors(m, 20).substr(2 * 76, 2), "0E");
  // Row 2 shows the author plain for 15 columns, then the subject's code in force over the 55
  // columns of subject and date, then two plain columns.
  EXPECT_EQ(WindowRowColors(m, W, 2), Cells("07", 15) + Cells("0B", 55) + Cells("07", 2));

  // The row the highlight moves to is plain; the row it leaves keeps its codes.
  const ScreenModel& down = h.SnapshotOf("down");
  EXPECT_EQ(BarRows(down, W), std::vector<int>{2});
  // The row left behind keeps its 0E code over 70 columns; its last two columns turn from the bar
  // to plain 07.
  EXPECT_EQ(WindowRowColors(down, W, 1), Cells("0E", 70) + Cells("07", 2));
  // With two entries the highlight stops on the second; nothing scrolls.
  EXPECT_EQ(ScreenText(h.SnapshotOf("down again")), ScreenText(down));
  EXPECT_EQ(h.SnapshotOf("down again").cells, down.cells);

  const ScreenModel& up = h.SnapshotOf("up");
  EXPECT_EQ(BarRows(up, W), std::vector<int>{1});
  EXPECT_EQ(WindowRowColors(up, W, 2), Cells("07", 15) + Cells("0B", 55) + Cells("07", 2));
}

TEST(ArticleList, EightEntriesScrollOneRowAtATimeAndRedrawOnlyWhatChanges) {
  ScratchDir dir;
  std::vector<ArticleSource> articles;
  for (int i = 1; i <= 8; ++i) articles.push_back(Art("news", "author " + std::to_string(i)));
  WriteIssue(dir.path(), WithArticles(articles));
  Loaded l(dir.path());
  Reading& ctx = l.ctx;
  ArticleList list;
  list.Division = "news";
  CollectArticles(ctx, list);
  ASSERT_EQ(list.EntryCount, 8);
  ctx.con.SetWindow(W.left, W.top, W.right, W.bottom());
  SetColors(ctx.con, 7, 0);
  ctx.con.ClearWindow();
  DrawArticleList(ctx, list);

  auto rows = [](int first) {
    std::vector<std::string> r;
    for (int i = first; i < first + 4; ++i)
      r.push_back(Shown("author " + std::to_string(i), "subject", "01/01/94"));
    return r;
  };
  // The downs and ups of each step are pressed from where the previous step left off. first_shown
  // is the author number on row 1 and bar_row the highlighted row; top and sel are the list's top
  // and current entry.
  struct Step {
    const char* what;
    int downs, ups;
    int first_shown, bar_row;
    int32_t top, sel;
    std::vector<int> untouched;  // after a single key: rows not drawn again
  };
  // Scrolling by a row: from entry 4 on row 4, one Down sets top to 2 and sel to 5. Authors 2 to 5
  // are shown with the bar still on row 4, and rows 1 and 2 are expected not to be drawn again.
  const std::vector<Step> steps = {
      {"up on the first entry", 0, 1, 1, 1, 1, 1, {1, 2, 3, 4}},
      {"down within the window", 1, 0, 1, 2, 1, 2, {3, 4}},
      {"down to the last row", 2, 0, 1, 4, 1, 4, {1}},
      {"down past the window scrolls up", 1, 0, 2, 4, 2, 5, {1, 2}},
      {"down to the last entry", 3, 0, 5, 4, 5, 8, {}},
      {"down on the last entry", 1, 0, 5, 4, 5, 8, {1, 2, 3, 4}},
      {"up to the first row", 0, 3, 5, 1, 5, 5, {}},
      {"up past the window scrolls down", 0, 1, 4, 1, 4, 4, {3, 4}},
      {"up to the first entry", 0, 3, 1, 1, 1, 1, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Marks every window row so Marked can tell, after the keys, which rows were not drawn again;
    // the marks are taken off before the screen is read.
    Mark(ctx.con.model(), W);
    for (int i = 0; i < s.downs; ++i) EntryDown(ctx, list);
    for (int i = 0; i < s.ups; ++i) EntryUp(ctx, list);
    // Untouched rows are only checked after a single key, where one move's drawing is seen alone.
    if (s.downs + s.ups == 1) {
      EXPECT_EQ(Marked(ctx.con.model(), W), s.untouched);
    }
    Mark(ctx.con.model(), W, false);
    const ScreenModel& m = ctx.con.model();
    EXPECT_EQ(WindowTexts(m, W), rows(s.first_shown));
    EXPECT_EQ(BarRows(m, W), std::vector<int>{s.bar_row});
    for (int r = 1; r <= 4; ++r) {
      if (r == s.bar_row) continue;
      EXPECT_EQ(WindowRowColors(m, W, r), Cells("07", 72)) << "row " << r;
    }
    EXPECT_EQ(list.pos.top, s.top);
    EXPECT_EQ(list.pos.cur, s.sel);
  }
}

TEST(ArticleList, ReopensOnItsFirstEntry) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  // Down to the second entry, Escape out, then Enter back in: the bar must be on entry 1 again.
  h.Keys("x").Enter().Down().Escape().Enter().Snapshot("again");
  velmora::testing::Run(dir.path(), h);
  const ScreenModel& m = h.SnapshotOf("again");
  EXPECT_EQ(BarRows(m, W), std::vector<int>{1});
  EXPECT_EQ(WindowTexts(m, W)[0].substr(0, 3), "ann");
}

TEST(ArticleList, EnterReturnsTheNumberOnABlackClearedScreen) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Loaded l(dir.path());
  Reading& ctx = l.ctx;
  ShowScreen(ctx, kMainMenuScreen);
  // Keys are queued before the menu runs: Down to the second "news" entry, then Enter; "NEWS"
  // matches that division whatever its case.
  l.h.Down().Enter();
  // "news" lists articles 1 and 3.
  EXPECT_EQ(ArticleListMenu(ctx, "NEWS"), 3);
  const ScreenModel& m = ctx.con.model();
  // After Enter the whole screen is blank, the palette black and the window reset to the full 80
  // by 25.
  EXPECT_EQ(ScreenText(m), std::string(25, '\n'));
  for (const RgbTriple& rgb : m.palette) EXPECT_EQ(rgb, RgbTriple{});
  EXPECT_EQ(ctx.con.WindowLeft(), 1);
  EXPECT_EQ(ctx.con.WindowTop(), 1);
  EXPECT_EQ(ctx.con.WindowRight(), 80);
  EXPECT_EQ(ctx.con.WindowBottom(), 25);
}

TEST(ArticleList, EscapeReturnsZeroAndClearsOnlyTheListWindow) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Loaded l(dir.path());
  Reading& ctx = l.ctx;
  ShowScreen(ctx, kMainMenuScreen);
  const Palette before = ctx.con.model().palette;
  const ConsoleState found = ctx.con.State();
  l.h.Down().Escape();
  // Escape returns 0 and clears just the list's four rows; the rows outside, the palette and the
  // console state are as they were found.
  EXPECT_EQ(ArticleListMenu(ctx, "news"), 0);
  const ScreenModel& m = ctx.con.model();
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(WindowRowColors(m, W, r), Cells("07", 72));
  EXPECT_EQ(WindowTexts(m, W), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(RowText(m, 20).substr(0, 4), "menu");
  EXPECT_EQ(RowText(m, 24).substr(0, 11), "menu row 24");
  EXPECT_EQ(m.palette, before);
  EXPECT_EQ(ctx.con.State(), found);  // the window and colours given back
}

TEST(ArticleList, EnterOnAnEmptyListDoesNothing) {
  ScratchDir dir;
  MagazineSource issue = TestIssue();
  issue.divisions = {"news", "empty"};
  WriteIssue(dir.path(), issue);
  Headless h;
  // The second division, "empty", lists nothing; Enter there, then moves and another Enter, must
  // change nothing on screen.
  h.Keys("x").Down().Enter().Snapshot("list");
  h.Enter().Down().Up().Enter().Snapshot("after enter");
  h.Escape().Snapshot("menu").Down().Enter();
  const RunResult r = velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(h.ScriptDone());

  const ScreenModel& list = h.SnapshotOf("list");
  const ScreenModel& after = h.SnapshotOf("after enter");
  EXPECT_EQ(WindowTexts(list, W), (std::vector<std::string>{"", "", "", ""}));
  // No fade and no viewer: the main menu screen stays as it was, in its
  // colours, with the empty list.
  EXPECT_EQ(after.cells, list.cells);
  EXPECT_EQ(after.palette, DefaultPalette());
  EXPECT_EQ(RowText(after, 1).substr(0, 10), "menu row 1");
  // Escape goes back to the division menu, still on "empty".
  EXPECT_EQ(BarRows(h.SnapshotOf("menu"), kDivisionWindow), std::vector<int>{2});
}

TEST(ArticleList, MoreThanTwoHundredArticlesAreAllListed) {
  ScratchDir dir;
  std::vector<ArticleSource> articles = {Art("news", "first")};
  for (int n = 2; n <= 206; ++n) articles.push_back(Art("big", "a" + std::to_string(n)));
  WriteIssue(dir.path(), WithArticles(articles));
  Loaded l(dir.path());
  // Articles 2 to 206 are in "big", 205 entries; 204 Downs from the first reach the last, and one
  // more Down stays there.
  for (int i = 0; i < 204; ++i) l.h.Down();
  l.h.Snapshot("last").Down().Snapshot("still").Enter();
  EXPECT_EQ(ArticleListMenu(l.ctx, "big"), 206);
  for (const char* name : {"last", "still"}) {
    SCOPED_TRACE(name);
    const ScreenModel& m = l.h.SnapshotOf(name);
    std::vector<std::string> shown;
    for (const std::string& row : WindowTexts(m, W)) shown.push_back(row.substr(0, 4));
    // In both snapshots the last four entries fill the window with the bar on row 4, and Enter
    // returns article 206.
    EXPECT_EQ(shown, (std::vector<std::string>{"a203", "a204", "a205", "a206"}));
    EXPECT_EQ(BarRows(m, W), std::vector<int>{4});
  }
}

TEST(ArticleList, AnIndexEntryPastTheEndOfTheFileEndsTheProgram) {
  ScratchDir dir;
  MagazineSource issue = TestIssue();
  issue.articles.clear();
  MagazineWriter records = LayOut(issue);
  // The marker is the file's last record, so article 1's head lines would be read past the end.
  records.Record(ArticleMarker(1));  // article 1 ends with the file
  WriteIssue(dir.path(), records);
  Headless h;
  h.Keys("x").Enter();
  const RunResult r = velmora::testing::Run(dir.path(), h);
  // Reading them ends the run with status 100 and a "Runtime error 100 at " report; the work
  // directory is removed and row 1 shows the banner without its codes.
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.report.substr(0, 21), "Runtime error 100 at ");
  EXPECT_FALSE(std::filesystem::exists(dir / kWorkDirName));
  EXPECT_EQ(Trim(RowText(h.Screen(), 1)), StripCodes(Text(kBanner)).str());
}

}  // namespace
}  // namespace velmora::testing
