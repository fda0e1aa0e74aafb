// Art as the art editors save it: code page 437 text with the escapes of a
// DOS console's ANSI driver, drawn onto a grid of cells; and the way back,
// a screen of cells written as such text.
//
// The interpreter knows what those editors write: SGR 0, 1, 5, 7, 22, 25,
// 27, 30-37, 39, 40-47, 49 (and 90-97, 100-107 as the bright colours);
// the cursor moved up, down, forward, back and to a position, its place
// saved and restored, the display and the line erased; CR, LF, backspace
// and tab; ^Z ends the art.  A character written in the last column waits
// there, and the next character written goes to the next row's first
// column (a CR LF after a full row therefore makes no empty row).  Other
// escapes are skipped and counted.
//
// The grid holds each cell's colours as the art meant them: a foreground
// 0-15 and a background 0-15 (8-15 only where the blink bit stood for a
// bright background) and whether it blinks.  The reader's screen has no
// blink and backgrounds 0-7 only; ScreenFromArt says what that costs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "magazine/layout.h"
#include "screen/screen_model.h"

namespace velmora::tool {

struct ArtCell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool blink = false;
  friend bool operator==(const ArtCell&, const ArtCell&) = default;
};

struct ArtGrid {
  int width = kScreenCols;
  std::vector<std::vector<ArtCell>> rows;  // each `width` cells
  int skipped_escapes = 0;                 // escapes that the interpreter does not know
  int cells_cut = 0;                       // written past the last row kept
};

// The rows a grid keeps at most; the cursor stops at the last of them.
inline constexpr int kMaxArtRows = 1000;

// Interprets `art` on a grid `width` columns wide (80 when 0).  With `ice`,
// the blink attribute (SGR 5) brightens the background instead.
ArtGrid InterpretAnsi(std::string_view art, int width, bool ice);

// A screen of the magazine made from a grid: one source line (code page
// 437, with colour codes) a row, the shortest codes that draw each row's
// cells as the reader draws a screen (a blank needs only its background),
// trailing blanks on black cut, empty rows at the end left out.  `losses`
// says in words what the screen cannot keep.
struct ScreenFromArt {
  std::vector<Text> lines;
  std::vector<std::string> losses;
};
ScreenFromArt ArtToScreen(const ArtGrid& grid, int screen_rows);

// The rows of a screen as art: SGR codes and characters, CR LF between the
// rows, none after a row whose last column is drawn (the cursor is on the
// next row already).  Rows end after their last cell that is not a blank on
// black.  `unwritable` counts the cells whose character would act as a
// control (7, 8, 9, 10, 13, 26, 27), written as blanks.
std::string RowsToAnsi(const std::vector<std::array<Cell, kScreenCols>>& rows, int* unwritable);

}  // namespace velmora::tool
