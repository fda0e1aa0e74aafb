#include "base/printable.h"

#include <optional>

#include "base/cp437.h"

namespace velmora {

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t cp = 0;
    const int decoded = DecodeUtf8(text, cp);
    // 0: a sequence cut short by the end of the text.
    const size_t n = decoded > 0 ? static_cast<size_t>(decoded) : text.size();
    const std::string_view one = text.substr(0, n);
    // DecodeUtf8 gives U+FFFD for a malformed sequence; only its own three
    // bytes are the character itself.
    const bool malformed = decoded <= 0 || (cp == 0xFFFD && one != "\xEF\xBF\xBD");
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    if (malformed || control) {
      out += '?';
    } else {
      out += one;
    }
    text.remove_prefix(n);
  }
  return out;
}

std::string PrintableCp437(std::string_view name) {
  const std::string masked = Printable(name);
  std::string_view rest = masked;
  std::string out;
  while (!rest.empty()) {
    char32_t cp = 0;
    const int n = DecodeUtf8(rest, cp);  // well-formed: Printable's result
    rest.remove_prefix(static_cast<size_t>(n));
    const std::optional<uint8_t> b = UnicodeToCp437(cp);
    out += b ? static_cast<char>(*b) : '?';
  }
  return out;
}

}  // namespace velmora
