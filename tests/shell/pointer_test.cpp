// The pointer in whole runs of the program on the headless back end: the
// same clicks and wheel notches that every back end turns its mouse or
// touch into.
#include <gtest/gtest.h>

#include "menus/menu_view.h"
#include "support/fixture.h"
#include "viewer/status_bar.h"

namespace velmora::testing {
namespace {

using Kind = PointerEvent::Kind;

// Row r of the viewer's page window (rows 7-24): its text and whether it
// holds the highlight (white on black from column 1).
std::string PageRow(const ScreenModel& m, int r) {
  return Trimmed(RowText(m, 6 + r));
}
bool Highlighted(const ScreenModel& m, int r) {
  return RowColors(m, 6 + r).substr(0, 2) == "0F";
}

// The test issue with a division of its 40-line article that lists it.
MagazineSource WithFeatures() {
  MagazineSource s = TestIssue();
  s.divisions[1] = "features";
  return s;
}

TEST(Pointer, ClicksAndTheWheelWalkFromTheTitleToAnArticleAndOut) {
  ScratchDir dir;
  WriteIssue(dir.path(), WithFeatures());
  const FieldColumns help = HelpFieldColumns();
  Headless h;
  // The title: the wheel and a release are no key; a click is.
  h.Wheel(2).Pointer(Kind::kRelease, 40, 13).Snapshot("title");
  h.Click(40, 13).Snapshot("menu");
  // "features" on the menu's second row opens its list; its one entry the
  // viewer.
  h.Click(60, 5).Snapshot("list");
  h.Click(30, 20).Snapshot("viewer");
  h.Wheel(2).Snapshot("wheeled");          // six lines down
  h.Click(70, 10).Snapshot("line");        // the page's fourth row
  h.Click(5, 2).Wheel(-1).Snapshot("up");  // the header is nothing; up three lines
  h.Click(help.first, kStatusRow).Snapshot("help");
  h.Wheel(1).Pointer(Kind::kRelease, 1, 1).Snapshot("still help");
  h.Click(1, 1).Snapshot("back");
  h.Escape().Pointer(Kind::kPress, 49, 7);  // the quit item
  const RunResult r = velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(h.ScriptDone());

  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("menu"), 1)), "menu row 1");
  EXPECT_EQ(BarRows(h.SnapshotOf("list"), kDivisionWindow), std::vector<int>{2});
  EXPECT_EQ(WindowTexts(h.SnapshotOf("list"), kListWindow)[0].substr(0, 3), "bob");

  const ScreenModel& viewer = h.SnapshotOf("viewer");
  EXPECT_EQ(PageRow(viewer, 1), "line 1");
  EXPECT_TRUE(Highlighted(viewer, 1));
  const ScreenModel& wheeled = h.SnapshotOf("wheeled");
  EXPECT_TRUE(Highlighted(wheeled, 7));
  EXPECT_FALSE(Highlighted(wheeled, 1));
  const ScreenModel& line = h.SnapshotOf("line");
  EXPECT_EQ(PageRow(line, 4), "line 4");
  EXPECT_TRUE(Highlighted(line, 4));
  EXPECT_FALSE(Highlighted(line, 7));
  EXPECT_TRUE(Highlighted(h.SnapshotOf("up"), 1));

  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("help"), 1)), "help row 1");
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("still help"), 1)), "help row 1");
  const ScreenModel& back = h.SnapshotOf("back");
  EXPECT_EQ(PageRow(back, 1), "line 1");
  EXPECT_TRUE(Highlighted(back, 1));
}

TEST(Pointer, OnlyAPressOnAnItemOpensIt) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  h.Key('x');
  // Beside the menu's window, and the release of a click: nothing.
  h.Click(47, 5).Pointer(Kind::kRelease, 60, 5).Snapshot("beside");
  h.Wheel(2).Snapshot("wheel down").Wheel(-5).Snapshot("wheel up");
  // "news" has two articles: a click below them does nothing; the wheel
  // moves through them; a click on the first opens it.
  h.Click(60, 4).Click(30, 22).Wheel(1).Snapshot("news").Click(30, 20).Snapshot("viewer");
  velmora::testing::Run(dir.path(), h);

  EXPECT_EQ(BarRows(h.SnapshotOf("beside"), kDivisionWindow), std::vector<int>{1});
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("beside"), 20)), "menu row 20");
  EXPECT_EQ(BarRows(h.SnapshotOf("wheel down"), kDivisionWindow), std::vector<int>{3});
  EXPECT_EQ(BarRows(h.SnapshotOf("wheel up"), kDivisionWindow), std::vector<int>{1});
  EXPECT_EQ(BarRows(h.SnapshotOf("news"), kListWindow), std::vector<int>{2});
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("viewer"), 7)), "line 1");
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("viewer"), 8)), "line 2");  // ann's, three lines
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("viewer"), 10)), "");
}

}  // namespace
}  // namespace velmora::testing
