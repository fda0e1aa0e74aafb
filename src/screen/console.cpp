/*
 * Keeps the console's window, cursor and colours over a screen model; each written or cleared cell
 * takes the current colours. Bytes go through PutChar, which handles carriage return, line feed,
 * backspace and bell and otherwise places a glyph, wrapping at the window's right edge and
 * scrolling only the window at its bottom. Writes and key waits first check for a break, which
 * ends the program.
 */
#include "screen/console.h"

#include "base/failure.h"

namespace velmora {

Console::Console(Platform platform) : platform_(platform) {
  // Starting colours come from the cell under the cursor, so early writes match what the model
  // already shows.
  const Cell& under = model_.at(model_.cursor_col, model_.cursor_row);
  fg_ = under.fg();
  bg_ = under.bg();
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2 || x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows) return;
  x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  model_.cursor_col = x1;
  model_.cursor_row = y1;
}

ConsoleState Console::State() const {
  return {Window(), model_.cursor_col, model_.cursor_row, Colors()};
}

void Console::Restore(const ConsoleState& state) {
  x1_ = state.window.left, y1_ = state.window.top;
  x2_ = state.window.right, y2_ = state.window.bottom;
  model_.cursor_col = state.cursor_col;
  model_.cursor_row = state.cursor_row;
  SetColors(state.colors);
}

ConsoleScope::~ConsoleScope() {
  // Starts from what is current, so whatever the scope did not take over stays as the drawing left
  // it.
  ConsoleState back = con_.State();
  if (window_) {
    back.window = saved_.window;
    back.cursor_col = saved_.cursor_col;
    back.cursor_row = saved_.cursor_row;
  }
  if (colors_) back.colors = saved_.colors;
  con_.Restore(back);
}

void Console::MoveCursor(int x, int y) {
  // Window-relative: in a window starting at column 11, MoveCursor(1, 1) reaches screen column 11;
  // positions beyond the window's size are ignored.
  if (x < 1 || y < 1 || x > x2_ - x1_ + 1 || y > y2_ - y1_ + 1) return;
  model_.cursor_col = x1_ + x - 1;
  model_.cursor_row = y1_ + y - 1;
}

void Console::ClearWindow() {
  const Cell blank{' ', Attr()};
  for (int r = y1_; r <= y2_; ++r)
    for (int c = x1_; c <= x2_; ++c) model_.at(c, r) = blank;
  if (model_.marked_row >= y1_ && model_.marked_row <= y2_) model_.marked_row = 0;
  model_.cursor_col = x1_;
  model_.cursor_row = y1_;
}

void Console::ClearLineEnd() {
  const Cell blank{' ', Attr()};
  for (int c = model_.cursor_col; c <= x2_; ++c) model_.at(c, model_.cursor_row) = blank;
}

void Console::InsertLine() {
  const Cell blank{' ', Attr()};
  // Copies bottom up so each row moves before it is overwritten; the window's last row is lost.
  for (int r = y2_; r > model_.cursor_row; --r)
    for (int c = x1_; c <= x2_; ++c) model_.at(c, r) = model_.at(c, r - 1);
  for (int c = x1_; c <= x2_; ++c) model_.at(c, model_.cursor_row) = blank;
}

void Console::ScrollUp() {
  const Cell blank{' ', Attr()};
  for (int r = y1_; r < y2_; ++r)
    for (int c = x1_; c <= x2_; ++c) model_.at(c, r) = model_.at(c, r + 1);
  for (int c = x1_; c <= x2_; ++c) model_.at(c, y2_) = blank;
}

void Console::LineFeed() {
  if (model_.cursor_row < y2_) {
    ++model_.cursor_row;
  } else {
    ScrollUp();
  }
}

void Console::PutChar(uint8_t byte) {
  switch (byte) {
    case 13:
      model_.cursor_col = x1_;
      return;
    case 10:
      LineFeed();
      return;
    case 8:
      if (model_.cursor_col > x1_) --model_.cursor_col;
      return;
    case 7:
      platform_.display.Beep();
      return;
    default:
      PutGlyph(byte);
  }
}

void Console::PutGlyph(uint8_t byte) {
  model_.at(model_.cursor_col, model_.cursor_row) = Cell{byte, Attr()};
  if (model_.cursor_col < x2_) {
    ++model_.cursor_col;
  } else {
    model_.cursor_col = x1_;
    LineFeed();
  }
}

void Console::PutText(std::string_view bytes) {
  CheckBreak();
  for (char c : bytes) PutChar(static_cast<uint8_t>(c));
}

void Console::CheckBreak() {
  if (!break_checks_) return;
  switch (platform_.keys.TakeBreak()) {
    case BreakKind::kNone:
      return;
    case BreakKind::kBreak:
      // Checks are off while writing ^C, because that PutText would look for a break again.
      break_checks_ = false;
      platform_.keys.FlushKeys();
      PutText(std::string_view("^C\r\n"));
      break_checks_ = true;
      EndProgram(255);
    case BreakKind::kTerminate:
      throw ProgramEnd{255, true};
  }
}

void Console::PollBreak() {
  if (!break_checks_) return;
  // Makes the key source read what has arrived, so a break within it reaches CheckBreak.
  platform_.keys.KeyReady();
  CheckBreak();
}

bool Console::KeyWaiting() {
  return platform_.keys.KeyReady();
}

bool Console::WaitForKey(int timeout_ms) {
  CheckBreak();
  if (platform_.keys.KeyReady()) return true;
  // Presents only before a wait that may block; a key already waiting returns without redrawing.
  Present();
  bool ready = platform_.keys.WaitKey(timeout_ms);
  CheckBreak();
  return ready;
}

uint8_t Console::GetKey() {
  while (!WaitForKey(-1)) {
  }
  return platform_.keys.ReadKey();
}

void Console::GetAnyKey() {
  for (;;) {
    GetKey();
    const std::optional<PointerEvent> pointer = Pointer();
    if (!pointer) return;
    // Reads the event's second byte so it is not taken as the next key; only a press ends the
    // wait.
    GetKey();  // its scan::kPointer
    if (pointer->kind == PointerEvent::Kind::kPress) return;
  }
}

}  // namespace velmora
