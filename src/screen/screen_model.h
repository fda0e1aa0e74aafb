// What the text screen holds: 80x25 cells, the 256-entry palette and the
// cursor.  Pure data; the console changes it and a display shows it.
#pragma once

#include <array>
#include <cstdint>

#include "base/screen_area.h"

namespace velmora {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // foreground in the low nibble, background in bits 4-6
  uint8_t fg() const { return attr & 0x0F; }
  uint8_t bg() const { return (attr >> 4) & 0x07; }
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline uint8_t MakeAttr(uint8_t fg, uint8_t bg) {
  return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4));
}

// One palette entry: 6-bit intensities, 0 to 63.
struct RgbTriple {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

using Palette = std::array<RgbTriple, 256>;

// The palette entry through which text colour c (0-15) is shown, as the
// colour text mode's attribute registers map them: 0-5, 20, 7, 56-63.
inline int PaletteIndexOfColor(int c) {
  static constexpr std::array<int, 16> kMap = {0,  1,  2,  3,  4,  5,  20, 7,
                                               56, 57, 58, 59, 60, 61, 62, 63};
  return kMap[c & 0x0F];
}

// The palette that the colour text mode starts with.
Palette DefaultPalette();

struct ScreenModel {
  std::array<Cell, kScreenCols * kScreenRows> cells{};
  Palette palette = DefaultPalette();
  int cursor_col = 1;  // screen position, 1-based
  int cursor_row = 1;
  bool cursor_visible = true;  // an underline when visible
  // The screen row of a list's highlighted item while the list is on view,
  // 0 when none is: what a screen reader is told is current.  Clearing the
  // window that holds it ends it.
  int marked_row = 0;

  Cell& at(int col, int row) { return cells[(row - 1) * kScreenCols + (col - 1)]; }
  const Cell& at(int col, int row) const { return cells[(row - 1) * kScreenCols + (col - 1)]; }
  // The colour that a text colour shows in now, through the palette.
  RgbTriple Rgb(int color) const { return palette[PaletteIndexOfColor(color)]; }
};

}  // namespace velmora
