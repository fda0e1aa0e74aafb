// What the Windows console back end sends and receives, as pure functions
// that build and are tested on every system: key records to the console's
// key bytes, the screen model to console cells and to the console's colour
// table.  console_windows.cpp only moves these to and from the system.
//
// A console cell's attribute has the same layout as a text-mode attribute
// (blue, green, red, intensity from bit 0; the background from bit 4), and
// colour n of a cell is entry n of the console's colour table.  So the cells
// carry the model's attributes as they are, and the table holds the colours
// that the palette gives the sixteen text colours: a fade rewrites the table,
// not the cells, as the original screen faded through its palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/backend.h"
#include "screen/screen_model.h"

namespace velmora {

// A key event as ReadConsoleInputW reports it.
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t repeat = 1;
  uint16_t virtual_key = 0;
  uint16_t scan_code = 0;  // the PC keyboard's scan code
  char16_t unit = 0;       // UTF-16 code unit of the character, 0 for none
  uint32_t modifiers = 0;  // the dwControlKeyState bits below
};

inline constexpr uint32_t kConsoleRightAlt = 0x0001;
inline constexpr uint32_t kConsoleLeftAlt = 0x0002;
inline constexpr uint32_t kConsoleRightCtrl = 0x0004;
inline constexpr uint32_t kConsoleLeftCtrl = 0x0008;
inline constexpr uint32_t kConsoleShift = 0x0010;
inline constexpr uint32_t kConsoleEnhanced = 0x0100;

// Turns console key events into key bytes: a character as its code page 437
// byte, an extended key as 0 and its scan code (F11 and F12, whose scan
// codes on the keyboard are 87 and 88, as 133 and 134).  A character with no
// code page 437 byte, a key release, a modifier alone: nothing.  Characters
// outside the basic plane arrive as two halves; the first is kept here.
class ConsoleKeyReader {
 public:
  void Feed(const ConsoleKeyEvent& event, std::string& out);

 private:
  char16_t high_surrogate_ = 0;
};

// A mouse event as ReadConsoleInputW reports it: the cell (from 0), the
// buttons held (the wheel's turn in the high word, signed, 120 a notch) and
// what kind of event it is.
struct ConsoleMouseEvent {
  int x = 0, y = 0;
  uint32_t buttons = 0;
  uint32_t flags = 0;
};

inline constexpr uint32_t kConsoleLeftButton = 0x0001;
inline constexpr uint32_t kConsoleMouseWheeled = 0x0004;
inline constexpr uint32_t kConsoleMouseHWheeled = 0x0008;

// Turns console mouse events into pointer events on the screen's cells: a
// change of the left button into a press or a release, the wheel into a
// notch for every 120 of its turn (finer wheels add up).  Off the screen, a
// side wheel, other buttons and mere motion: nothing.
class ConsoleMouseReader {
 public:
  void Feed(const ConsoleMouseEvent& event, std::vector<PointerEvent>& out);

 private:
  bool left_down_ = false;
  int wheel_ = 0;  // the turn not yet a notch
};

// One console cell: the character (UTF-16) and its attribute.
struct ConsoleCell {
  char16_t ch = u' ';
  uint16_t attr = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};
using ConsoleCells = std::array<ConsoleCell, kScreenCols * kScreenRows>;

// The model's cells, row by row; the character 0 shows as a blank.
ConsoleCells CellsOf(const ScreenModel& model);

// In place of the screen in a console window smaller than 80x25: its
// cols x rows cells, row by row, blank on black but for the terminal back
// end's notice, in the same words and place.
std::vector<ConsoleCell> TooSmallCells(int cols, int rows);

// The console's colour table (COLORREF: 0x00BBGGRR) that shows the sixteen
// text colours through the model's palette.
using ColorTable = std::array<uint32_t, 16>;
ColorTable ColorTableOf(const Palette& palette);

}  // namespace velmora
