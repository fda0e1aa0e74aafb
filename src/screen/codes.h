// The colour-code writer and its text helpers.
//
// A colour code is a backtick followed by a background "0"-"7" and a
// foreground "0"-"9"/"A"-"F", or a bar followed by (up to) two characters
// read as a number: 0 (or no number) gives dark grey on black, 1-15 that
// foreground on black, anything else is no code.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "screen/console.h"

namespace velmora {

void SetColors(Console& con, int foreground, int background);

// The colour pairs that the program's own drawings use.
struct ColorPair {
  int foreground, background;
};
inline constexpr ColorPair kNormalColors{7, 0};        // light grey on black
inline constexpr ColorPair kHighlightColors{15, 1};    // a list's highlighted row: white on blue
inline constexpr ColorPair kStatusColors{7, 1};        // the status row: light grey on blue
inline constexpr ColorPair kStatusFieldColors{15, 1};  // its clock and progress fields
inline void SetColors(Console& con, ColorPair colors) {
  SetColors(con, colors.foreground, colors.background);
}
void WriteCodes(Console& con, const Text& text);
void WriteLnCodes(Console& con, const Text& text);

// The characters that WriteCodes would write, in order.
Text StripCodes(const Text& text);
// Blanks in front so that the text stands centred in a window `width` wide.
Text CenterText(const Text& text, int width);
// The same, in the console's active window.
Text CenterText(Console& con, const Text& text);
Text NumToText(int32_t n);
int32_t TextToNum(const Text& text);
Text UpperText(const Text& text);
Text RepeatChar(uint8_t c, int n);

// The code at position i (0-based) of the text, if it starts a valid one.
struct ColorCode {
  int length = 0;  // characters taken, 0 when no code starts there
  int foreground = 0;
  int background = 0;
};
ColorCode CodeAt(const Text& text, int i);

}  // namespace velmora
