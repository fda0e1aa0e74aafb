// A list that scrolls one row at a time in the active window: the division
// menu, the article list and the viewer's page are all one.  A move of the
// highlight redraws the row that it leaves and the row that it comes to;
// when the new item lies outside the window, the console scrolls the window
// by one row (a line end on its last row, or a row inserted on its first),
// so no other row is drawn again.
//
// The list draws nothing itself: it places the cursor at column 1 of a row
// and asks a row writer to write an item there, in the form that the row
// needs.  Each user says what its rows look like; the menus share one
// writer, whose highlighted row is a bar in the highlight colours.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/text.h"
#include "screen/console.h"

namespace velmora {

// Where a list stands: the item on the window's first row and the
// highlighted item, both counted from 1.
struct ListPos {
  int32_t top = 1;  // the item on the first row
  int32_t cur = 1;  // the highlighted item
  // The window row (from 1) of the highlighted item.
  int Row() const { return static_cast<int>(cur - top + 1); }
  friend bool operator==(const ListPos&, const ListPos&) = default;
};

// How a row shows its item.
enum class RowForm {
  kDrawn,         // drawn with the list, not highlighted
  kDrawnCurrent,  // drawn with the list, highlighted
  kLeft,          // the highlight has just left it
  kCurrent,       // the highlight has just come to it
};

// Writes item `item` in the given form, the cursor at column 1 of its row.
using RowWriter = std::function<void(int32_t item, RowForm form)>;

class ScrollList {
 public:
  // `rows` rows of the active window show the list's items.
  ScrollList(Console& con, int32_t rows, RowWriter write)
      : con_(con), rows_(rows), write_(std::move(write)) {}

  // The items from pos.top, one a row from the cursor's row on (the window
  // freshly cleared), as far as `count` goes.  No line end follows the last
  // row, so drawing never scrolls the window.
  void Draw(const ListPos& pos, int32_t count);
  // The highlight one item down (not past item `count`) or up (not past
  // item 1); nothing at all at either end.
  void Down(ListPos& pos, int32_t count);
  void Up(ListPos& pos);

  // The item shown on the screen's cell (col, row), if one is: the cell
  // lies in the active window, on a row that holds an item.
  std::optional<int32_t> ItemAt(const ListPos& pos, int32_t count, int col, int row) const;
  // The highlight to `item`, which is in view: the two rows are redrawn.
  void Select(ListPos& pos, int32_t item);
  // What the pointer does to a list: a notch of the wheel moves the
  // highlight `notch` items, as that many Ups or Downs; a press on an item
  // highlights it.  True when an item was pressed (the menus open it).
  bool Point(ListPos& pos, int32_t count, const PointerEvent& event, int notch = 1);

 private:
  void LineEnd();

  Console& con_;
  int32_t rows_;
  RowWriter write_;
};

// The menus' rows: the item's line from `line(item, plain)`, with its colour
// codes (plain false) or without them (plain true).  A row drawn with the
// list shows its codes, the highlighted one over a bar; the row that the
// highlight leaves goes back to the normal colours with its codes; the row
// it comes to becomes a bar with the line plain on it.
RowWriter BarRows(Console& con, std::function<Text(int32_t item, bool plain)> line);

}  // namespace velmora
