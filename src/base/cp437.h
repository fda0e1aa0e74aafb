// Code page 437 <-> Unicode.  The program works in code page 437 bytes
// throughout; UTF-8 exists only at the edges (the terminal, the tool's
// sources, snapshots in tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The glyph of a byte, as the text screen shows it (bytes 1-31 and 127 as
// their symbols; byte 0 as U+0000, which displays show as a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// The byte whose glyph is `cp`, or nothing when code page 437 lacks it.
std::optional<uint8_t> UnicodeToCp437(char32_t cp);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Every byte as its glyph, in UTF-8.  With `nul_as_blank`, byte 0 is a blank.
std::string Cp437ToUtf8(std::string_view bytes, bool nul_as_blank = true);

// Decodes one UTF-8 sequence at the front of `in`.  Returns the number of
// bytes it takes (0 when `in` holds only the beginning of a sequence, so more
// bytes are needed), and the code point, or U+FFFD for a malformed sequence.
int DecodeUtf8(std::string_view in, char32_t& cp);

// Converts UTF-8 text to code page 437.  On a character that code page 437
// lacks, or malformed UTF-8, returns false and sets `bad_offset` to its byte
// offset in `in`.  Control characters below 32 pass through as bytes.
bool Utf8ToCp437(std::string_view in, std::string& out, size_t* bad_offset = nullptr);

}  // namespace velmora
