/*
 * Writes colour-coded text to the console, turning each code into a colour change and each other
 * byte into one character, and centres text by its visible length.
 */
#include "screen/codes.h"

#include <algorithm>

namespace velmora {
void SetColors(Console& con, int foreground, int background) {
  con.SetForeground(foreground);
  con.SetBackground(background);
}

void WriteCodes(Console& con, const Text& text) {
  const int n = text.size();
  int i = 0;
  while (i < n) {
    const ColorCode code = CodeAt(text, i);
    if (code.length > 0) {
      SetColors(con, code.foreground, code.background);
      i += code.length;
    } else {
      con.PutText(std::string_view(text.data() + i, 1));
      ++i;
    }
  }
}

void WriteLnCodes(Console& con, const Text& text) {
  WriteCodes(con, text + "\r\n");
}

Text CenterText(const Text& text, int width) {
  // Codes take no columns: 10 visible characters in width 80 get 35 blanks; text at least as wide
  // as the window gets none.
  const int v = StripCodes(text).size();
  Text out;
  if (v < width) out = RepeatChar(' ', (width - v) / 2);
  out += text;
  return out;
}

Text CenterText(Console& con, const Text& text) {
  return CenterText(text, con.WindowRight() - con.WindowLeft() + 1);
}

}  // namespace velmora
