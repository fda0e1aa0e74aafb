// The text of the magazine's source files: lines of UTF-8 that stand for
// lines of code page 437.
//
// Every character is the code page 437 glyph it looks like.  Control
// pictures (U+2400 to U+241F, "␀" to "␟") stand for the bytes 0 to 31, so
// that bytes which the screen acts on rather than shows (0, bell 7,
// backspace 8, line feed 10, carriage return 13) can be written visibly and
// survive a trip through a text editor.  These characters are not in code
// page 437 themselves, so the notation never changes the meaning of a source
// that did not use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::tool {

// The lines of a file: "\n" ends a line and a "\r" just before it is
// dropped; the line end of the last line does not add an empty line.  A
// UTF-8 byte-order mark at the start is dropped.
std::vector<std::string> SplitLines(std::string_view content);

// A fault of a source line, at its column (1-based, counted in characters).
struct SourceError {
  int column = 0;
  std::string message;
};

// UTF-8 source text to code page 437.  Every character that code page 437
// lacks is reported, each at its column, so that one build tells of all of
// them; malformed UTF-8 is reported where it starts and ends the line's
// conversion, since nothing after it can be trusted.  False when anything
// was reported.
bool SourceToCp437(std::string_view utf8, std::string& out, std::vector<SourceError>& errors);

// Code page 437 to source text: every byte as its glyph, except the bytes
// 0, 7, 8, 10 and 13, which are written as control pictures.
std::string Cp437ToSource(std::string_view bytes);

}  // namespace velmora::tool
