// Turns a browser's key event (its `key` value and the modifiers held) into
// the console's key bytes, the same bytes that the terminal's decoder makes
// for the same key: plain characters as their code page 437 byte, the
// extended keys as 0 followed by their scan code, Ctrl with a letter as its
// control byte (Ctrl-C is byte 3, which the back end takes as the break).
// Pure: the page hands the events in, the back end queues the bytes.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Bits of the modifiers argument, as the page sends them.
namespace web_mod {
inline constexpr unsigned kCtrl = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kShift = 4;
inline constexpr unsigned kMeta = 8;
}  // namespace web_mod

// The key bytes for one key event; empty for a key that the console has no
// byte for (a lone modifier, Alt with a character, a character outside code
// page 437, a key meant for the browser itself).
std::string WebKeyBytes(std::string_view key, unsigned modifiers);

}  // namespace velmora
