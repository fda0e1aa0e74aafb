#include "screen/console.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "platform/headless/headless.h"
#include "screen/codes.h"

namespace velmora {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  Headless h;
  Console con{h.platform()};
  std::string Row(int r) { return RowText(con.model(), r); }
};

// Each scope gives back what it found, the innermost first; what it did
// not set goes on as the inner drawing left it.
TEST_F(ConsoleTest, ScopesNestAndGiveBackWhatTheyFound) {
  con.SetWindow(kWholeScreen);
  con.MoveCursor(10, 3);
  SetColors(con, 7, 0);
  const ConsoleState outer = con.State();
  {
    const ConsoleScope list(con, ScreenArea{5, 20, 76, 23}, ColorPair{15, 1});
    EXPECT_EQ(con.Window(), (ScreenArea{5, 20, 76, 23}));
    EXPECT_EQ(con.CursorRow(), 1);  // at the window's first cell
    con.MoveCursor(4, 2);
    const ConsoleState in_list = con.State();
    {
      const ConsoleScope row(con, ScreenArea{1, 25, 80, 25});
      EXPECT_EQ(con.Colors(), (ColorPair{15, 1}));  // a window alone keeps the colours
      con.PutText("ab");
      SetColors(con, 4, 2);
    }
    // The window and the cursor back; the colours, which the inner scope did
    // not set, as the drawing left them.
    EXPECT_EQ(con.Window(), in_list.window);
    EXPECT_EQ(con.CursorColumn(), 4);
    EXPECT_EQ(con.Colors(), (ColorPair{4, 2}));
    {
      const ConsoleScope colors(con, ColorPair{12, 0});
      con.PutText("x");
    }
    // Colours alone: the cursor goes on after what was written.
    EXPECT_EQ(con.CursorColumn(), 5);
    EXPECT_EQ(con.Colors(), (ColorPair{4, 2}));
    EXPECT_EQ(con.model().at(8, 21).attr, 0x0C);
  }
  EXPECT_EQ(con.State(), outer);
  EXPECT_EQ(Row(25).substr(0, 2), "ab");
}

// An early return and an exception give back the same as a normal end.
TEST_F(ConsoleTest, ScopesGiveBackOnAnEarlyReturnAndAnException) {
  con.SetWindow(48, 4, 76, 7);
  con.MoveCursor(2, 3);
  SetColors(con, 14, 1);
  const ConsoleState before = con.State();
  const auto draw = [this](bool early) {
    const ConsoleScope page(con, ScreenArea{1, 7, 80, 24}, ColorPair{7, 0});
    con.MoveCursor(1, 5);
    if (early) return;
    SetColors(con, 3, 3);
    throw ProgramEnd{255};
  };
  draw(true);
  EXPECT_EQ(con.State(), before);
  EXPECT_THROW(draw(false), ProgramEnd);
  EXPECT_EQ(con.State(), before);
}

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  con.SetWindow(48, 4, 76, 7);
  con.MoveCursor(3, 2);
  for (auto [x1, y1, x2, y2] : std::vector<std::array<int, 4>>{{5, 1, 4, 2},
                                                               {1, 5, 2, 4},
                                                               {0, 1, 80, 25},
                                                               {1, 0, 80, 25},
                                                               {1, 1, 81, 25},
                                                               {1, 1, 80, 26}}) {
    con.SetWindow(x1, y1, x2, y2);
    EXPECT_EQ(con.WindowLeft(), 48);
    EXPECT_EQ(con.CursorColumn(), 3);
  }
  con.SetWindow(5, 20, 76, 23);
  EXPECT_EQ(con.WindowLeft(), 5);
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CursorRow(), 1);
  con.MoveCursor(73, 1);  // outside: the cursor stays
  con.MoveCursor(1, 5);
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CursorRow(), 1);
}

TEST_F(ConsoleTest, WrapAndScrollInTheBottomRightCell) {
  con.PutText("top");
  con.MoveCursor(80, 25);
  con.PutText("x");  // the bottom-right cell scrolls at once
  EXPECT_EQ(Row(24).back(), 'x');
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(con.CursorRow(), 25);
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(Row(1), std::string(80, ' '));  // "top" scrolled away
}

TEST_F(ConsoleTest, ControlBytes) {
  con.SetWindow(11, 5, 20, 7);
  con.PutText("abc\x08\x08Z");
  EXPECT_EQ(Row(5).substr(10, 3), "aZc");
  con.PutText("\r");
  EXPECT_EQ(con.CursorColumn(), 1);
  con.PutText("\x08");  // no move in column 1
  EXPECT_EQ(con.CursorColumn(), 1);
  con.PutText("\n\n\nq");  // line feeds past the bottom scroll the window only
  EXPECT_EQ(Row(6).substr(10, 3), "   ");
  EXPECT_EQ(Row(7).substr(10, 1), "q");
  EXPECT_EQ(Row(4).substr(10, 3), "   ");
  con.PutText("\x07");
  EXPECT_EQ(h.Beeps(), 1);
  EXPECT_EQ(con.CursorColumn(), 2);
}

TEST_F(ConsoleTest, InsertLineAndClearLineEndUseCurrentColours) {
  con.SetWindow(1, 1, 10, 3);
  con.PutText("11111111112222222222333333333");  // the 30th would scroll
  SetColors(con, 15, 1);
  con.MoveCursor(1, 2);
  con.InsertLine();
  EXPECT_EQ(Row(1).substr(0, 10), "1111111111");
  EXPECT_EQ(Row(2).substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(RowColors(con.model(), 2).substr(0, 22), "1F1F1F1F1F1F1F1F1F1F07");
  EXPECT_EQ(Row(3).substr(0, 10), "2222222222");
  EXPECT_EQ(Row(4).substr(0, 10), std::string(10, ' '));  // below the window: untouched
  con.MoveCursor(4, 1);
  con.ClearLineEnd();
  EXPECT_EQ(Row(1).substr(0, 11), "111        ");
  EXPECT_EQ(con.CursorColumn(), 4);
}

TEST_F(ConsoleTest, ExtendedKeysArriveAsZeroThenScanCode) {
  h.Extended(72).Key('a');
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 0);
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 72);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_FALSE(con.KeyWaiting());
}

TEST_F(ConsoleTest, BreakAtNextGetKeyEmptiesTheBufferAndWritesCaretC) {
  h.Break().Keys("xyz");
  con.MoveCursor(1, 3);
  try {
    con.GetKey();
    FAIL() << "no end";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 255);
    EXPECT_FALSE(e.quiet);
  }
  EXPECT_EQ(Row(3).substr(0, 2), "^C");
  EXPECT_EQ(con.CursorRow(), 4);
  EXPECT_FALSE(con.KeyWaiting());
}

TEST_F(ConsoleTest, BreakIsAlsoSeenWhenWriting) {
  h.Break();
  EXPECT_THROW(con.PutText("a"), ProgramEnd);
}

TEST_F(ConsoleTest, WaitForKeyTimesOutOnTheVirtualClock) {
  h.SetTime(9, 0, 0);
  h.Idle(90000).Key('k');
  EXPECT_FALSE(con.WaitForKey(60000));
  EXPECT_EQ(h.Now().minute, 1);
  EXPECT_TRUE(con.WaitForKey(60000));
  EXPECT_EQ(h.Now().minute, 1);
  EXPECT_EQ(h.Now().second, 30);
}

}  // namespace
}  // namespace velmora
