// Text helpers that know nothing of the screen: numbers as text, capitals,
// runs of a character, and the colour codes that lines carry.
//
// A colour code is a backtick followed by a background "0"-"7" and a
// foreground "0"-"9"/"A"-"F", or a bar followed by (up to) two characters
// read as a number: 0 (or no number) gives dark grey on black, 1-15 that
// foreground on black, anything else is no code.
#pragma once

#include <cstdint>
#include <string>

#include "base/text.h"

namespace velmora {

Text NumToText(int32_t n);
int32_t TextToNum(const Text& text);
// Letters a-z as capitals, every other byte as it is: the one rule by which
// the program compares division titles and file names.
inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperAscii(std::string s);
Text UpperText(const Text& text);
Text RepeatChar(uint8_t c, int n);

// The code at position i (0-based) of the text, if it starts a valid one.
struct ColorCode {
  int length = 0;  // characters taken, 0 when no code starts there
  int foreground = 0;
  int background = 0;
};
ColorCode CodeAt(const Text& text, int i);
// The characters that the colour-code writer would write, in order.
Text StripCodes(const Text& text);

}  // namespace velmora
