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

#include <map>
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
  char32_t character = 0;  // the character that code page 437 lacks, if that is the fault
  std::string code = "not-cp437";
};

// UTF-8 source text to code page 437.  Every character that code page 437
// lacks is reported, each at its column, so that one build tells of all of
// them; malformed UTF-8 is reported where it starts and ends the line's
// conversion, since nothing after it can be trusted.  False when anything
// was reported.
bool SourceToCp437(std::string_view utf8, std::string& out, std::vector<SourceError>& errors);

// What to write for a character that code page 437 lacks, or nullptr when
// there is no usual stand-in.  `typographic`: it is one of the usual
// typographic characters (quotes, apostrophes, dashes, the ellipsis, the
// ligatures, thin and narrow blanks) that --fix-typography replaces.
const char* StandIn(char32_t character, bool* typographic = nullptr);

// How often each character that code page 437 lacks occurs in a file.
std::map<char32_t, int> MissingCharacters(std::string_view utf8);

// The file with every typographic character replaced by its stand-in; the
// count of each replaced character in `replaced`.
std::string FixTypography(std::string_view utf8, std::map<char32_t, int>& replaced);

// Control characters written as they are (a tab, an escape, ...), which the
// screen shows as glyphs: one warning a kind, at the first, with the count
// of the others.  Control pictures ("␇") are the way to write them on
// purpose and are not reported.
std::vector<SourceError> ControlCharacters(std::string_view utf8);

// Code page 437 to source text: every byte as its glyph, except the bytes
// 0, 7, 8, 10 and 13, which are written as control pictures.
std::string Cp437ToSource(std::string_view bytes);

}  // namespace velmora::tool
