/*
 * Draws and drives the shelf's list screen on the 80-column console: a double-line frame with
 * title and count, a scrolling list with one row per issue, and a status line on row 25.
 * ShelfScreen keeps its entries in ShelfOrder, the list position (top row and current item, both
 * from 1) and keys read ahead. Pick calls the caller's work step whenever no key waits, redrawing
 * when entries were added. MovesMeanwhile lets list moves act during long work and holds any other
 * key for Pick.
 */
#include "shelf/shelf_screen.h"

#include <algorithm>
#include <ctime>

#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {
namespace {

constexpr int kLabelWidth = 8, kNameWidth = 49, kCountWidth = 5, kDateWidth = 10;
constexpr ColorPair kFrameColors{9, 0};   // light blue on black
constexpr ColorPair kTitleColors{15, 0};  // white on black
// "Enter: read  ': where I left off  /: search every issue  Escape: leave"
constexpr const char* kShelfHelp =
    " Entr\x82"
    "e: lire   ': reprendre   /: chercher dans tous   Echap: quitter";

// Cuts the text to `width`, then pads with spaces on the right, or on the left when `right` is
// set: Padded("42", 5, true) gives three spaces then 42.
Text Padded(std::string_view text, int width, bool right = false) {
  std::string s(text.substr(0, static_cast<size_t>(width)));
  const std::string pad(static_cast<size_t>(width) - s.size(), ' ');
  return Text(right ? pad + s : s + pad);
}

void FrameRow(Console& con, int row, uint8_t left, uint8_t fill, uint8_t right) {
  con.MoveCursor(1, row);
  SetColors(con, kFrameColors);
  std::string line(80, static_cast<char>(fill));
  line.front() = static_cast<char>(left);
  line.back() = static_cast<char>(right);
  // Column 80 of the last row is never written (it would scroll); the frame
  // ends at row 24.
  con.PutText(std::string_view(line));
}

}  // namespace

// An unknown date (zero or less, or one localtime cannot convert) gives kDateWidth blanks, so the
// columns stay aligned.
std::string ShelfDate(int64_t seconds) {
  if (seconds <= 0) return std::string(kDateWidth, ' ');
  const std::time_t t = static_cast<std::time_t>(seconds);
  const std::tm* tm = std::localtime(&t);
  if (!tm) return std::string(kDateWidth, ' ');
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm->tm_mday, tm->tm_mon + 1, tm->tm_year + 1900);
  return buf;
}

// The row is a space, the label without colour codes in 8 columns, the name in 49, the count
// right-aligned in 5 and the date: 1+8+1+49+1+5+2+10 = 77 characters.
Text ShelfRow(const ShelfEntry& e) {
  Text row(" ");
  row += Padded(StripCodes(Text(e.label)).view(), kLabelWidth);
  row += " ";
  row += Padded(e.name, kNameWidth);
  row += " ";
  row += Padded(std::to_string(e.articles), kCountWidth, true);
  row += "  ";
  row += ShelfDate(e.date);
  return row;
}

// Only PageUp, PageDown, Home and End are handled; any other key gives nothing. Paging moves the
// window as far as the highlight moved, so the highlight keeps its row, and the window then holds
// the highlight without going past the last page. With 30 items, 10 rows, top 21 and current 25,
// PageDown clamps current to 30, moves top to 26, then limits it to 21.
std::optional<ListPos> JumpInList(ListPos pos, int32_t count, int32_t rows, uint8_t scan_code) {
  int32_t cur = pos.cur;
  switch (scan_code) {
    case scan::kPageUp:
      cur -= rows;
      break;
    case scan::kPageDown:
      cur += rows;
      break;
    case scan::kHome:
      cur = 1;
      break;
    case scan::kEnd:
      cur = count;
      break;
    default:
      return std::nullopt;
  }
  // An empty list still gives item 1.
  cur = std::clamp(cur, 1, std::max(count, 1));
  int32_t top = pos.top;
  if (scan_code == scan::kPageUp || scan_code == scan::kPageDown) top += cur - pos.cur;
  top = std::clamp(top, std::max(cur - rows + 1, 1), cur);
  top = std::max(1, std::min(top, std::max(count - rows + 1, 1)));
  return ListPos{top, cur};
}

ScrollList ShelfScreen::List() {
  return ScrollList(con_, kShelfListRows, Rows());
}

// Keeps the item within 1..count (1 when empty) and moves the window only as far as needed to show
// it.
void ShelfScreen::SetCurrent(int32_t item) {
  const int32_t count = static_cast<int32_t>(entries_.size());
  pos_.cur = std::clamp(item, 1, std::max(count, 1));
  pos_.top = std::clamp(pos_.top, std::max(pos_.cur - kShelfListRows + 1, 1), pos_.cur);
}

// Clears the whole screen and draws rows 1 to 24. The title is cut to leave two columns before the
// right-aligned count, which ends at column 78.
void DrawShelfFrame(Console& con, const Text& title, const std::string& count) {
  con.UseWholeScreen();
  SetColors(con, kNormalColors);
  con.ClearWindow();
  FrameRow(con, 1, 0xC9, 0xCD, 0xBB);  // double lines
  FrameRow(con, 2, 0xBA, ' ', 0xBA);
  FrameRow(con, 3, 0xCC, 0xCD, 0xB9);
  for (int row = kShelfListTop; row <= kShelfListBottom; ++row) FrameRow(con, row, 0xBA, ' ', 0xBA);
  FrameRow(con, 24, 0xC8, 0xCD, 0xBC);
  con.MoveCursor(3, 2);
  SetColors(con, kTitleColors);
  con.PutText(title.Cutted(76 - static_cast<int>(count.size()) - 2));
  con.MoveCursor(79 - static_cast<int>(count.size()), 2);
  SetColors(con, kNormalColors);
  con.PutText(std::string_view(count));
}

// Zero gives the fixed word for none before the noun, 1 gives the noun alone, and more add an s.
std::string CountOf(size_t n, const std::string& noun) {
  return n == 0 ? "aucun " + noun : std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

void UseShelfList(Console& con) {
  con.SetWindow(kShelfListLeft, kShelfListTop, kShelfListRight, kShelfListBottom);
  SetColors(con, kNormalColors);
}

// Writes through a one-row window on row 25, then restores the caller's window, cursor and
// colours, so it can be called while the list window is in use.
void ShowShelfStatus(Console& con, const Text& status) {
  const int left = con.WindowLeft(), top = con.WindowTop(), right = con.WindowRight(),
            bottom = con.WindowBottom();
  const int col = con.CursorColumn(), row = con.CursorRow();
  const int fg = con.Foreground(), bg = con.Background();
  con.SetWindow(1, 25, 79, 25);
  SetColors(con, kStatusColors);
  con.ClearWindow();
  // A long report (a deep path) is cut: a character in the row's last
  // column would scroll the row away.
  Text shown;
  // Colour codes are copied whole and take no column. Only other bytes count toward the 78 shown.
  for (int i = 0, columns = 0; i < status.size() && columns < 78;) {
    const int code = CodeAt(status, i).length;
    const int take = code > 0 ? code : 1;
    shown += Text(status.view().substr(static_cast<size_t>(i), static_cast<size_t>(take)));
    if (code == 0) ++columns;
    i += take;
  }
  WriteCodes(con, shown);
  con.SetWindow(left, top, right, bottom);
  con.MoveCursor(col, row);
  con.SetForeground(fg);
  con.SetBackground(bg);
}

// Up and Down use the list's own moves. A jump redraws the list only when the position changed.
// The result is what ScrollList::Point gives for a pointer event, and false for any other key.
bool ListKey(Console& con, ListPos& pos, int32_t count, uint8_t scan_code, const RowWriter& rows) {
  ScrollList list(con, kShelfListRows, rows);
  if (scan_code == scan::kUp) list.Up(pos);
  if (scan_code == scan::kDown) list.Down(pos, count);
  if (const std::optional<ListPos> to = JumpInList(pos, count, kShelfListRows, scan_code)) {
    if (!(*to == pos)) {
      pos = *to;
      con.ClearWindow();
      list.Draw(pos, count);
    }
  }
  if (scan_code == scan::kPointer) {
    if (const std::optional<PointerEvent> p = con.Pointer()) return list.Point(pos, count, *p);
  }
  return false;
}

void ShelfScreen::Draw() {
  DrawShelfFrame(con_, name_, CountOf(entries_.size(), "num\x82ro"));
  DrawList();
  ShowStatus();
}

void ShelfScreen::DrawList() {
  UseShelfList(con_);
  con_.ClearWindow();
  List().Draw(pos_, static_cast<int32_t>(entries_.size()));
}

void ShelfScreen::SetStatus(const Text& status) {
  status_ = status;
  ShowStatus();
}

void ShelfScreen::ShowStatus() {
  // A set status wins over progress. With neither, the help line is shown.
  const Text& shown = !status_.empty() ? status_ : progress_;
  ShowShelfStatus(con_, shown.empty() ? Text(kShelfHelp) : shown);
}

// Each entry goes after its equals in ShelfOrder. With the highlight on item 5, an entry inserted
// as item 3 makes the highlight item 6, still on the same issue. The first entry into an empty
// list leaves the position as it is.
void ShelfScreen::Add(std::vector<ShelfEntry> found) {
  for (ShelfEntry& e : found) {
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), e, ShelfOrder);
    const int32_t item = static_cast<int32_t>(at - entries_.begin()) + 1;
    const bool first = entries_.empty();
    entries_.insert(at, std::move(e));
    if (first) continue;
    // Rows come in above the highlight: the highlight and the window go
    // down with the issues they were on.
    if (item < pos_.top) ++pos_.top;
    if (item <= pos_.cur) SetCurrent(pos_.cur + 1);
  }
}

RowWriter ShelfScreen::Rows() {
  // List items count from 1, hence entries_[i - 1].
  return BarRows(con_, [this](int32_t i, bool) { return ShelfRow(entries_[i - 1]); });
}

uint8_t ShelfScreen::NextKey() {
  // Keys held by MovesMeanwhile come first, in the order they were read.
  if (held_.empty()) return con_.GetKey();
  const uint8_t code = held_.front();
  held_.erase(held_.begin());
  return code;
}

void ShelfScreen::MovesMeanwhile() {
  // Reads nothing while a key is held. At the first key that is not a list move, it keeps that key
  // (and its scan code after the extended prefix) and stops.
  while (held_.empty() && con_.KeyWaiting()) {
    const uint8_t code = con_.GetKey();
    const uint8_t scan_code = code == key::kExtended ? con_.GetKey() : 0;
    const std::optional<PointerEvent> p =
        scan_code == scan::kPointer ? con_.Pointer() : std::nullopt;
    const bool wheel =
        p && (p->kind == PointerEvent::Kind::kWheelUp || p->kind == PointerEvent::Kind::kWheelDown);
    const bool move = wheel || scan_code == scan::kUp || scan_code == scan::kDown ||
                      scan_code == scan::kPageUp || scan_code == scan::kPageDown ||
                      scan_code == scan::kHome || scan_code == scan::kEnd;
    if (!move) {
      // Kept for Pick; a pointer's event stays the last one read.
      held_.push_back(code);
      if (code == key::kExtended) held_.push_back(scan_code);
      return;
    }
    UseShelfList(con_);
    ListKey(con_, pos_, static_cast<int32_t>(entries_.size()), scan_code, Rows());
    con_.Present();
  }
}

// While work reports more to do and no key waits or is held, one step runs at a time. Everything
// is redrawn when entries were added, otherwise only the status. Once work returns false it is not
// called again.
ShelfScreen::Choice ShelfScreen::Pick(const std::function<bool()>& work) {
  bool working = static_cast<bool>(work);
  UseShelfList(con_);
  const RowWriter rows = Rows();
  for (;;) {
    while (working && held_.empty() && !con_.WaitForKey(0)) {
      const size_t before = entries_.size();
      working = work();
      if (entries_.size() != before) {
        Draw();
      } else {
        ShowStatus();
      }
      UseShelfList(con_);
    }
    const int32_t count = static_cast<int32_t>(entries_.size());
    const uint8_t code = NextKey();
    bool open = code == key::kEnter;
    // The scan code follows the extended prefix. It moves the list and may open an item through
    // the pointer.
    if (code == key::kExtended) open = ListKey(con_, pos_, count, NextKey(), rows);
    // Opening needs at least one entry.
    if (open && count > 0) return Choice::kOpen;
    if (code == key::kResume) return Choice::kResume;
    if (code == key::kFind) return Choice::kSearch;
    if (code == key::kEscape) return Choice::kLeave;
  }
}

}  // namespace velmora
