// Turns the bytes that a terminal sends for keys into the console's key
// bytes: plain characters as their code page 437 byte, the extended keys
// (arrows, Home, End, Page Up/Down, Insert, Delete, F1-F12) as 0 followed by
// their scan code, all from the console's one table (screen/keys.h); the
// keypad's keys in application mode as the characters they carry.  A line
// feed that follows a carriage return (a terminal sending CR LF for Return)
// is dropped; on its own it is the byte 10.  Pure:
// the caller reads the terminal and keeps the time.
//
// Mouse reports (SGR "CSI < b ; x ; y M/m", and the older "CSI M" and three
// bytes) become pointer events among the keys: 0, scan::kPointer, then
// kPointerBytes - 2 bytes that PointerInKeys() reads (the kind, and the
// terminal's column and row, each high byte first).  Only the main button
// and the wheel make events; other buttons and motion are swallowed.
//
// A sequence that is not known is swallowed whole, up to its final byte.
// An Escape byte on its own is only known to be the Escape key once no
// further byte has come for a short while; the caller waits kEscapeWaitMs
// after the last byte while Pending() is true, then calls Expire().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/backend.h"
#include "screen/keys.h"

namespace velmora {

inline constexpr int kEscapeWaitMs = 40;

// A pointer event in the decoder's output: its length, and the event that
// starts at `keys[at]` (0, scan::kPointer, ...) with the terminal's column
// and row (from 1).
inline constexpr size_t kPointerBytes = 7;
PointerEvent PointerInKeys(std::string_view keys, size_t at);

class KeyDecoder {
 public:
  // Decodes `in`, appending the key bytes that it completes to `out`.
  void Feed(std::string_view in, std::string& out);
  // True while the bytes fed so far end inside a sequence.
  bool Pending() const { return state_ != State::kGround; }
  // No more bytes came: a lone Escape is the Escape key, any other
  // unfinished sequence is dropped.
  void Expire(std::string& out);
  void Reset();

 private:
  enum class State { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8, kMouseSgr, kMouseX10 };
  void Byte(uint8_t b, std::string& out);
  void Ground(uint8_t b, std::string& out);
  void FinishCsi(uint8_t final_byte, std::string& out);
  void FinishSs3(uint8_t final_byte, std::string& out);
  void FinishMouseSgr(uint8_t final_byte, std::string& out);

  State state_ = State::kGround;
  std::string seq_;  // parameter bytes of a CSI or SS3 sequence, UTF-8 bytes, a mouse report's
  bool seq_private_ = false;   // the sequence has bytes that no known key uses
  bool after_return_ = false;  // the last key was a carriage return
};

}  // namespace velmora
