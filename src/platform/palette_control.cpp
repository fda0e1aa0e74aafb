/*
 * Builds the questions that ask a terminal for its 16 palette entries and test whether a set
 * takes, takes the answers out of the input, judges them, and writes the bytes that set and give
 * back the entries. TerminalAnswers is a byte state machine: Feed hands every byte that is not an
 * answer to `other`, stores OSC 4 answers and counts device-attribute answers. Expire settles
 * whatever is held once input stops. ReadEntries and ProbeTook then judge colors(), and
 * PaletteBytes and PaletteResetBytes write in the chosen form.
 */
#include "platform/palette_control.h"

#include <cstdio>

#include "platform/renderer.h"

namespace velmora {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
// An answer longer than this is no answer of ours; it is dropped.
constexpr size_t kMaxAnswer = 128;

// An OSC 4 set ended by ST (ESC \): entry 0 with "rgb:12/34/56" gives ESC ] 4;0;rgb:12/34/56 ESC
// \.
std::string SetEntryBytes(int entry, std::string_view colour) {
  std::string out = "\x1b]4;" + std::to_string(entry) + ";";
  out += colour;
  out += "\x1b\\";
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EntriesQuestion() {
  std::string out;
  // Sixteen queries, then ESC [ c, the device-attributes question, whose answer marks the end of
  // the round.
  for (int n = 0; n < 16; ++n) out += "\x1b]4;" + std::to_string(n) + ";?\a";
  return out + "\x1b[c";
}

std::string ProbeQuestion() {
  char colour[16];
  // kProbeRgb 0x123456 formats as "rgb:12/34/56": 12 characters, which fit the 16-byte buffer.
  std::snprintf(colour, sizeof colour, "rgb:%02x/%02x/%02x", (kProbeRgb >> 16) & 0xFF,
                (kProbeRgb >> 8) & 0xFF, kProbeRgb & 0xFF);
  return SetEntryBytes(kProbeEntry, colour) + "\x1b]4;" + std::to_string(kProbeEntry) + ";?\a" +
         "\x1b[c";
}

// ---- The answers in the terminal's input ----

void TerminalAnswers::Feed(std::string_view bytes, std::string& other) {
  // State and seq_ persist between calls, so an answer cut across two reads is joined.
  for (char b : bytes) Byte(b, other);
}

std::string TerminalAnswers::Expire() {
  std::string held;
  // A held Escape or ESC [ is returned so that the key decoder still sees it.
  if (state_ == State::kEscape) held = "\x1b";
  if (state_ == State::kCsiStart) held = "\x1b[";
  // A string ended by a bare ESC with nothing after it: that ESC was its end.
  if (state_ == State::kStringEscape) EndString();
  state_ = State::kGround;
  seq_.clear();
  return held;
}

void TerminalAnswers::ClearAnswers() {
  colors_.clear();
  attributes_ = 0;
}

void TerminalAnswers::EndString() {
  // Only "4;" answers that did not overflow count: "4;12;rgb:..." yields entry 12 with colour
  // "rgb:...". "4;;x", "4;7" or a number of four digits or more (the loop stops on a digit, not
  // ';') is dropped.
  if (!too_long_ && seq_.rfind("4;", 0) == 0) {
    ColorAnswer a;
    size_t i = 2;
    int entry = 0;
    while (i < seq_.size() && seq_[i] >= '0' && seq_[i] <= '9' && entry < 1000) {
      entry = entry * 10 + (seq_[i++] - '0');
    }
    if (i > 2 && i < seq_.size() && seq_[i] == ';') {
      a.entry = entry;
      a.colour = seq_.substr(i + 1);
      colors_.push_back(std::move(a));
    }
  }
  seq_.clear();
  // Cleared so the next string starts fresh.
  too_long_ = false;
}

void TerminalAnswers::Byte(char b, std::string& other) {
  switch (state_) {
    case State::kGround:
      if (b == kEsc) {
        state_ = State::kEscape;
      } else {
        other += b;
      }
      return;
    case State::kEscape:
      if (b == ']') {
        state_ = State::kString;
        seq_.clear();
        too_long_ = false;
      } else if (b == '[') {
        state_ = State::kCsiStart;
      } else {
        // A key: Escape and what follows it, for the key decoder.
        other += kEsc;
        state_ = State::kGround;
        // Re-fed from ground, so a second ESC begins a new sequence.
        Byte(b, other);
      }
      return;
    case State::kCsiStart:
      if (b == '?') {
        state_ = State::kCsiPrivate;
        seq_.clear();
      } else {
        other += "\x1b[";  // a key's sequence
        state_ = State::kGround;
        Byte(b, other);
      }
      return;
    case State::kCsiPrivate:
      // A final byte (0x40-0x7E) ends the sequence and 'c' counts as an attributes answer.
      // Parameter bytes past kMaxAnswer are dropped while the sequence goes on.
      if (b >= 0x40 && b <= 0x7E) {
        if (b == 'c') ++attributes_;
        // Other private answers are no keys either: dropped.
        state_ = State::kGround;
      } else if (b >= 0x20 && b <= 0x3F && seq_.size() < kMaxAnswer) {
        seq_ += b;
      } else if (!(b >= 0x20 && b <= 0x3F)) {
        // Not a sequence after all: hand it on as it came.
        other += "\x1b[?";
        other += seq_;
        state_ = State::kGround;
        Byte(b, other);
      }
      return;
    case State::kString:
      // Bytes past kMaxAnswer only set too_long_, which makes EndString discard the answer.
      if (b == kBel) {
        EndString();
        state_ = State::kGround;
      } else if (b == kEsc) {
        state_ = State::kStringEscape;
      } else if (seq_.size() < kMaxAnswer) {
        seq_ += b;
      } else {
        too_long_ = true;
      }
      return;
    case State::kStringEscape:
      // The string is ended whatever byte follows the ESC; only the next state depends on it.
      EndString();
      state_ = State::kGround;
      // ST; or a bare ESC that ended the string, then another ESC that
      // begins the next answer (rxvt-unicode); or ESC and a byte that begin
      // something else.
      if (b == kEsc) {
        state_ = State::kEscape;
      } else if (b != '\\') {
        // Any byte other than '\\' or ESC is handled as if it followed a fresh Escape.
        state_ = State::kEscape;
        Byte(b, other);
      }
      return;
  }
}

// Each component is scaled with rounding, (v*255 + max/2)/max: "rgb:ffff/8000/0" gives 255,
// (32768*255+32767)/65535 = 128 and 0, so 0xFF8000.
bool ParseRgbColour(std::string_view colour, uint32_t& rgb) {
  if (colour.rfind("rgb:", 0) != 0) return false;
  colour.remove_prefix(4);
  uint32_t value = 0;
  for (int part = 0; part < 3; ++part) {
    int digits = 0;
    uint32_t v = 0;
    while (!colour.empty() && HexDigit(colour.front()) >= 0) {
      if (++digits > 4) return false;
      v = v * 16 + static_cast<uint32_t>(HexDigit(colour.front()));
      colour.remove_prefix(1);
    }
    if (digits == 0) return false;
    const uint32_t max = (1u << (4 * digits)) - 1;
    value = (value << 8) | ((v * 255 + max / 2) / max);
    if (part < 2) {
      if (colour.empty() || colour.front() != '/') return false;
      colour.remove_prefix(1);
    }
  }
  if (!colour.empty()) return false;
  rgb = value;
  return true;
}

// All or nothing: an entry outside 0-15, a duplicate, an unparsable colour or a missing entry
// fails, and `kept` is left untouched. The terminal's own string is stored, not the parsed value.
bool ReadEntries(const std::vector<ColorAnswer>& answers, KeptPalette& kept) {
  KeptPalette read;
  for (const ColorAnswer& a : answers) {
    uint32_t rgb = 0;
    if (a.entry < 0 || a.entry > 15 || !read.colour[a.entry].empty() ||
        !ParseRgbColour(a.colour, rgb)) {
      return false;
    }
    read.colour[a.entry] = a.colour;
  }
  for (const std::string& s : read.colour) {
    if (s.empty()) return false;
  }
  kept = read;
  return true;
}

bool ProbeTook(const std::vector<ColorAnswer>& answers) {
  if (answers.size() != 1 || answers[0].entry != kProbeEntry) return false;
  uint32_t rgb = 0;
  if (!ParseRgbColour(answers[0].colour, rgb)) return false;
  // A terminal may keep fewer bits: one unit either way is the value set.
  for (int shift : {16, 8, 0}) {
    const int got = static_cast<int>((rgb >> shift) & 0xFF);
    const int want = static_cast<int>((kProbeRgb >> shift) & 0xFF);
    if (got < want - 1 || got > want + 1) return false;
  }
  return true;
}

// ---- Setting and giving back ----

int TerminalColorOfText(int c) {
  // VGA order has blue before red; the terminal's, red before blue.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The table swaps bits 0 and 2 and keeps the bright bit: 1 gives 4, and 12 gives 9.
  return kMap[c & 7] + (c & 8);
}

// kNone returns empty without touching `shown`. The first call, with shown.known false, sends all
// 16 entries, and later calls send only the changed ones. The Linux form is ESC ] P, one hex digit
// of entry and six of colour, with no terminator.
std::string PaletteBytes(ShownPalette& shown, const ScreenModel& model, PaletteControl control) {
  std::string out;
  if (control == PaletteControl::kNone) return out;
  for (int c = 0; c < 16; ++c) {
    const RgbTriple rgb = model.Rgb(c);
    const int r = To8Bit(rgb.red), g = To8Bit(rgb.green), b = To8Bit(rgb.blue);
    const uint32_t value = static_cast<uint32_t>((r << 16) | (g << 8) | b);
    const int entry = TerminalColorOfText(c);
    if (shown.known && shown.rgb[entry] == value) continue;
    shown.rgb[entry] = value;
    char buf[48];
    if (control == PaletteControl::kOsc) {
      std::snprintf(buf, sizeof buf, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", entry, r, g, b);
    } else {
      std::snprintf(buf, sizeof buf, "\x1b]P%x%02x%02x%02x", entry, r, g, b);
    }
    out += buf;
  }
  shown.known = true;
  return out;
}

std::string EntryResetBytes(int entry, const KeptPalette& kept) {
  // The reset comes first; when no colour was kept, the reset alone is sent.
  std::string out = "\x1b]104;" + std::to_string(entry) + "\x1b\\";
  if (!kept.colour[entry].empty()) out += SetEntryBytes(entry, kept.colour[entry]);
  return out;
}

std::string PaletteResetBytes(PaletteControl control, const KeptPalette& kept) {
  switch (control) {
    case PaletteControl::kNone:
      return "";
    case PaletteControl::kOsc: {
      // Only the entries the program set; the others are the user's.
      std::string out;
      for (int n = 0; n < 16; ++n) out += "\x1b]104;" + std::to_string(n) + "\x1b\\";
      // Only entries with a kept colour are written back after the resets.
      for (int n = 0; n < 16; ++n) {
        if (!kept.colour[n].empty()) out += SetEntryBytes(n, kept.colour[n]);
      }
      return out;
    }
    case PaletteControl::kLinuxConsole:
      // The console's configured palette comes back in one sequence, and kept colours are not
      // used.
      return "\x1b]R";
  }
  return "";
}

}  // namespace velmora
