/*
 * Tests paging in the article viewer. The move functions (PageDownSpot and the others) compute a
 * new ListPos, holding the page's top line and the current line, or return nullopt when the move
 * would change nothing. JumpTo, BringLine and DropMarks update a ViewerState and return Redraw
 * flags that say what must be drawn again. The PageTest fixture opens article 1 with a chosen
 * body, draws it on an 18-row page, and drives LineDown, LineUp, PageUp and the other moves
 * against one shared ViewerState, checking screen text, colours and cells it has marked.
 */
#include "viewer/page.h"

#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace velmora::testing {
namespace {

// Page moves step 17 lines, one less than the 18 rows. The top line stays between 1 and n-17, and
// the current line stays between 1 and n.
TEST(ListPoss, MovesAndTheirBounds) {
  struct Case {
    const char* what;
    std::optional<ListPos> (*move)(ListPos, int32_t);
    ListPos from;
    int32_t n;
    std::optional<ListPos> want;
  };
  // With 40 lines: {1,1} plus 17 gives {18,18}. From {18,18}, the top is capped at 40-17=23 while
  // the current line moves to 35. A further page down caps the current line at 40, and one more
  // returns nullopt.
  const std::vector<Case> cases = {
      {"page down from the top", PageDownSpot, {1, 1}, 40, ListPos{18, 18}},
      {"page down keeps the row", PageDownSpot, {1, 5}, 40, ListPos{18, 22}},
      {"page down stops at the last page", PageDownSpot, {18, 18}, 40, ListPos{23, 35}},
      {"page down then to the last line", PageDownSpot, {23, 35}, 40, ListPos{23, 40}},
      {"page down on the last line", PageDownSpot, {23, 40}, 40, std::nullopt},
      {"page down on a short article", PageDownSpot, {1, 3}, 10, ListPos{1, 10}},
      {"page down on 17 lines", PageDownSpot, {1, 1}, 17, ListPos{1, 17}},
      {"page down on 18 lines", PageDownSpot, {1, 1}, 18, ListPos{1, 18}},
      {"page down without lines", PageDownSpot, {1, 1}, 0, std::nullopt},
      {"page up from 10 and 20", PageUpSpot, {10, 20}, 40, ListPos{1, 3}},
      {"page up in the middle", PageUpSpot, {20, 30}, 40, ListPos{3, 13}},
      {"page up near the top", PageUpSpot, {1, 5}, 40, ListPos{1, 1}},
      {"page up on line 1", PageUpSpot, {1, 1}, 40, std::nullopt},
      {"home", TopSpot, {20, 30}, 40, ListPos{1, 1}},
      {"home on line 1", TopSpot, {1, 1}, 40, std::nullopt},
      {"end", BottomSpot, {1, 1}, 40, ListPos{23, 40}},
      {"end on a short article", BottomSpot, {1, 1}, 10, ListPos{1, 10}},
      {"end on the last line", BottomSpot, {1, 10}, 10, std::nullopt},
      {"end without lines", BottomSpot, {1, 1}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.move(c.from, c.n), c.want);
  }
}

// What a step leaves to draw: a move that is possible, the page; a mark,
// its line alone; a note, the status bar; and nothing when there is none.
TEST(Redraws, WhatAStepLeavesToDraw) {
  ViewerState s;
  s.pos = {3, 5};
  // No target leaves the position alone and asks for no redraw.
  EXPECT_EQ(JumpTo(s, std::nullopt), Redraw{});
  EXPECT_EQ(s.pos, (ListPos{3, 5}));
  EXPECT_EQ(JumpTo(s, ListPos{18, 22}), Redraw{.page = true});
  EXPECT_EQ(s.pos, (ListPos{18, 22}));
  // BringLine puts the line on the page and marks the match on the current line.
  EXPECT_EQ(BringLine(s, 24, TextMatch{3, 4}), Redraw{.page = true});
  EXPECT_EQ(s.MarkLine, s.pos.cur);  // the line as far as the article goes, marked
  EXPECT_EQ(s.Mark, (TextMatch{3, 4}));
  // An empty match leaves no marked line.
  EXPECT_EQ(BringLine(s, 30, TextMatch{}), Redraw{.page = true});  // no match: no mark
  EXPECT_EQ(s.MarkLine, 0);

  struct Case {
    const char* what;
    int32_t mark_line;
    int64_t note_until;
    Redraw want;
  };
  for (const Case& c : std::vector<Case>{
           {"neither", 0, -1, {}},
           {"a mark", 22, -1, {.current = true}},
           {"a note", 0, 5000, {.status = true}},
           {"a note standing at midnight", 0, 0, {.status = true}},
           {"both", 22, 5000, {.current = true, .status = true}},
       }) {
    SCOPED_TRACE(c.what);
    s.MarkLine = c.mark_line;
    s.NoteUntil = c.note_until;
    // DropMarks clears both the mark and the note and reports what must be redrawn to remove them.
    EXPECT_EQ(DropMarks(s), c.want);
    EXPECT_EQ(s.MarkLine, 0);
    EXPECT_EQ(s.NoteUntil, -1);
    // A second call finds nothing left and asks for no redraw.
    EXPECT_EQ(DropMarks(s), Redraw{});  // gone: nothing left to draw
  }
}

// A view of one article drawn as the viewer draws it, driven move by move.
class PageTest : public ViewerTest {
 protected:
  void Open(const std::vector<Text>& body) {
    MagazineSource source = TestIssue();
    source.articles[0].body = body;
    Load(source);
    OpenArticle(ctx(), s, 1);
    // The whole viewer is drawn once, so later moves only change what they report.
    DrawViewer(ctx(), s);
  }
  // Screen row of page row r.
  static int Row(int r) { return kPageArea.top + r - 1; }
  // Marks a cell so that a test sees whether its row was redrawn or moved.
  void Mark(int col, int row, uint8_t ch = '*') { loaded->ctx.con.model().at(col, row).ch = ch; }
  void Down(int times) {
    for (int i = 0; i < times; ++i) LineDown(ctx(), s);
  }
  std::string Colors(int row, int cells) { return RowColors(screen(), row).substr(0, 2 * cells); }

  ViewerState s;
};

TEST_F(PageTest, FirstPageHighlightsLineOneAndShowsTheOthersPlain) {
  std::vector<Text> body = NumberedLines(40);
  body[1] = Text("`0Cab`1Ecd");
  Open(body);
  EXPECT_EQ(Trimmed(screen(), Row(1)), "line 1");
  EXPECT_EQ(Colors(Row(1), 6), "0F0F0F0F0F0F");
  EXPECT_EQ(Trimmed(screen(), Row(2)), "abcd");
  // Cells 1 to 4 take the line's own codes, and the cell after the text is 07 from the clear.
  EXPECT_EQ(Colors(Row(2), 5), "0C0C1E1E07");  // its own codes; the blanks behind from the clear
  EXPECT_EQ(Trimmed(screen(), Row(3)), "line 3");
  EXPECT_EQ(Colors(Row(3), 1), "07");
  EXPECT_EQ(Trimmed(screen(), Row(18)), "line 18");
  // Down onto the coloured line: shown white without its codes; line 1 plain.
  LineDown(ctx(), s);
  EXPECT_EQ(Colors(Row(1), 1), "07");
  EXPECT_EQ(Trimmed(screen(), Row(2)), "abcd");
  EXPECT_EQ(Colors(Row(2), 4), "0F0F0F0F");
  LineDown(ctx(), s);
  EXPECT_EQ(Colors(Row(2), 4), "0C0C1E1E");
}

TEST_F(PageTest, ShortArticleLeavesTheRowsAfterItsEndBlank) {
  Open(NumberedLines(3));
  EXPECT_EQ(Trimmed(screen(), Row(3)), "line 3");
  for (int r = 4; r <= 18; ++r) EXPECT_EQ(Trimmed(screen(), Row(r)), "") << r;
  GoBottom(ctx(), s);
  EXPECT_EQ(s.pos, (ListPos{1, 3}));
  EXPECT_EQ(Colors(Row(3), 1), "0F");
}

TEST_F(PageTest, DownFromTheLastRowScrollsAndRedrawsOnlyTwoRows) {
  Open(NumberedLines(40));
  Down(17);
  ASSERT_EQ(s.pos, (ListPos{1, 18}));
  Mark(80, Row(5));
  // One more step scrolls the page up by one row. Only rows 17 and 18 are drawn, which is why the
  // marker moves from row 5 to row 4.
  LineDown(ctx(), s);
  EXPECT_EQ(s.pos, (ListPos{2, 19}));
  EXPECT_EQ(screen().at(80, Row(4)).ch, '*');  // moved up with its row, not redrawn
  EXPECT_EQ(Trimmed(screen(), Row(1)), "line 2");
  EXPECT_EQ(Trimmed(screen(), Row(17)), "line 18");
  EXPECT_EQ(Colors(Row(17), 1), "07");
  EXPECT_EQ(Trimmed(screen(), Row(18)), "line 19");
  EXPECT_EQ(Colors(Row(18), 1), "0F");
  EXPECT_EQ(Trimmed(screen(), kPageArea.bottom + 1).substr(0, 9), " [velmora");  // the bar stays
  // Neither the status bar below the page nor the header row above it moves with the scroll.
  EXPECT_EQ(Trimmed(screen(), kPageArea.top - 1), "header row 6");
}

TEST_F(PageTest, UpFromTheFirstRowInsertsARow) {
  Open(NumberedLines(40));
  Down(18);  // line 19 on row 18, page from line 2
  for (int i = 0; i < 17; ++i) LineUp(ctx(), s);
  ASSERT_EQ(s.pos, (ListPos{2, 2}));
  Mark(80, Row(5));
  // Moving up from row 1 inserts a row at the top, so the marker moves down to row 6.
  LineUp(ctx(), s);
  EXPECT_EQ(s.pos, (ListPos{1, 1}));
  EXPECT_EQ(screen().at(80, Row(6)).ch, '*');
  EXPECT_EQ(Trimmed(screen(), Row(1)), "line 1");
  EXPECT_EQ(Colors(Row(1), 1), "0F");
  EXPECT_EQ(Trimmed(screen(), Row(2)), "line 2");
  EXPECT_EQ(Colors(Row(2), 1), "07");
  EXPECT_EQ(Trimmed(screen(), Row(18)), "line 18");
}

TEST_F(PageTest, TheScrolledInRowTakesTheColoursLeftByThePlainLine) {
  std::vector<Text> body = NumberedLines(20);
  body[17] = Text("line 18`4E");  // ends in yellow on red
  Open(body);
  Down(18);
  EXPECT_EQ(Trimmed(screen(), Row(18)), "line 19");
  EXPECT_EQ(Colors(Row(18), 8), "0F0F0F0F0F0F0F4E");
  EXPECT_EQ(RowColors(screen(), Row(18)).substr(2 * 79), "4E");
}

TEST_F(PageTest, MovesAtTheirBoundsDrawNothing) {
  Open(NumberedLines(40));
  // Marks the current row, then requires that a move at its bound leaves the position and every
  // cell unchanged.
  auto unchanged = [&](void (*move)(Reading&, ViewerState&), const char* what) {
    SCOPED_TRACE(what);
    const ListPos before = s.pos;
    Mark(1, Row(s.pos.Row()));
    const ScreenModel screen_before = screen();
    move(ctx(), s);
    EXPECT_EQ(s.pos, before);
    EXPECT_TRUE(screen().cells == screen_before.cells);
  };
  unchanged(LineUp, "up on line 1");
  unchanged(PageUp, "page up on line 1");
  unchanged(GoTop, "home on line 1");
  GoBottom(ctx(), s);
  EXPECT_EQ(s.pos, (ListPos{23, 40}));
  EXPECT_EQ(Trimmed(screen(), Row(1)), "line 23");
  EXPECT_EQ(Trimmed(screen(), Row(18)), "line 40");
  EXPECT_EQ(Colors(Row(18), 1), "0F");
  unchanged(LineDown, "down on line N");
  unchanged(PageDown, "page down on line N");
  unchanged(GoBottom, "end on line N");
}

TEST_F(PageTest, PageUpFromTheMiddleRedrawsThePage) {
  Open(NumberedLines(40));
  s.pos.top = 10;
  s.pos.cur = 20;
  // The position is set directly, so the page is drawn again to match it.
  DrawPage(ctx(), s);
  // From {10,20}, 20-17 puts the current line at 3, and the top stops at 1.
  PageUp(ctx(), s);
  EXPECT_EQ(s.pos, (ListPos{1, 3}));
  EXPECT_EQ(Trimmed(screen(), Row(1)), "line 1");
  EXPECT_EQ(Colors(Row(3), 1), "0F");
  // From {1,3} a page down gives {18,20}, keeping the current line on row 3.
  PageDown(ctx(), s);
  EXPECT_EQ(s.pos, (ListPos{18, 20}));
  EXPECT_EQ(Trimmed(screen(), Row(1)), "line 18");
  EXPECT_EQ(Colors(Row(3), 1), "0F");
  EXPECT_EQ(Colors(Row(1), 1), "07");
}

// The page draws in its own window and colours whatever the caller has
// current, and gives the caller's back.
TEST_F(PageTest, DrawingsOpenThePageAndGiveBackWhatWasCurrent) {
  Open(NumberedLines(40));
  Console& con = ctx().con;
  const ScreenModel drawn = screen();
  // Each drawing is called with the window set to the status row and colours 14 on 2, and must
  // hand that state back unchanged.
  for (auto draw : {PageDown, LineDown, LineUp, DrawPage}) {
    con.SetWindow(1, kStatusRow, kScreenCols, kStatusRow);
    con.SetColors({14, 2});
    const ConsoleState before = con.State();
    draw(ctx(), s);
    EXPECT_EQ(con.State(), before);
  }
  // PageDown goes to {18,18}, LineDown to {18,19}, and LineUp back to {18,18}; DrawPage moves
  // nothing.
  EXPECT_EQ(s.pos, (ListPos{18, 18}));
  EXPECT_EQ(Trimmed(screen(), Row(1)), "line 18");
  EXPECT_EQ(Colors(Row(1), 8), "0F0F0F0F0F0F0F07");  // the highlighted line, the clear behind
  EXPECT_EQ(Colors(Row(2), 8), "0707070707070707");  // cleared in light grey on black
  // Although the caller's window covered the status row, the page drawings leave that row
  // untouched.
  EXPECT_EQ(RowColors(screen(), kStatusRow), RowColors(drawn, kStatusRow));
}

TEST_F(PageTest, ArticleWithoutLinesShowsAnEmptyPageThatDoesNotMove) {
  Open({});
  // With no lines, every move keeps the position at {1,1}.
  EXPECT_EQ(LineCount(s), 0);
  for (int r = 1; r <= 18; ++r) EXPECT_EQ(Trimmed(screen(), Row(r)), "");
  for (auto move : {LineDown, LineUp, PageDown, PageUp, GoTop, GoBottom}) move(ctx(), s);
  EXPECT_EQ(s.pos, (ListPos{1, 1}));
}

}  // namespace
}  // namespace velmora::testing
