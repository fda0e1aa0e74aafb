// Turns the bytes that a terminal sends for keys into the console's key
// bytes: plain characters as their code page 437 byte, the extended keys
// (arrows, Home, End, Page Up/Down, Insert, Delete, F1-F12) as 0 followed by
// their scan code.  Pure: the caller reads the terminal and keeps the time.
//
// A sequence that is not known is swallowed whole, up to its final byte.
// An Escape byte on its own is only known to be the Escape key once no
// further byte has come for a short while; the caller waits kEscapeWaitMs
// after the last byte while Pending() is true, then calls Expire().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr int kEscapeWaitMs = 40;

// Scan codes of the extended keys.
namespace scan {
inline constexpr uint8_t kCtrl2 = 3;  // Ctrl-@ (the byte 0)
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1 to F10: 59 to 68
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
}  // namespace scan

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
  enum class State { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };
  void Byte(uint8_t b, std::string& out);
  void Ground(uint8_t b, std::string& out);
  void FinishCsi(uint8_t final_byte, std::string& out);
  void FinishSs3(uint8_t final_byte, std::string& out);

  State state_ = State::kGround;
  std::string seq_;           // parameter bytes of a CSI or SS3 sequence, or UTF-8 bytes
  bool seq_private_ = false;  // the sequence has bytes that no known key uses
};

}  // namespace velmora
