// The scrolling list that the menus and the page share: which rows a move
// writes, in which form, and where the window scrolls instead.
#include "screen/scroll_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/codes.h"

namespace velmora {
namespace {

// A three-row list of `count` items that writes "<item><form letter>" and
// notes, for each write, the row and what was written.
struct Fixture {
  // The list's three-row window is cleared first, so Rows sees only what the list writes.
  explicit Fixture(int32_t n) : count(n) {
    con.SetWindow(1, 1, 10, 3);
    con.ClearWindow();
  }
  // A new ScrollList is built for each call, so the state between moves is only pos and count. The
  // cursor row is noted before the write, so each note shows where the row was drawn.
  ScrollList List() {
    return ScrollList(con, 3, [this](int32_t item, RowForm form) {
      static constexpr const char* kForm = "dDlc";  // drawn, drawn current, left, current
      const std::string s = std::to_string(item) + kForm[static_cast<int>(form)];
      writes.push_back(std::to_string(con.CursorRow()) + ":" + s);
      con.PutText(std::string_view(s));
    });
  }
  // The first 10 columns of rows 1-3, with trailing blanks trimmed; a row never written reads "".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= 3; ++r) {
      std::string row = RowText(con.model(), r).substr(0, 10);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      rows.push_back(row);
    }
    return rows;
  }
  Headless h;
  Console con{h.platform()};
  int32_t count;
  ListPos pos;
  std::vector<std::string> writes;
};

// The initial Draw writes all three rows, with item 1 as the current one.
TEST(ScrollList, DrawsMovesAndScrollsOneRowAtATime) {
  Fixture f(5);
  f.List().Draw(f.pos, f.count);
  EXPECT_EQ(f.writes, (std::vector<std::string>{"1:1D", "2:2d", "3:3d"}));
  EXPECT_EQ(f.con.model().marked_row, 1);

  struct Move {
    const char* what;
    bool down;
    std::vector<std::string> writes, rows;
    ListPos pos;
  };
  // pos reads {first item shown, current item}. For example, {3, 4} puts item 4 on row 2, the
  // marked row. A move within the window rewrites only the old and the new current rows. A move
  // past an edge writes both on that edge row after the window scrolls.
  const std::vector<Move> moves = {
      {"up on the first item", false, {}, {"1D", "2d", "3d"}, {1, 1}},
      {"down within the window", true, {"1:1l", "2:2c"}, {"1l", "2c", "3d"}, {1, 2}},
      {"down to the last row", true, {"2:2l", "3:3c"}, {"1l", "2l", "3c"}, {1, 3}},
      {"down past it scrolls up", true, {"3:3l", "3:4c"}, {"2l", "3l", "4c"}, {2, 4}},
      {"down to the last item", true, {"3:4l", "3:5c"}, {"3l", "4l", "5c"}, {3, 5}},
      {"down on the last item", true, {}, {"3l", "4l", "5c"}, {3, 5}},
      {"up within the window", false, {"3:5l", "2:4c"}, {"3l", "4c", "5l"}, {3, 4}},
      {"up to the first row", false, {"2:4l", "1:3c"}, {"3c", "4l", "5l"}, {3, 3}},
      {"up past it scrolls down", false, {"1:3l", "1:2c"}, {"2c", "3l", "4l"}, {2, 2}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    f.writes.clear();
    if (m.down) {
      f.List().Down(f.pos, f.count);
    } else {
      f.List().Up(f.pos);
    }
    EXPECT_EQ(f.writes, m.writes);
    EXPECT_EQ(f.Rows(), m.rows);
    EXPECT_EQ(f.pos, m.pos);
    EXPECT_EQ(f.con.model().marked_row, m.pos.Row()) << "the highlighted row is the marked one";
  }
  // The mark outlives clearing another window, and it ends when the list's own window is cleared.
  f.con.SetWindow(1, 4, 10, 5);
  f.con.ClearWindow();
  EXPECT_EQ(f.con.model().marked_row, 1) << "a window elsewhere leaves the mark";
  f.con.SetWindow(1, 1, 10, 3);
  f.con.ClearWindow();
  EXPECT_EQ(f.con.model().marked_row, 0) << "clearing its window ends it";
}

// With two items and item 2 current, row 3 stays blank, and Down on the last item changes nothing.
// With no items, neither Draw nor Down writes anything.
TEST(ScrollList, FewerItemsThanRowsLeaveTheRestBlank) {
  Fixture f(2);
  f.pos = {1, 2};
  f.List().Draw(f.pos, f.count);
  EXPECT_EQ(f.Rows(), (std::vector<std::string>{"1d", "2D", ""}));
  f.List().Down(f.pos, f.count);
  EXPECT_EQ(f.pos, (ListPos{1, 2}));
  Fixture empty(0);
  empty.List().Draw(empty.pos, empty.count);
  empty.List().Down(empty.pos, empty.count);
  EXPECT_TRUE(empty.writes.empty());
}

}  // namespace
}  // namespace velmora
