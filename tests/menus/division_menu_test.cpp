#include "menus/division_menu.h"

#include <gtest/gtest.h>

#include "base/text_tools.h"
#include "menus/article_list.h"
#include "menus/menu_view.h"
#include "support/fixture.h"
#include "workdir/workdir.h"

namespace velmora::testing {
namespace {

MagazineSource WithDivisions(std::vector<Text> divisions) {
  MagazineSource s = TestIssue();
  s.divisions = std::move(divisions);
  return s;
}

constexpr const MenuWindow& W = kDivisionWindow;

TEST(DivisionMenu, FirstDrawingCentresByVisibleWidthAndKeepsCodesOnTheBar) {
  ScratchDir dir;
  WriteIssue(dir.path(), WithDivisions({"`1Enews", "`0Bfeatures", "reviews"}));
  Headless h;
  h.Keys("x").Snapshot("menu");
  velmora::testing::Run(dir.path(), h);
  const ScreenModel& m = h.SnapshotOf("menu");

  // Four visible characters in 29 columns: 12 blanks in front, codes not
  // counted.
  EXPECT_EQ(WindowRowText(m, W, 1), std::string(12, ' ') + "news" + std::string(13, ' '));
  EXPECT_EQ(WindowRowText(m, W, 2), std::string(10, ' ') + "features" + std::string(11, ' '));
  EXPECT_EQ(WindowTexts(m, W),
            (std::vector<std::string>{"news", "features", "reviews", "quitter"}));

  // The bar spans the window; the item's own code shows over it.
  EXPECT_EQ(WindowRowColors(m, W, 1), Cells("1F", 12) + Cells("1E", 4) + Cells("1F", 13));
  // The next row starts in the normal colours, then its code takes over
  // and stays in force for the rows below it.
  EXPECT_EQ(WindowRowColors(m, W, 2), Cells("07", 10) + Cells("0B", 8) + Cells("07", 11));
  EXPECT_EQ(WindowRowColors(m, W, 3), Cells("0B", 18) + Cells("07", 11));
  EXPECT_EQ(WindowRowColors(m, W, 4), Cells("0B", 18) + Cells("07", 11));
  // Nothing outside the window is touched.
  EXPECT_EQ(RowText(m, 4).substr(0, 10), "menu row 4");
  EXPECT_EQ(RowColors(m, 4).substr(2 * 46, 2), "0E");
  EXPECT_EQ(RowColors(m, 4).substr(2 * 76, 2), "0E");
}

TEST(DivisionMenu, ARowTheHighlightMovesToIsPlainWhiteOnBlue) {
  ScratchDir dir;
  WriteIssue(dir.path(), WithDivisions({"`1Enews", "`0Bfeatures", "reviews"}));
  Headless h;
  h.Keys("x").Down().Snapshot("down").Up().Snapshot("up");
  velmora::testing::Run(dir.path(), h);

  const ScreenModel& down = h.SnapshotOf("down");
  EXPECT_EQ(WindowRowColors(down, W, 2), Cells("1F", 29));
  EXPECT_EQ(WindowRowText(down, W, 2), std::string(10, ' ') + "features" + std::string(11, ' '));
  // The row it left is drawn again with its codes, in the normal colours.
  EXPECT_EQ(WindowRowColors(down, W, 1), Cells("07", 12) + Cells("1E", 4) + Cells("07", 13));

  const ScreenModel& up = h.SnapshotOf("up");
  EXPECT_EQ(WindowRowColors(up, W, 1), Cells("1F", 29));
  EXPECT_EQ(WindowRowColors(up, W, 2), Cells("07", 10) + Cells("0B", 8) + Cells("07", 11));
}

// One step of a menu and what the window shows after it.
struct Step {
  const char* what;
  int downs, ups;  // key presses, downs first
  std::vector<std::string> rows;
  int bar_row;  // the highlighted row
  int32_t top, sel;
  std::vector<int> untouched;  // after a single key: rows not drawn again
};

TEST(DivisionMenu, SixItemsScrollOneRowAtATimeAndRedrawOnlyWhatChanges) {
  ScratchDir dir;
  WriteIssue(dir.path(), WithDivisions({"item 1", "item 2", "item 3", "item 4", "item 5"}));
  Loaded l(dir.path());
  Reading& ctx = l.ctx;
  ASSERT_EQ(ctx.mag.DivisionCount, 6);
  DivisionMenu menu;
  menu.Draw(ctx);

  const std::vector<std::string> first = {"item 1", "item 2", "item 3", "item 4"};
  const std::vector<std::string> second = {"item 2", "item 3", "item 4", "item 5"};
  const std::vector<std::string> last = {"item 3", "item 4", "item 5", "quitter"};
  const std::vector<Step> steps = {
      {"up on the first item", 0, 1, first, 1, 1, 1, {1, 2, 3, 4}},
      {"down within the window", 1, 0, first, 2, 1, 2, {3, 4}},
      {"down to the last row", 2, 0, first, 4, 1, 4, {}},
      {"down past the window scrolls up", 1, 0, second, 4, 2, 5, {1, 2}},
      {"up to the first row", 0, 3, second, 1, 2, 2, {}},
      {"up past the window scrolls down", 0, 1, first, 1, 1, 1, {3, 4}},
      {"down to the quit item", 5, 0, last, 4, 3, 6, {}},
      {"down on the last item", 1, 0, last, 4, 3, 6, {1, 2, 3, 4}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Mark(ctx.con.model(), W);
    for (int i = 0; i < s.downs; ++i) menu.Down(ctx);
    for (int i = 0; i < s.ups; ++i) menu.Up(ctx);
    if (s.downs + s.ups == 1) {
      EXPECT_EQ(Marked(ctx.con.model(), W), s.untouched);
    }
    Mark(ctx.con.model(), W, false);
    const ScreenModel& m = ctx.con.model();
    EXPECT_EQ(WindowTexts(m, W), s.rows);
    EXPECT_EQ(BarRows(m, W), std::vector<int>{s.bar_row});
    for (int r = 1; r <= 4; ++r) {
      if (r == s.bar_row) continue;
      EXPECT_EQ(WindowRowColors(m, W, r), Cells("07", 29)) << "row " << r;
    }
    EXPECT_EQ(menu.pos().top, s.top);
    EXPECT_EQ(menu.pos().cur, s.sel);
  }
}

TEST(DivisionMenu, FewItemsLeaveTheRestBlankAndNeverScroll) {
  ScratchDir dir;
  WriteIssue(dir.path(), WithDivisions({"only"}));
  Loaded l(dir.path());
  Reading& ctx = l.ctx;
  DivisionMenu menu;
  menu.Draw(ctx);
  for (int i = 0; i < 3; ++i) menu.Down(ctx);
  const ScreenModel& m = ctx.con.model();
  EXPECT_EQ(WindowTexts(m, W), (std::vector<std::string>{"only", "quitter", "", ""}));
  EXPECT_EQ(BarRows(m, W), std::vector<int>{2});
  EXPECT_EQ(menu.pos().top, 1);
  EXPECT_EQ(menu.pos().cur, 2);
}

TEST(DivisionMenu, QuitItemEndsTheProgram) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  h.Keys("x").Down().Down().Down().Enter();
  const RunResult r = velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, "");
  EXPECT_TRUE(h.ScriptDone());
  EXPECT_FALSE(std::filesystem::exists(dir / kWorkDirName));
  const ScreenModel& m = h.Screen();
  EXPECT_EQ(Trim(RowText(m, 1)), StripCodes(Text(kBanner)).str());
  for (int row = 2; row <= kScreenRows; ++row) EXPECT_EQ(Trim(RowText(m, row)), "") << row;
}

TEST(DivisionMenu, OnlyItemIsTheQuitItem) {
  ScratchDir dir;
  WriteIssue(dir.path(), WithDivisions({}));
  Headless h;
  h.Keys("x").Down().Up().Snapshot("menu").Enter();
  const RunResult r = velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(WindowTexts(h.SnapshotOf("menu"), W),
            (std::vector<std::string>{"quitter", "", "", ""}));
  EXPECT_EQ(BarRows(h.SnapshotOf("menu"), W), std::vector<int>{1});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / kWorkDirName));
}

TEST(DivisionMenu, ADivisionNamedLikeTheQuitItemEndsTheProgram) {
  struct Case {
    const char* division;
    bool ends;
  };
  // The comparison is byte for byte: case counts.
  for (const Case c : {Case{"quitter", true}, Case{"QUITTER", false}, Case{"quitter ", false}}) {
    SCOPED_TRACE(c.division);
    ScratchDir dir;
    WriteIssue(dir.path(), WithDivisions({"news", c.division}));
    Headless h;
    // Picks the division; had the list opened, Escape and the quit item end.
    h.Keys("x").Down().Enter().Snapshot("list").Escape().Down().Enter();
    const RunResult r = velmora::testing::Run(dir.path(), h);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(h.HasSnapshot("list"), !c.ends);
    EXPECT_FALSE(std::filesystem::exists(dir / kWorkDirName));
  }
}

TEST(DivisionMenu, SecondByteOfAnExtendedKeyOnTheTitleIsIgnored) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  // Down on the title screen: its 0 leaves the title, its 80 ("P") reaches
  // the menu as an ordinary character.
  h.Down().Snapshot("menu").Enter().Snapshot("list");
  velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(BarRows(h.SnapshotOf("menu"), W), std::vector<int>{1});
  EXPECT_EQ(WindowTexts(h.SnapshotOf("list"), kListWindow)[0].substr(0, 3), "ann");
}

TEST(DivisionMenu, KeepsItsPlaceAcrossPasses) {
  ScratchDir dir;
  MagazineSource issue = TestIssue();
  issue.articles[1].division = "`0Bfeatures";
  WriteIssue(dir.path(), issue);
  Headless h;
  // features, its list, back with Escape; features again, an article, back
  // from the viewer with Escape.
  h.Keys("x").Down().Enter().Escape().Snapshot("after list");
  h.Enter().Enter().Escape().Snapshot("after viewer");
  h.Down().Down().Enter();
  const RunResult r = velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 0);
  for (const char* name : {"after list", "after viewer"}) {
    SCOPED_TRACE(name);
    const ScreenModel& m = h.SnapshotOf(name);
    // Drawn as a first drawing: the highlighted item keeps its code.
    EXPECT_EQ(WindowRowColors(m, W, 2), Cells("1F", 10) + Cells("0B", 8) + Cells("1F", 11));
    EXPECT_EQ(WindowTexts(m, W),
              (std::vector<std::string>{"news", "features", "reviews", "quitter"}));
    // The main menu screen is on display, in its colours.
    EXPECT_EQ(RowText(m, 1).substr(0, 10), "menu row 1");
    EXPECT_EQ(m.palette, DefaultPalette());
  }
  // Escape left the list window blank.
  EXPECT_EQ(WindowTexts(h.SnapshotOf("after list"), kListWindow),
            (std::vector<std::string>{"", "", "", ""}));
}

}  // namespace
}  // namespace velmora::testing
