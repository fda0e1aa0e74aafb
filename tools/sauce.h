// The 128-byte record that art editors put at the end of an .ans file: who
// made the art, how wide and high it is drawn, whether the blink bit means
// a bright background ("iCE colours"), in which font.  Before the record
// stand an end-of-file byte (^Z), so that a plain type of the file stops
// there, and optionally a block of 64-byte comment lines.
//
// Pure functions on bytes: the layout is fixed, little-endian, with texts
// padded by blanks (the font name by zero bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tool {

inline constexpr size_t kSauceSize = 128;
inline constexpr size_t kSauceCommentSize = 64;

struct Sauce {
  // Code page 437 texts, trailing blanks and zero bytes cut.
  std::string title;                  // 35 bytes
  std::string author;                 // 20
  std::string group;                  // 20
  std::string date;                   // 8, "CCYYMMDD"
  uint32_t file_size = 0;             // the bytes of art before the ^Z
  uint8_t data_type = 1;              // 1: character art
  uint8_t file_type = 1;              // 1: text with escapes
  uint16_t width = 80;                // in columns (0: not said)
  uint16_t height = 0;                // in rows (0: not said)
  uint8_t flags = 0;                  // bit 0: no blinking, the blink bit brightens the background
  std::string font;                   // 22 bytes, e.g. "IBM VGA"
  std::vector<std::string> comments;  // 64 bytes each, trailing blanks cut

  bool ice() const { return (flags & 1) != 0; }
};

// A file split into its art and its record.
struct ArtFile {
  std::string_view art;  // the bytes to interpret: up to the file size the record
                         // gives (when it is plausible), else up to the
                         // comments or the record
  std::optional<Sauce> sauce;
};
ArtFile SplitArtFile(std::string_view file);

// ^Z, the comment block (when there are comments; at most 255 lines) and the
// record, to append to the art's bytes.
std::string SauceTrailer(const Sauce& sauce);

}  // namespace velmora::tool
