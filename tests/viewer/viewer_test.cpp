#include "viewer/viewer.h"

#include "magazine/markers.h"
#include "viewer/viewer_fixture.h"
#include "workdir/workdir.h"

namespace velmora::testing {
namespace {

class ViewArticleTest : public ViewerTest {
 protected:
  // Runs the viewer on article n with the keys scripted so far; the script
  // has to end with Escape.
  void View(int32_t n) {
    ViewArticle(ctx(), n);
    EXPECT_TRUE(h().ScriptDone());
  }
  const ScreenModel& Shot(const std::string& name) { return h().SnapshotOf(name); }
  static std::string Progress(const ScreenModel& m) {
    std::string out;
    for (int c = 53; c <= 55; ++c) out += static_cast<char>(m.at(c, kStatusRow).ch);
    return out;
  }
  static std::string Subject(const ScreenModel& m) { return Trimmed(m, 4).substr(48); }
  // Same glyphs on the same backgrounds, and the same foreground wherever a
  // glyph is not a blank.  (A screen drawn again after the help screen clears
  // in the colours that screen left, which changes only unseen foregrounds.)
  static bool SameLook(const ScreenModel& a, const ScreenModel& b) {
    for (size_t i = 0; i < a.cells.size(); ++i) {
      const Cell &x = a.cells[i], &y = b.cells[i];
      if (x.ch != y.ch || x.bg() != y.bg() || (x.ch != ' ' && x.fg() != y.fg())) return false;
    }
    return true;
  }
  // The highlighted page row (1-18), 0 when none is white.
  static int HighlightedRow(const ScreenModel& m) {
    for (int r = 1; r <= kPageArea.height(); ++r)
      if (m.at(1, kPageArea.top + r - 1).attr == 0x0F && m.at(1, kPageArea.top + r - 1).ch != ' ')
        return r;
    return 0;
  }
};

TEST_F(ViewArticleTest, WorkFileHoldsTheBodyAndItsEndRecordByteForByte) {
  MagazineSource source = TestIssue();
  source.articles[0].body = {WithFill(Text("first"), 0xAA), WithFill(Text("`0Csecond"), 0x55),
                             WithFill(Text(""), 0x11)};
  const MagazineWriter records = LayOut(source);
  Load(source);
  h().Escape();
  View(1);
  // Article 1's marker is record 132; its body begins after the four header lines.
  const std::string want = records.Bytes().substr(137 * 256, 4 * 256);
  EXPECT_EQ(ReadFile(dir / "TEMP" / "VIEWFILE.DAT"), want);
  EXPECT_EQ(Text(want.substr(3 * 256, 256).substr(1, 9)), EndMarker());

  h().Escape();
  View(4);  // no body lines: the end record alone
  EXPECT_EQ(ReadFile(dir / "TEMP" / "VIEWFILE.DAT"),
            std::string(reinterpret_cast<const char*>(EndMarker().record()), 256));
}

TEST_F(ViewArticleTest, FirstScreenAndEscapeBackToTheMainMenuScreen) {
  Load();
  h().Snapshot("start").Escape();
  View(2);
  const ScreenModel& start = Shot("start");
  EXPECT_EQ(Trimmed(start, 1), "header row 1");
  EXPECT_EQ(Subject(start), "a feature");
  EXPECT_EQ(Trimmed(start, 5).substr(48), "bob");
  EXPECT_EQ(Trimmed(start, kPageArea.top), "line 1");
  EXPECT_EQ(HighlightedRow(start), 1);
  EXPECT_EQ(Progress(start), "2% ");
  EXPECT_EQ(start.palette, ctx().fader.SavedPalette());  // faded in
  for (int r = 1; r <= kScreenRows; ++r)
    EXPECT_EQ(Trimmed(screen(), r), "menu row " + std::to_string(r));
  EXPECT_EQ(screen().palette, ctx().fader.SavedPalette());
  EXPECT_EQ(ctx().con.WindowTop(), 1);
  EXPECT_EQ(ctx().con.WindowBottom(), kScreenRows);
}

TEST_F(ViewArticleTest, EnterAndDownMoveOneLineAndTheProgressFollows) {
  Load();
  h().Enter().Snapshot("enter").Down().Snapshot("down").Extended(79).Snapshot("end").Escape();
  View(1);  // 3 lines
  EXPECT_EQ(HighlightedRow(Shot("enter")), 2);
  EXPECT_EQ(Progress(Shot("enter")), "66%");
  EXPECT_EQ(HighlightedRow(Shot("down")), 3);
  EXPECT_EQ(Progress(Shot("down")), "eof");
  EXPECT_EQ(HighlightedRow(Shot("end")), 3);
}

TEST_F(ViewArticleTest, PreviousAndNextStepThroughTheMagazineAtBothEnds) {
  Load();
  h().Snapshot("1").Key('[').Snapshot("1 after [");
  h().Down().Down().Key(']').Snapshot("2");  // news -> features
  h().Key(']').Snapshot("3").Key(']').Snapshot("4").Key(']').Snapshot("4 after ]");
  h().Key('[').Snapshot("back to 3").Escape();
  View(1);
  EXPECT_EQ(Subject(Shot("1")), "first news");
  EXPECT_TRUE(Shot("1 after [").cells == Shot("1").cells);
  EXPECT_EQ(Subject(Shot("2")), "a feature");
  EXPECT_EQ(HighlightedRow(Shot("2")), 1);  // a new article starts at line 1
  EXPECT_EQ(Trimmed(Shot("2"), kPageArea.top), "line 1");
  EXPECT_EQ(Subject(Shot("3")), "second news");
  EXPECT_EQ(Progress(Shot("3")), "eof");  // one line
  EXPECT_EQ(Subject(Shot("4")), "a review");
  EXPECT_TRUE(Shot("4 after ]").cells == Shot("4").cells);
  EXPECT_EQ(Subject(Shot("back to 3")), "second news");
}

TEST_F(ViewArticleTest, ArticleWithoutLinesShowsEofAndStaysPut) {
  Load();
  h().Down().Enter().Extended(81).Extended(79).Snapshot("moved").Escape();
  View(4);
  const ScreenModel& m = Shot("moved");
  EXPECT_EQ(Progress(m), "eof");
  for (int r = kPageArea.top; r <= kPageArea.bottom; ++r) EXPECT_EQ(Trimmed(m, r), "") << r;
  EXPECT_EQ(Subject(m), "a review");
}

TEST_F(ViewArticleTest, HelpScreenAndTheKeyThatLeavesIt) {
  Load();
  h().Down().Down().Snapshot("before").Extended(59).Snapshot("help").Key('x').Snapshot("back");
  // An extended key leaves the help screen with its 0; the loop takes its
  // scan code as a plain key: 93 is "]", 80 ("P") nothing.
  h().Extended(59).Extended(80).Snapshot("P ignored");
  h().Extended(59).Extended(93).Snapshot("next");
  // "?" shows it too, where a terminal keeps F1 for itself.
  h().Key('?').Snapshot("help by ?").Key('x').Escape();
  View(1);
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(Trimmed(Shot("help"), r), "help row " + std::to_string(r));
    EXPECT_EQ(Trimmed(Shot("help by ?"), r), "help row " + std::to_string(r));
  }
  EXPECT_TRUE(SameLook(Shot("back"), Shot("before")));
  EXPECT_EQ(HighlightedRow(Shot("back")), 3);
  EXPECT_TRUE(SameLook(Shot("P ignored"), Shot("before")));
  EXPECT_EQ(Subject(Shot("next")), "a feature");
}

TEST_F(ViewArticleTest, ClockShowsTheTimeAndIsRedrawnAtEachNewMinute) {
  Load();
  h().SetTime(9, 5, 50);
  h().Snapshot("09:05").Idle(10000).Snapshot("09:06").Idle(10 * 60000).Snapshot("09:16");
  h().Escape();
  const int64_t presents_before = h().Presents();
  View(2);
  auto clock = [](const ScreenModel& m) { return RowText(m, kStatusRow).substr(32, 5); };
  EXPECT_EQ(clock(Shot("09:05")), "09:05");
  EXPECT_EQ(clock(Shot("09:06")), "09:06");
  EXPECT_EQ(RowColors(Shot("09:06"), kStatusRow).substr(2 * 32, 10), "1717101717");
  EXPECT_EQ(clock(Shot("09:16")), "09:16");
  // Waiting ten minutes wakes the program about once a minute, not in a loop:
  // four fades of 64 frames and a few presents besides.
  EXPECT_LT(h().Presents() - presents_before, 4 * kFadeSteps + 30);
}

TEST_F(ViewArticleTest, ClockAtMidnight) {
  Load();
  h().SetTime(0, 0);
  h().Snapshot("start").Escape();
  View(1);
  EXPECT_EQ(RowText(Shot("start"), kStatusRow).substr(32, 5), "00:00");
  h().SetTime(23, 59, 30);
  h().Snapshot("before").Idle(40000).Snapshot("after").Escape();
  View(1);
  EXPECT_EQ(RowText(Shot("before"), kStatusRow).substr(32, 5), "23:59");
  EXPECT_EQ(RowText(Shot("after"), kStatusRow).substr(32, 5), "00:00");
}

TEST_F(ViewArticleTest, MillisToNextMinute) {
  EXPECT_EQ(MillisToNextMinute(0, 0), 60000);
  EXPECT_EQ(MillisToNextMinute(50, 0), 10000);
  EXPECT_EQ(MillisToNextMinute(59, 99), 10);
  EXPECT_EQ(MillisToNextMinute(60, 0), 1);  // never a wait of nothing
}

TEST_F(ViewArticleTest, AMissingArticleReadsPastTheEnd) {
  Load();
  try {
    ViewArticle(ctx(), 99);
    FAIL() << "no failure";
  } catch (const FileFailure& f) {
    EXPECT_EQ(f.code, 100);
  }
}

}  // namespace
}  // namespace velmora::testing
