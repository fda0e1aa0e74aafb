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
// Whether OSC 4 works is asked, not guessed, in two rounds, each ended by a
// question for the device attributes, which every terminal answers: a
// terminal that answers the round's other questions does so before it.
//  1. The 16 entries.  Every one must come back, in a form understood
//     ("rgb:" and 1 to 4 hexadecimal digits a component); the answers are
//     kept, to be written back at the end.
//  2. Entry kProbeEntry set to kProbeRgb, and asked again.  Only a terminal
//     whose answer is the value set fades through its palette: some answer
//     the question and ignore every set.  Elsewhere the entry is written
//     back at once.
// The Linux console answers no palette query and would print the question;
// it is known by TERM=linux on a virtual console instead, and never asked.
//
// Pure: the bytes to send and the reading of the answers; the terminal back
// end writes and reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_model.h"

namespace velmora {

enum class PaletteControl {
  kNone,          // the palette cannot be set: colours go in every cell
  kOsc,           // OSC 4 / OSC 104
  kLinuxConsole,  // ESC ] P / ESC ] R
};

// The 16 entries as the terminal answered them at the start, each as its
// colour in the terminal's own form ("rgb:RRRR/GGGG/BBBB"); empty when not known.
struct KeptPalette {
  std::array<std::string, 16> colour;
};

// The entry set and asked again in the second round, and the value set.
inline constexpr int kProbeEntry = 0;
inline constexpr uint32_t kProbeRgb = 0x123456;

// The first round: the 16 entries, then the device attributes.  The
// questions end with BEL, which every terminal that answers repeats at the
// end of its answer (rxvt-unicode ends an answer to an ST-ended question
// with a bare ESC).
std::string EntriesQuestion();
// The second round: kProbeEntry set to kProbeRgb, asked again, then the
// device attributes.
std::string ProbeQuestion();

// One palette answer: "OSC 4 ; entry ; colour".
struct ColorAnswer {
  int entry = -1;
  std::string colour;
};

// Takes the terminal's answers out of its input: strings (ESC ] ... ended by
// BEL, ST or a bare ESC) and private CSI sequences (ESC [ ? ... final), which
// no key sends.  Every other byte (keys) is handed on in order.  An answer
// unfinished at the end of a read is held until it ends or the caller's
// wait for it runs out (Expire), so an answer cut across two reads never
// turns into keys; so is an Escape, or ESC [, that may begin one.
class TerminalAnswers {
 public:
  // Appends to `other` the bytes that are no answer.
  void Feed(std::string_view bytes, std::string& other);
  // True while bytes are held: the caller waits kEscapeWaitMs after the
  // last byte, then calls Expire.
  bool Holding() const { return state_ != State::kGround; }
  // No more bytes came: an answer cut short is dropped; an Escape, or ESC [,
  // is returned, to go on as keys.
  std::string Expire();

  // The answers since the last ClearAnswers: palette entries in the order
  // they came, and how many device attributes' answers.
  const std::vector<ColorAnswer>& colors() const { return colors_; }
  int attributes() const { return attributes_; }
  void ClearAnswers();

 private:
  enum class State { kGround, kEscape, kCsiStart, kCsiPrivate, kString, kStringEscape };
  void Byte(char b, std::string& other);
  void EndString();

  State state_ = State::kGround;
  std::string seq_;
  bool too_long_ = false;
  std::vector<ColorAnswer> colors_;
  int attributes_ = 0;
};

// Reads the first round: true, with the 16 colours in `kept`, when
// every entry was answered once in a form understood; otherwise the
// terminal counts as one that does not answer.
bool ReadEntries(const std::vector<ColorAnswer>& answers, KeptPalette& kept);
// Reads the second round: the probe's entry answered with the value set.
bool ProbeTook(const std::vector<ColorAnswer>& answers);

// 0xRRGGBB of a colour written "rgb:R/G/B" (1 to 4 hexadecimal digits a
// component, scaled to 8 bits); false when the form is not that one.
bool ParseRgbColour(std::string_view colour, uint32_t& rgb);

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

// Gives the 16 entries back: with OSC, each entry reset on its own
// (OSC 104;n: a list is not understood everywhere), then each written back
// as it was kept, for terminals that ignore resets and for a palette that a
// program had changed before; on the Linux console, its configured palette.
std::string PaletteResetBytes(PaletteControl control, const KeptPalette& kept);
// One entry given back the same way.
std::string EntryResetBytes(int entry, const KeptPalette& kept);

}  // namespace velmora
