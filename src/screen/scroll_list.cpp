/*
 * Keeps a highlight on `count` items shown in `rows_` window rows, with top and cur in a ListPos
 * that the caller owns. Draw lays the rows out once. After that, Down, Up, Select and Point place
 * the cursor at column 1 and have the RowWriter redraw only the row left and the row reached.
 */
#include "screen/scroll_list.h"

#include "screen/codes.h"

namespace velmora {

void ScrollList::LineEnd() {
  WriteLnCodes(con_, Text());
}

void ScrollList::Draw(const ListPos& pos, int32_t count) {
  const int32_t last = pos.top + rows_ - 1;
  // Stops at the window's last row or at item `count`. With rows_ 10, top 1 and count 5, items 1
  // to 5 are drawn, and the line end after item 5 only moves the cursor to a blank row.
  for (int32_t i = pos.top; i <= last && i <= count; ++i) {
    con_.MoveCursor(1, con_.CursorRow());
    write_(i, i == pos.cur ? RowForm::kDrawnCurrent : RowForm::kDrawn);
    if (i < last) LineEnd();
  }
}

void ScrollList::Down(ListPos& pos, int32_t count) {
  if (pos.cur >= count) return;
  con_.MoveCursor(1, pos.Row());
  write_(pos.cur, RowForm::kLeft);
  ++pos.cur;
  // The highlight has fallen one row below the window. With rows_ 10, top 1 and cur now 11, the
  // line end on row 10 scrolls, and top becomes 2, so Row() is 10 again.
  if (pos.cur == pos.top + rows_) {
    con_.MoveCursor(1, rows_);
    LineEnd();  // scrolls the window up by one row
    ++pos.top;
  } else {
    con_.MoveCursor(1, pos.Row());
  }
  write_(pos.cur, RowForm::kCurrent);
}

void ScrollList::Up(ListPos& pos) {
  if (pos.cur <= 1) return;
  con_.MoveCursor(1, pos.Row());
  write_(pos.cur, RowForm::kLeft);
  --pos.cur;
  // One row above the window: inserting a line on row 1 pushes the others down, and the cursor is
  // already at the new item's row.
  if (pos.cur == pos.top - 1) {
    con_.MoveCursor(1, 1);
    con_.InsertLine();  // scrolls the window down by one row
    --pos.top;
  } else {
    con_.MoveCursor(1, pos.Row());
  }
  write_(pos.cur, RowForm::kCurrent);
}

std::optional<int32_t> ScrollList::ItemAt(const ListPos& pos, int32_t count, int col,
                                          int row) const {
  if (col < con_.WindowLeft() || col > con_.WindowRight()) return std::nullopt;
  // The column is checked in screen coordinates, but the row is turned into a window row: with the
  // window top at 3, screen row 5 is window row 3, item top + 2.
  const int window_row = row - con_.WindowTop() + 1;
  if (window_row < 1 || window_row > rows_) return std::nullopt;
  const int32_t item = pos.top + window_row - 1;
  // Rows below the end of a short list hold no item.
  if (item > count) return std::nullopt;
  return item;
}

void ScrollList::Select(ListPos& pos, int32_t item) {
  if (item == pos.cur) return;
  con_.MoveCursor(1, pos.Row());
  write_(pos.cur, RowForm::kLeft);
  pos.cur = item;
  con_.MoveCursor(1, pos.Row());
  write_(pos.cur, RowForm::kCurrent);
}

bool ScrollList::Point(ListPos& pos, int32_t count, const PointerEvent& event, int notch) {
  switch (event.kind) {
    case PointerEvent::Kind::kWheelUp:
      for (int i = 0; i < notch; ++i) Up(pos);
      return false;
    case PointerEvent::Kind::kWheelDown:
      for (int i = 0; i < notch; ++i) Down(pos, count);
      return false;
    case PointerEvent::Kind::kPress:
      if (const std::optional<int32_t> item = ItemAt(pos, count, event.col, event.row)) {
        Select(pos, *item);
        return true;
      }
      return false;
    case PointerEvent::Kind::kRelease:
      return false;
  }
  return false;
}

RowWriter BarRows(Console& con, std::function<Text(int32_t item, bool plain)> line) {
  // Captures the console by reference, so the writer must not outlive it. ClearLineEnd after the
  // colours are set paints the whole row in that background, which makes the bar or wipes it.
  return [&con, line = std::move(line)](int32_t item, RowForm form) {
    switch (form) {
      case RowForm::kDrawn:
        WriteCodes(con, line(item, false));
        break;
      case RowForm::kDrawnCurrent:
        SetColors(con, kHighlightColors);
        con.ClearLineEnd();
        WriteCodes(con, line(item, false));
        SetColors(con, kNormalColors);
        break;
      case RowForm::kLeft:
        SetColors(con, kNormalColors);
        con.ClearLineEnd();
        WriteCodes(con, line(item, false));
        break;
      case RowForm::kCurrent:
        SetColors(con, kHighlightColors);
        con.ClearLineEnd();
        WriteCodes(con, line(item, true));
        break;
    }
  };
}

}  // namespace velmora
