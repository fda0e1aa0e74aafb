// The console's keyboard: the one table of key codes.  A key arrives as one
// byte; an extended key (arrows, Home, End, Page Up/Down, Insert, Delete,
// F1-F12) as the byte 0 followed by its scan code, as on the PC keyboard.
// Every back end's key source produces these codes and the menus, the
// viewer and the line editor consume them; none of them writes a number of
// its own.
#pragma once

#include <cstdint>

namespace velmora {

// Plain key bytes with a meaning of their own.
namespace key {
inline constexpr uint8_t kExtended = 0;  // a scan code follows
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kPrevious = '[';  // the viewer's previous and next article
inline constexpr uint8_t kNext = ']';
// The viewer's help, besides F1: a key every terminal passes (some keep F1
// for their own manual).
inline constexpr uint8_t kHelp = '?';
inline constexpr uint8_t kFind = '/';  // a word in the article, or across the issue
inline constexpr uint8_t kFindNext = 'n';
inline constexpr uint8_t kFindPrevious = 'N';
inline constexpr uint8_t kResume = '\'';  // the division menu: back to the place last read
}  // namespace key

// Scan codes of the extended keys.
namespace scan {
inline constexpr uint8_t kCtrl2 = 3;  // Ctrl-@ (the byte 0)
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1 to F10: 59 to 68
inline constexpr uint8_t kF2 = 60;
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
// No key: a pointer event stands here (screen/backend.h), which
// Console::Pointer() gives.  No keyboard sends it.
inline constexpr uint8_t kPointer = 255;

// True for the keys' scan codes above: the only ones a keyboard sends.
constexpr bool IsKnown(uint8_t code) {
  return code == kCtrl2 || code == kShiftTab || (code >= kF1 && code <= kF10) || code == kHome ||
         code == kUp || code == kPageUp || code == kLeft || code == kRight || code == kEnd ||
         code == kDown || code == kPageDown || code == kInsert || code == kDelete || code == kF11 ||
         code == kF12;
}
}  // namespace scan

}  // namespace velmora
