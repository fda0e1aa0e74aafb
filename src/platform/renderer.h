// The bytes that bring a terminal from what it shows to what the screen
// model holds.  Pure: no input or output here; the terminal back end writes
// the bytes.  The 80x25 screen stands centred in a larger terminal, in a
// black margin like a monitor's border.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/color_depth.h"
#include "platform/palette_control.h"
#include "screen/screen_model.h"

namespace velmora {

struct RenderOptions {
  ColorDepth depth = ColorDepth::kTrueColor;
  // DECSCUSR (CSI n SP q) is understood; the Linux console prints it.
  bool cursor_shape = true;
  // The terminal's columns and rows left of and above the screen.
  int left = 0, top = 0;
  // Set when the terminal's palette can be set: cells are then drawn in the
  // 16 indexed colours and the fades change only the palette.
  PaletteControl palette = PaletteControl::kNone;
  // The terminal reports the mouse (SGR reports of presses, releases and
  // the wheel) while it is taken over.
  bool mouse = false;
  // A frame that is the last one moved up or down inside a band of rows is
  // sent as a scroll of that band (scrolling margins, then line feeds or
  // reverse indexes) and the rows that changed; otherwise, and where this is
  // off, the rows are drawn again.
  bool scroll_regions = false;
  // The terminal's width (0: the screen's), so that a row scrolled into
  // view has its share of the margin painted too.
  int terminal_cols = 0;
  // The user's 16 entries as the terminal answered them at the start,
  // written back at the end (with PaletteControl::kOsc).
  KeptPalette kept;
};

// How cell colours are sent: in the 16 indexed colours when they go through
// the terminal's palette, else at the terminal's depth.
inline ColorDepth CellDepth(const RenderOptions& options) {
  return options.palette == PaletteControl::kNone ? options.depth : ColorDepth::k16;
}

// A colour as it is sent: 0xRRGGBB at 24 bits, the colour's number in the
// 256 or 16 colours otherwise.
using TermColor = uint32_t;

// What the terminal shows, as far as the bytes sent to it tell.
struct TermState {
  struct Shown {
    uint8_t ch = ' ';  // code page 437 byte; NUL is kept as a blank
    TermColor fg = 0, bg = 0;
  };
  static constexpr int kUnknown = 0;
  static constexpr int kPastEnd = kScreenCols + 1;  // after writing column 80

  bool screen_known = false;  // false: the next frame sends every cell
  std::array<Shown, kScreenCols * kScreenRows> cells{};
  int col = kUnknown, row = kUnknown;  // the terminal's cursor
  bool colors_known = false;
  TermColor fg = 0, bg = 0;  // colours in force
  int cursor_visible = -1;   // -1 unknown, 0 hidden, 1 shown
  ShownPalette palette;      // when the palette is set by the program

  // Forget everything (the terminal was cleared, resized or left).
  void Invalidate() { *this = TermState{}; }
};

// The colour that a text colour (0-15) of the model is sent as now.
TermColor ColorOf(const ScreenModel& model, int color, ColorDepth depth);

// The nearest of the xterm colours 16-255 (the 6x6x6 cube and the grey
// ramp; 0-15 are left out because terminals theme them) to an 8-bit RGB.
int Nearest256(int red, int green, int blue);

// 6-bit palette intensity to 8 bits.
inline int To8Bit(int v) {
  return (v * 255 + 31) / 63;
}

// One frame: the palette entries that differ (when the palette is set by
// the program), a scroll where it saves rows (options.scroll_regions), the
// cells that differ from `term`, then the cursor.  Updates
// `term` to what the terminal shows once the bytes are written.
std::string RenderFrame(TermState& term, const ScreenModel& model, const RenderOptions& options);

// Mouse reports on: presses and releases (1000), in the SGR form (1006),
// which has no limit on columns and tells which button was let go.  Off:
// the same, in the reverse order.
inline constexpr const char* kMouseOnBytes = "\x1b[?1000h\x1b[?1006h";
inline constexpr const char* kMouseOffBytes = "\x1b[?1006l\x1b[?1000l";

// Taking the terminal over: the alternate screen, no automatic wrap (so the
// bottom-right cell never scrolls), the cursor's shape, the palette set to
// the text screen's colours when the program sets it, mouse reports when
// asked for, a cleared screen.
// `term` is forgotten, then knows the palette sent.
std::string TakeOverBytes(const RenderOptions& options, TermState& term);
std::string TakeOverBytes(const RenderOptions& options);
// Giving it back: no mouse reports, the palette as the user had it, the
// scrolling margins, colours, cursor and wrap as the terminal had them by
// default, the screen cleared in the default colours (a terminal that
// ignores the alternate screen would keep the last frame), the normal
// screen.
std::string RestoreBytes(const RenderOptions& options);

// RenderOptions::left and top that centre the screen in a terminal of
// cols x rows (0 when it is not larger).
int CentredLeft(int cols);
int CentredTop(int rows);

// The terminal outside the screen (at options.left, options.top) painted
// black: blanks written in black, since not every terminal clears in the
// colour in force.  Nothing when the terminal is the screen's size.  Hides
// the cursor; the colours and the cursor's place are unknown afterwards.
std::string RenderMargin(int cols, int rows, const RenderOptions& options);

// In place of the screen when the terminal is smaller than 80x25: the
// longest of a few short French lines that fits the width (at the least a
// cut "80x25"), on a terminal painted black, centred.
std::string TooSmallNotice(int cols, int rows);
// Where the notice starts (column and row, from 1): the middle row, centred.
struct NoticePlace {
  int col = 1, row = 1;
};
NoticePlace TooSmallPlace(int cols, int rows, const std::string& notice);
std::string RenderTooSmall(int cols, int rows, const RenderOptions& options);

// The last words of the program, as every back end that prints them after
// giving its screen back leaves them: row `row` up to its last column that
// shows something, trailing blanks on black (the bytes 32, 0 and 255, which
// all show as nothing) left out; 0 when the row is blank.
int LastWordsEnd(const ScreenModel& model, int row);

// Rows first_row..last_row of the model as lines printed at the cursor of
// the normal screen, in their colours, up to LastWordsEnd, each ended by a
// line end.
std::string RenderLines(const ScreenModel& model, int first_row, int last_row,
                        const RenderOptions& options);

}  // namespace velmora
