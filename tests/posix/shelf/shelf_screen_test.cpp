// The shelf as its user meets it: whole runs on the headless back end.
#include "shelf/shelf_screen.h"

#include <gtest/gtest.h>

#include <fstream>

#include "screen/keys.h"
#include "shell/places.h"
#include "support/archives.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::Member;
using testing::PrivateTmp;
using testing::ScratchDir;
using testing::Trimmed;

std::string IssueBytes(const std::string& label) {
  MagazineSource s = testing::TestIssue();
  s.issue_label = label;
  s.screen_lines[0] = Text("Issue " + label);
  return LayOut(s).Bytes();
}

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Row k of the shelf's list, without the frame (in UTF-8, as RowText).
std::string ListRow(const ScreenModel& m, int k) {
  const std::string row = RowText(m, kShelfListTop + k - 1);
  return Trimmed(row.substr(3, row.size() - 6));  // the double bars, three bytes each
}

RunResult RunShelf(const fs::path& dir, Headless& h, const std::string& path,
                   PlaceStore* places = nullptr) {
  RunOptions o;
  o.base_dir = dir;
  o.path = path;
  o.places = places;
  return RunProgram(h.platform(), o);
}

// Leaves an issue of the test issue from its main menu: the quit item.
Headless& Quit(Headless& h) {
  return h.Down().Down().Down().Enter();
}

TEST(Shelf, ListsTheIssuesOpensOneAndComesBackToItThere) {
  ScratchDir dir;
  PrivateTmp tmp;
  Put(dir / "shelf" / "b" / "VELMORA.DAT", IssueBytes("B2"));
  Put(dir / "shelf" / "a" / "VELMORA.DAT", IssueBytes("A1"));
  ASSERT_TRUE(testing::WriteArchive(dir / "shelf" / "c.zip", "zip",
                                    {Member("x/VELMORA.DAT", IssueBytes("C3"))}));
  Headless h;
  // The first issue found brings the shelf up; the others come as they are
  // read, between keys (one a millisecond of the script's pause; keys
  // right after it come while the last of those is read).
  h.Idle(2).Snapshot("shelf").Down().Enter().Snapshot("title").Key('x');
  Quit(h).Snapshot("back").Escape();
  const RunResult r = RunShelf(dir.path(), h, "shelf");
  EXPECT_EQ(r.status, 0);
  const ScreenModel& shelf = h.SnapshotOf("shelf");
  EXPECT_EQ(Trimmed(RowText(shelf, 2)).substr(0, 9), "\u2551 shelf");
  EXPECT_NE(RowText(shelf, 2).find("3 num\u00e9ros"), std::string::npos);
  EXPECT_EQ(ListRow(shelf, 1).substr(0, 18), " A1       Issue A1");
  EXPECT_EQ(ListRow(shelf, 2).substr(0, 18), " B2       Issue B2");
  EXPECT_EQ(ListRow(shelf, 3).substr(0, 18), " C3       Issue C3");
  EXPECT_EQ(ListRow(shelf, 1).substr(64, 1), "4");  // four articles
  EXPECT_EQ(shelf.marked_row, kShelfListTop);
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "Issue B2");
  const ScreenModel& back = h.SnapshotOf("back");
  EXPECT_EQ(back.marked_row, kShelfListTop + 1);  // at that issue
  EXPECT_EQ(Trimmed(RowText(back, 25)).find("Entr"), 1u);
  // The issue's work directory went when it was left.
  EXPECT_TRUE(tmp.WorkDirs().empty());
  EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), testing::kBannerText);
}

TEST(Shelf, ADamagedIssueIsReportedOnTheStatusRowAndTheShelfGoesOn) {
  ScratchDir dir;
  PrivateTmp tmp;
  Put(dir / "shelf" / "a" / "VELMORA.DAT", IssueBytes("A1"));
  Put(dir / "shelf" / "b" / "VELMORA.DAT",
      "\x02"
      "B9");  // cut short: no record whole
  Headless h;
  // The damaged one, read second, has no label: it comes first.
  h.Idle(1)
      .Snapshot("read")
      .Extended(scan::kHome)
      .Enter()
      .Snapshot("failed")
      .Down()
      .Enter()
      .Snapshot("title")
      .Key('x');
  Quit(h).Escape();
  const RunResult r = RunShelf(dir.path(), h, "shelf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, "");
  const std::string status = Trimmed(RowText(h.SnapshotOf("failed"), 25));
  EXPECT_EQ(status.rfind("[erreur] Runtime error 100 at ", 0), 0u) << status;
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "Issue A1");
  EXPECT_TRUE(tmp.WorkDirs().empty());
}

// A folder with folders but no issue below it is no shelf: the reader says
// what it says of a PATH that holds no magazine, before taking the screen.
TEST(Shelf, AFolderWithNoIssueBelowItIsReportedAsMissing) {
  ScratchDir dir;
  fs::create_directories(dir / "s" / "empty" / "deeper");
  Put(dir / "s" / "notes" / "readme.txt", "no magazine here");
  Headless h;
  const RunResult r = RunShelf(dir.path(), h, "s");
  EXPECT_EQ(r.status, 2);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += Trimmed(RowText(h.Screen(), row)) + "\n";
  EXPECT_EQ(Trimmed(RowText(h.Screen(), 2)), "[erreur] s non trouve") << screen;
}

TEST(Shelf, CtrlCInAnIssueEndsTheProgramAndItsWorkDirectoryGoes) {
  ScratchDir dir;
  PrivateTmp tmp;
  ASSERT_TRUE(testing::WriteArchive(
      dir / "two.zip", "zip",
      {Member("1/VELMORA.DAT", IssueBytes("A1")), Member("2/VELMORA.DAT", IssueBytes("A2"))}));
  Headless h;
  h.Enter().Key('x').Break();
  const RunResult r = RunShelf(dir.path(), h, "two.zip");
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(tmp.WorkDirs().empty());
  EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), testing::kBannerText);
}

TEST(Shelf, ListKeysMoveAWindowAtATime) {
  ScratchDir dir;
  for (int i = 10; i < 40; ++i)
    Put(dir / "s" / std::to_string(i) / "VELMORA.DAT", IssueBytes("L" + std::to_string(i)));
  Headless h;
  h.Idle(29).Snapshot("read").Extended(scan::kPageDown).Snapshot("pgdn");
  h.Extended(scan::kEnd).Snapshot("end");
  h.Extended(scan::kPageUp).Snapshot("pgup").Extended(scan::kHome).Snapshot("home");
  h.Wheel(2, 40, 10).Snapshot("wheel").Click(10, kShelfListTop + 4).Key('x');
  Quit(h).Snapshot("click").Escape();
  (void)RunShelf(dir.path(), h, "s");
  const auto at = [&h](const char* name) {
    const ScreenModel& m = h.SnapshotOf(name);
    return ListRow(m, m.marked_row - kShelfListTop + 1).substr(1, 3) + "@" +
           std::to_string(m.marked_row - kShelfListTop + 1);
  };
  EXPECT_EQ(at("pgdn"), "L30@11");  // 20 rows a window, the last one full
  EXPECT_EQ(at("end"), "L39@20");
  EXPECT_EQ(at("pgup"), "L19@10");
  EXPECT_EQ(at("home"), "L10@1");
  EXPECT_EQ(at("wheel"), "L12@3");
  EXPECT_EQ(at("click"), "L14@5");
}

TEST(Shelf, TheQuoteOpensTheIssueReadLastAtItsPlace) {
  ScratchDir dir, state;
  Put(dir / "s" / "a" / "VELMORA.DAT", IssueBytes("A1"));
  Put(dir / "s" / "b" / "VELMORA.DAT", IssueBytes("B2"));
  PlaceFile places(state.path());
  // B2 read last: its second article, at line 5; A1 before it.
  const std::vector<ShelfEntry> shelf = FindIssues(dir / "s");
  ASSERT_EQ(shelf.size(), 2u);
  places.Save(FormatPlaces(
      {KeptPlace{shelf[1].content_id, 1, 2, 2, 5}, KeptPlace{shelf[0].content_id, 1, 1, 1, 2}}));
  Headless h;
  // B2 is not read yet when ' comes: the shelf reads on until it is.
  h.Key(key::kResume).Idle(1).Key('x').Snapshot("resumed");
  const RunResult r = RunShelf(dir.path(), h, "s", &places);
  EXPECT_EQ(r.status, 255);
  const ScreenModel& m = h.SnapshotOf("resumed");
  EXPECT_NE(RowText(m, 25).find("B2"), std::string::npos);  // the viewer's status bar
}

}  // namespace
}  // namespace velmora
