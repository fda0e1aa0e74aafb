// Fades through the terminal's own palette.
//
// A terminal that lets a program set its 16 indexed colours can fade the way
// the text screen did: the cells are drawn once in the indexed colours, and
// each fade step changes only the 16 entries (a few hundred bytes) instead of
// redrawing every cell in new colours.  Two ways are known: OSC 4 to set an
// entry and OSC 104 to give an entry back as the user configured it (xterm
// and most terminals since, tmux per pane), and the Linux console's
// ESC ] P (set) and ESC ] R (back to the console's configured palette).
//
// Whether OSC 4 works is asked, not guessed: the program asks for entry 0
// and then for the device attributes.  A terminal that can answer the first
// does so before the second; one that cannot answers only the second.  The
// Linux console answers no palette query and would print the question; it
// is known by TERM=linux on a virtual console instead, and never asked.
//
// Pure: the bytes to send and the reading of the answers; the terminal back
// end writes and reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen_model.h"

namespace velmora {

enum class PaletteControl {
  kNone,          // the palette cannot be set: colours go in every cell
  kOsc,           // OSC 4 / OSC 104
  kLinuxConsole,  // ESC ] P / ESC ] R
};

// The question: entry 0 of the palette, then the primary device attributes.
inline constexpr std::string_view kPaletteQuery = "\x1b]4;0;?\x1b\\\x1b[c";

// Reads what the terminal sends after the question.  The answers are taken
// out; every other byte (keys typed meanwhile) is handed on in order.
class PaletteReplies {
 public:
  enum class Verdict { kWaiting, kSettable, kNotSettable };

  // Appends to `other` the bytes that are no answer.
  Verdict Feed(std::string_view bytes, std::string& other);
  Verdict verdict() const { return verdict_; }
  // True while the device attributes' answer has not come: bytes must still
  // go through Feed, or a late answer would arrive as keys.
  bool Waiting() const { return !da_seen_; }
  // The wait is over: without the answers so far, no palette.  From now on
  // an answer is taken out only when it comes whole within one Feed, so
  // that a lone Escape typed later is never held back; returns the bytes
  // held so far, which are keys.
  std::string GiveUp();

 private:
  enum class State { kGround, kEscape, kOsc, kOscEscape, kCsi };
  void Byte(char b, std::string& other);

  State state_ = State::kGround;
  std::string seq_;
  bool palette_seen_ = false;
  bool da_seen_ = false;
  bool late_ = false;
  Verdict verdict_ = Verdict::kWaiting;
};

// The 16 entries as the terminal is known to show them, 0xRRGGBB, in the
// terminal's order (red before blue).
struct ShownPalette {
  bool known = false;
  std::array<uint32_t, 16> rgb{};
};

// The terminal's entry through which text colour c (0-15, VGA order) is
// drawn: the colour number that the cell's SGR names.
int TerminalColorOfText(int c);

// The bytes that bring the terminal's 16 entries to the colours the model's
// text colours show in now (the same 8-bit values that 24-bit output sends),
// only the entries that differ from `shown`; updates `shown`.
std::string PaletteBytes(ShownPalette& shown, const ScreenModel& model, PaletteControl control);

// Gives the 16 entries back as the user configured them.
std::string PaletteResetBytes(PaletteControl control);

}  // namespace velmora
