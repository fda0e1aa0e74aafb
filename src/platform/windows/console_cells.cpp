/*
 * Converts console input records into key bytes and pointer events, and the screen model into
 * console cells, the too-small notice and a colour table. ConsoleKeyReader and ConsoleMouseReader
 * keep state from one event to the next (a surrogate half, the left button's state, the wheel's
 * unfinished turn), so their Feed calls must follow the console's own order of events. CellsOf,
 * TooSmallCells and ColorTableOf keep no state.
 */
#include "platform/windows/console_cells.h"

#include <algorithm>

#include "base/cp437.h"
#include "platform/renderer.h"
#include "screen/keys.h"

namespace velmora {
namespace {

// The PC keyboard's scan codes for F11 and F12; the console's key bytes give
// them as 133 and 134.
constexpr uint16_t kScanF11 = 87;
constexpr uint16_t kScanF12 = 88;
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVk2 = 0x32;

// The scan code that an extended key is sent with, 0 when the key is none.
uint8_t ExtendedScan(uint16_t scan) {
  switch (scan) {
    case scan::kHome:
    case scan::kUp:
    case scan::kPageUp:
    case scan::kLeft:
    case scan::kRight:
    case scan::kEnd:
    case scan::kDown:
    case scan::kPageDown:
    case scan::kInsert:
    case scan::kDelete:
      return static_cast<uint8_t>(scan);
    case kScanF11:
      return scan::kF11;
    case kScanF12:
      return scan::kF12;
    default:
      // F1 to F10 have the same codes on the keyboard and in the key bytes, so they pass through
      // unchanged; only F11 and F12 are renumbered.
      if (scan >= scan::kF1 && scan < scan::kF1 + 10) return static_cast<uint8_t>(scan);
      return 0;
  }
}

}  // namespace

void ConsoleKeyReader::Feed(const ConsoleKeyEvent& e, std::string& out) {
  // Only presses, and their repeats, make bytes; a release gives nothing.
  if (!e.down) return;
  std::string key;
  const bool ctrl = e.modifiers & (kConsoleLeftCtrl | kConsoleRightCtrl);
  // The high half is held here; the low half that follows then drops the whole character.
  if (e.unit >= 0xD800 && e.unit < 0xDC00) {
    high_surrogate_ = e.unit;
    return;
  }
  if (e.unit >= 0xDC00 && e.unit < 0xE000) {
    // A character outside the basic plane: code page 437 has none.
    high_surrogate_ = 0;
    return;
  }
  high_surrogate_ = 0;
  if (e.virtual_key == kVkTab && (e.modifiers & kConsoleShift)) {
    key = {'\0', static_cast<char>(scan::kShiftTab)};
  } else if (e.unit == 0x7F) {
    key = "\b";  // Ctrl-Backspace
  } else if (e.unit != 0 && e.unit < 0x20) {
    key = std::string(
        1, static_cast<char>(e.unit));  // Enter, Escape, Tab, Ctrl-letters; Ctrl-Enter is 10
  } else if (e.unit != 0) {
    // A glyph whose byte is a control byte (the heart is byte 3) would be
    // taken for that control key: it is dropped, as the terminal drops it.
    const std::optional<uint8_t> b = UnicodeToCp437(e.unit);
    // Bytes below 0x20 are dropped, as is a character with no code page 437 byte.
    if (b && *b >= 0x20) key = std::string(1, static_cast<char>(*b));
  } else if (ctrl && e.virtual_key == kVk2) {
    key = {'\0', static_cast<char>(scan::kCtrl2)};
  } else if (const uint8_t s = ExtendedScan(e.scan_code)) {
    key = {'\0', static_cast<char>(s)};
  }
  // A repeat count of 0 still sends the key once; a count of 3 appends it three times; an empty
  // key appends nothing.
  for (int i = 0; i < (e.repeat == 0 ? 1 : e.repeat); ++i) out += key;
}

void ConsoleMouseReader::Feed(const ConsoleMouseEvent& event, std::vector<PointerEvent>& out) {
  // Console cells count from 0 and the screen's from 1.
  const int col = event.x + 1, row = event.y + 1;
  const bool on_screen = col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
  if (event.flags & kConsoleMouseHWheeled) return;
  if (event.flags & kConsoleMouseWheeled) {
    constexpr int kNotch = 120;
    // The turn is the signed high word: 240 makes two up notches at once, while two turns of 60
    // make one between them.
    wheel_ += static_cast<int16_t>(event.buttons >> 16);
    for (; wheel_ >= kNotch; wheel_ -= kNotch)
      if (on_screen) out.push_back({PointerEvent::Kind::kWheelUp, col, row});
    for (; wheel_ <= -kNotch; wheel_ += kNotch)
      if (on_screen) out.push_back({PointerEvent::Kind::kWheelDown, col, row});
    return;
  }
  const bool left = (event.buttons & kConsoleLeftButton) != 0;
  // Motion with the button unchanged gives nothing.
  if (left == left_down_) return;
  left_down_ = left;
  if (on_screen)
    out.push_back({left ? PointerEvent::Kind::kPress : PointerEvent::Kind::kRelease, col, row});
}

ConsoleCells CellsOf(const ScreenModel& model) {
  ConsoleCells cells;
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = model.cells[i];
    cells[i].ch = c.ch == 0 ? u' ' : static_cast<char16_t>(Cp437ToUnicode(c.ch));
    // Bit 7 is cleared, so the background keeps only its lower three bits.
    cells[i].attr = c.attr & 0x7F;
  }
  return cells;
}

std::vector<ConsoleCell> TooSmallCells(int cols, int rows) {
  // A negative size gives no cells.
  std::vector<ConsoleCell> cells(static_cast<size_t>(std::max(cols, 0) * std::max(rows, 0)));
  const std::string notice = TooSmallNotice(cols, rows);
  const NoticePlace at = TooSmallPlace(cols, rows, notice);
  // The notice is clipped to the window: a row outside skips it all, and columns outside skip
  // single characters.
  for (size_t i = 0; i < notice.size() && at.row >= 1 && at.row <= rows; ++i) {
    const int col = at.col + static_cast<int>(i);
    if (col >= 1 && col <= cols)
      cells[static_cast<size_t>((at.row - 1) * cols + col - 1)].ch =
          static_cast<char16_t>(notice[i]);
  }
  return cells;
}

ColorTable ColorTableOf(const Palette& palette) {
  ColorTable table;
  for (int c = 0; c < 16; ++c) {
    const RgbTriple& rgb = palette[PaletteIndexOfColor(c)];
    // Red goes in the low byte, blue in the third, as COLORREF wants.
    table[c] = static_cast<uint32_t>(To8Bit(rgb.red)) |
               static_cast<uint32_t>(To8Bit(rgb.green)) << 8 |
               static_cast<uint32_t>(To8Bit(rgb.blue)) << 16;
  }
  return table;
}

}  // namespace velmora
