#include "platform/palette_control.h"

#include <cstdio>

#include "platform/renderer.h"

namespace velmora {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
// An answer longer than this is no answer of ours; it is dropped.
constexpr size_t kMaxAnswer = 128;

}  // namespace

PaletteReplies::Verdict PaletteReplies::Feed(std::string_view bytes, std::string& other) {
  for (char b : bytes) Byte(b, other);
  if (late_) other += GiveUp();
  return verdict_;
}

std::string PaletteReplies::GiveUp() {
  late_ = true;
  if (verdict_ == Verdict::kWaiting) verdict_ = Verdict::kNotSettable;
  std::string held;
  if (state_ != State::kGround) held += kEsc;
  if (state_ == State::kCsi) held += '[';
  if (state_ == State::kOsc || state_ == State::kOscEscape) held += ']';
  if (state_ != State::kGround && state_ != State::kEscape) held.append(seq_);
  if (state_ == State::kOscEscape) held += kEsc;
  state_ = State::kGround;
  seq_.clear();
  return held;
}

void PaletteReplies::Byte(char b, std::string& other) {
  if (da_seen_) {
    other += b;
    return;
  }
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
        state_ = State::kOsc;
        seq_.clear();
      } else if (b == '[') {
        state_ = State::kCsi;
        seq_.clear();
      } else {
        // A key: Escape and what follows it, for the key decoder.
        other += kEsc;
        state_ = State::kGround;
        Byte(b, other);
      }
      return;
    case State::kOsc:
    case State::kOscEscape:
      if (b == kBel || (state_ == State::kOscEscape && b == '\\')) {
        if (seq_.rfind("4;", 0) == 0) palette_seen_ = true;
        state_ = State::kGround;
      } else if (b == kEsc) {
        state_ = State::kOscEscape;
      } else if (state_ == State::kOscEscape) {
        // Escape inside a string ends it and begins something else.
        state_ = State::kEscape;
        Byte(b, other);
      } else if (seq_.size() < kMaxAnswer) {
        seq_ += b;
      }
      return;
    case State::kCsi:
      seq_ += b;
      if (b >= 0x40 && b <= 0x7E) {
        state_ = State::kGround;
        if (b == 'c' && seq_[0] == '?') {
          da_seen_ = true;
          if (!late_) verdict_ = palette_seen_ ? Verdict::kSettable : Verdict::kNotSettable;
        } else {
          other += "\x1b[";  // a key's sequence
          other += seq_;
        }
      } else if (static_cast<unsigned char>(b) < 0x20 || seq_.size() > kMaxAnswer) {
        // Not a sequence after all: hand it on as it came.
        state_ = State::kGround;
        other += "\x1b[";
        other += seq_;
      }
      return;
  }
}

int TerminalColorOfText(int c) {
  // VGA order has blue before red; the terminal's, red before blue.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[c & 7] + (c & 8);
}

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

std::string PaletteResetBytes(PaletteControl control) {
  switch (control) {
    case PaletteControl::kNone:
      return "";
    case PaletteControl::kOsc:
      // Only the entries the program set; the others are the user's.
      return "\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\";
    case PaletteControl::kLinuxConsole:
      return "\x1b]R";
  }
  return "";
}

}  // namespace velmora
