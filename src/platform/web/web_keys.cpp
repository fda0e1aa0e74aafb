#include "platform/web/web_keys.h"

#include <array>
#include <optional>

#include "base/cp437.h"
#include "screen/keys.h"

namespace velmora {
namespace {

struct NamedKey {
  std::string_view name;
  uint8_t scan;
};

// The extended keys by their names in key events.
constexpr std::array<NamedKey, 22> kExtended = {{
    {"ArrowUp", scan::kUp},     {"ArrowDown", scan::kDown},
    {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight},
    {"Home", scan::kHome},      {"End", scan::kEnd},
    {"PageUp", scan::kPageUp},  {"PageDown", scan::kPageDown},
    {"Insert", scan::kInsert},  {"Delete", scan::kDelete},
    {"F1", scan::kF1},          {"F2", scan::kF1 + 1},
    {"F3", scan::kF1 + 2},      {"F4", scan::kF1 + 3},
    {"F5", scan::kF1 + 4},      {"F6", scan::kF1 + 5},
    {"F7", scan::kF1 + 6},      {"F8", scan::kF1 + 7},
    {"F9", scan::kF1 + 8},      {"F10", scan::kF1 + 9},
    {"F11", scan::kF11},        {"F12", scan::kF12},
}};

std::string ExtendedKey(uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

// The one character of `key`, when it is exactly one.
std::optional<char32_t> SingleCharacter(std::string_view key) {
  char32_t cp = 0;
  const int n = DecodeUtf8(key, cp);
  if (n <= 0 || static_cast<size_t>(n) != key.size() || cp == 0xFFFD) return std::nullopt;
  return cp;
}

}  // namespace

std::string WebKeyBytes(std::string_view key, unsigned modifiers) {
  const bool ctrl = modifiers & web_mod::kCtrl;
  const bool alt = modifiers & web_mod::kAlt;
  const bool shift = modifiers & web_mod::kShift;
  if (modifiers & web_mod::kMeta) return {};  // the system's and the browser's own keys

  for (const NamedKey& k : kExtended)
    if (key == k.name) return ExtendedKey(k.scan);
  if (key == "Enter") return "\r";
  if (key == "Escape") return "\x1b";
  if (key == "Backspace") return "\b";
  if (key == "Tab") return shift ? ExtendedKey(scan::kShiftTab) : "\t";

  const std::optional<char32_t> cp = SingleCharacter(key);
  if (!cp) return {};  // Shift, Control, Dead, Unidentified...
  // Ctrl and Alt together with a character is AltGr on many keyboards: the
  // character typed.
  if (ctrl && !alt) {
    const char32_t c = *cp;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return std::string(1, static_cast<char>(c & 0x1F));  // Ctrl-J is 10, as on a terminal
    }
    if (c == ' ' || c == '@' || c == '2') return ExtendedKey(scan::kCtrl2);
    if (c == '[') return "\x1b";
    return {};
  }
  if (alt && !ctrl) return {};  // the decoder drops Alt with a character too
  if (*cp >= 0x20 && *cp < 0x7F) return std::string(1, static_cast<char>(*cp));
  // Characters whose byte is a control code are dropped, as the decoder
  // drops them, so that a typed symbol never acts as a key.
  const std::optional<uint8_t> byte = UnicodeToCp437(*cp);
  if (byte && *byte >= 0x80) return std::string(1, static_cast<char>(*byte));
  return {};
}

}  // namespace velmora
