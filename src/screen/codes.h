// The colour-code writer (the codes: base/text_tools.h).
#pragma once

#include <cstdint>

#include "base/text.h"
#include "base/text_tools.h"
#include "screen/console.h"

namespace velmora {

void SetColors(Console& con, int foreground, int background);

// The colour pairs that the program's own drawings use.
inline constexpr ColorPair kNormalColors{7, 0};        // light grey on black
inline constexpr ColorPair kHighlightColors{15, 1};    // a list's highlighted row: white on blue
inline constexpr ColorPair kStatusColors{7, 1};        // the status row: light grey on blue
inline constexpr ColorPair kStatusFieldColors{15, 1};  // its clock and progress fields
inline void SetColors(Console& con, ColorPair colors) {
  con.SetColors(colors);
}
void WriteCodes(Console& con, const Text& text);
void WriteLnCodes(Console& con, const Text& text);

// Blanks in front so that the text stands centred in a window `width` wide.
Text CenterText(const Text& text, int width);
// The same, in the console's active window.
Text CenterText(Console& con, const Text& text);

}  // namespace velmora
