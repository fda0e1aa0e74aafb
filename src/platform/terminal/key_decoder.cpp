#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/cp437.h"

namespace velmora {
namespace {

constexpr size_t kMaxSequence = 32;  // longer sequences are unknown ones

void Extended(std::string& out, uint8_t scan_code) {
  out += static_cast<char>(key::kExtended);
  out += static_cast<char>(scan_code);
}

// The key of a letter that ends a CSI or SS3 sequence.
std::optional<uint8_t> LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
    case 'a':  // with Shift on some terminals
      return scan::kUp;
    case 'B':
    case 'b':
      return scan::kDown;
    case 'C':
    case 'c':
      return scan::kRight;
    case 'D':
    case 'd':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
      return scan::kF1;
    case 'Q':
      return scan::kF1 + 1;
    case 'R':
      return scan::kF1 + 2;
    case 'S':
      return scan::kF1 + 3;
    default:
      return std::nullopt;
  }
}

// The key of "CSI n ~".
std::optional<uint8_t> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(scan::kF1 + (n - 11));  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(scan::kF1 + 5 + (n - 17));  // F6-F10
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return std::nullopt;
  }
}

// The numbers of a parameter string "1;5"; an empty field counts as 0.
std::vector<int> Params(const std::string& s) {
  std::vector<int> p(1, 0);
  for (char c : s) {
    if (c == ';') {
      p.push_back(0);
    } else if (p.back() < 10000) {
      p.back() = p.back() * 10 + (c - '0');
    }
  }
  return p;
}

// A mouse report's button byte, as xterm sends it: the button in the low
// two bits, 4, 8, 16 for Shift, Alt, Ctrl, 32 for motion, 64 for the wheel.
void Mouse(int button, int col, int row, bool release, std::string& out) {
  if (col < 1 || row < 1 || (button & (32 | 128))) return;
  PointerEvent::Kind kind;
  if (button & 64) {
    if ((button & 3) > 1) return;  // the wheel sideways
    kind = (button & 3) == 0 ? PointerEvent::Kind::kWheelUp : PointerEvent::Kind::kWheelDown;
  } else if (release || (button & 3) == 3) {
    // The older report says 3 for a release of whichever button.
    if ((button & 3) != 0 && (button & 3) != 3) return;
    kind = PointerEvent::Kind::kRelease;
  } else if ((button & 3) == 0) {
    kind = PointerEvent::Kind::kPress;
  } else {
    return;  // the middle or the right button
  }
  col = std::min(col, 0xFFFF);
  row = std::min(row, 0xFFFF);
  Extended(out, scan::kPointer);
  out += static_cast<char>(kind);
  out += static_cast<char>(col >> 8);
  out += static_cast<char>(col & 0xFF);
  out += static_cast<char>(row >> 8);
  out += static_cast<char>(row & 0xFF);
}

// The keypad's keys in application mode, "SS3 letter": Enter, = and the
// characters of j to y (* + , - . / and the digits).
std::optional<char> KeypadKey(uint8_t final_byte) {
  if (final_byte == 'M') return static_cast<char>(key::kEnter);
  if (final_byte == 'X') return '=';
  if (final_byte >= 'j' && final_byte <= 'y') return static_cast<char>('*' + (final_byte - 'j'));
  return std::nullopt;
}

}  // namespace

PointerEvent PointerInKeys(std::string_view keys, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(keys[at + i]); };
  PointerEvent e;
  e.kind = static_cast<PointerEvent::Kind>(byte(2));
  e.col = byte(3) << 8 | byte(4);
  e.row = byte(5) << 8 | byte(6);
  return e;
}

void KeyDecoder::Reset() {
  after_return_ = false;
  state_ = State::kGround;
  seq_.clear();
  seq_private_ = false;
}

void KeyDecoder::Feed(std::string_view in, std::string& out) {
  for (char c : in) Byte(static_cast<uint8_t>(c), out);
}

void KeyDecoder::Expire(std::string& out) {
  // Nothing held: nothing to give up (a line feed still follows a return).
  if (state_ == State::kGround) return;
  if (state_ == State::kEscape) out += static_cast<char>(key::kEscape);
  Reset();
}

void KeyDecoder::Ground(uint8_t b, std::string& out) {
  // A terminal that sends CR LF for Return gives one Enter; a line feed on
  // its own (Ctrl-J) is the byte 10, which no screen acts on.
  const bool after_return = after_return_;
  after_return_ = b == key::kEnter;
  if (b == 10 && after_return) return;
  if (b == key::kEscape) {
    state_ = State::kEscape;
  } else if (b == 0) {
    Extended(out, scan::kCtrl2);  // as the PC keyboard gives Ctrl-@
  } else if (b == 8 || b == 127) {
    out += static_cast<char>(key::kBackspace);
  } else if (b < 0x80) {
    out += static_cast<char>(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::kUtf8;
    seq_.assign(1, static_cast<char>(b));
  }
  // Other bytes above 127 cannot begin a UTF-8 character: dropped.
}

void KeyDecoder::Byte(uint8_t b, std::string& out) {
  switch (state_) {
    case State::kGround:
      Ground(b, out);
      return;

    case State::kEscape:
      if (b == '[') {
        state_ = State::kCsi;
        seq_.clear();
        seq_private_ = false;
      } else if (b == 'O') {
        state_ = State::kSs3;
        seq_.clear();
        seq_private_ = false;
      } else if (b >= 0x20 && b < 0x7F) {
        Reset();  // Alt with a character: no key of the console
      } else {
        // Escape, then a key of its own (another Escape, a control key).
        out += static_cast<char>(key::kEscape);
        Reset();
        Ground(b, out);
      }
      return;

    case State::kCsi:
      if (b == '[' && seq_.empty() && !seq_private_) {
        state_ = State::kCsiBracket;  // the Linux console's F1-F5
      } else if (b == '<' && seq_.empty() && !seq_private_) {
        state_ = State::kMouseSgr;
      } else if (b == 'M' && seq_.empty() && !seq_private_) {
        state_ = State::kMouseX10;  // three bytes follow, whatever they are
      } else if (b >= 0x30 && b <= 0x3F) {
        if (!(b <= '9' || b == ';')) seq_private_ = true;
        if (seq_.size() < kMaxSequence) {
          seq_ += static_cast<char>(b);
        } else {
          seq_private_ = true;
        }
      } else if (b >= 0x20 && b <= 0x2F) {
        seq_private_ = true;  // intermediate bytes: no key uses them
      } else if (b >= 0x40 && b <= 0x7E) {
        FinishCsi(b, out);
      } else {
        // Not part of a sequence: the broken one is dropped and the byte
        // counts on its own.
        Reset();
        Ground(b, out);
      }
      return;

    case State::kCsiBracket:
      if (b >= 'A' && b <= 'E') Extended(out, static_cast<uint8_t>(scan::kF1 + (b - 'A')));
      if (b >= 0x40 && b <= 0x7E) {
        Reset();
      } else {
        Reset();
        Ground(b, out);
      }
      return;

    case State::kSs3:
      if ((b >= '0' && b <= '9') || b == ';') {
        if (seq_.size() < kMaxSequence) seq_ += static_cast<char>(b);
      } else if (b >= 0x40 && b <= 0x7E) {
        FinishSs3(b, out);
      } else {
        Reset();
        Ground(b, out);
      }
      return;

    case State::kMouseSgr:
      if ((b >= '0' && b <= '9') || b == ';') {
        if (seq_.size() < kMaxSequence) {
          seq_ += static_cast<char>(b);
        } else {
          seq_private_ = true;
        }
      } else if (b >= 0x20 && b <= 0x3F) {
        seq_private_ = true;
      } else if (b >= 0x40 && b <= 0x7E) {
        FinishMouseSgr(b, out);
      } else {
        Reset();
        Ground(b, out);
      }
      return;

    case State::kMouseX10:
      seq_ += static_cast<char>(b);
      if (seq_.size() == 3) {
        const auto at = [this](int i) { return static_cast<uint8_t>(seq_[i]) - 32; };
        const int button = at(0), col = at(1), row = at(2);
        Reset();
        Mouse(button, col, row, false, out);
      }
      return;

    case State::kUtf8: {
      if ((b & 0xC0) != 0x80) {
        Reset();  // the character was cut short: dropped
        Ground(b, out);
        return;
      }
      seq_ += static_cast<char>(b);
      char32_t cp = 0;
      const int n = DecodeUtf8(seq_, cp);
      if (n == 0) return;  // more to come
      if (cp != 0xFFFD) {
        // Characters whose byte is a control code (the glyphs of 1-31 and
        // 127) are dropped too, so that a typed symbol never acts as a key
        // such as Ctrl-C or Enter.
        std::optional<uint8_t> byte = UnicodeToCp437(cp);
        if (byte && *byte >= 0x80) out += static_cast<char>(*byte);
      }
      Reset();
      return;
    }
  }
}

void KeyDecoder::FinishCsi(uint8_t final_byte, std::string& out) {
  const bool known_params = !seq_private_;
  const std::vector<int> p = Params(seq_);
  Reset();
  if (!known_params) return;
  std::optional<uint8_t> key;
  if (final_byte == '~' || final_byte == '^' || final_byte == '@') {
    // "CSI n ~", with an xterm modifier "CSI n ; m ~"; rxvt marks Ctrl with
    // ^ and Ctrl-Shift with @ in place of ~.
    key = TildeKey(p[0]);
  } else if (final_byte == 'Z') {
    key = scan::kShiftTab;
  } else {
    key = LetterKey(final_byte);
  }
  if (key) Extended(out, *key);
}

void KeyDecoder::FinishMouseSgr(uint8_t final_byte, std::string& out) {
  const bool known = !seq_private_ && (final_byte == 'M' || final_byte == 'm');
  const std::vector<int> p = Params(seq_);
  Reset();
  if (known && p.size() == 3) Mouse(p[0], p[1], p[2], final_byte == 'm', out);
}

void KeyDecoder::FinishSs3(uint8_t final_byte, std::string& out) {
  Reset();
  if (std::optional<char> ch = KeypadKey(final_byte)) {
    out += *ch;
    after_return_ = *ch == key::kEnter;
  } else if (std::optional<uint8_t> key = LetterKey(final_byte)) {
    Extended(out, *key);
  }
}

}  // namespace velmora
