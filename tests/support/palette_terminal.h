// The palette of a terminal, as the tests' fake terminals keep it: reads
// what the program sends (palette sets, resets and questions, the device
// attributes' question), keeps the 16 entries, and makes the answers, each
// kind the way a real terminal of that kind does.  Header only: the tests
// and the benchmarks both use it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velmora::testing {

class PaletteTerminal {
 public:
  enum class Kind {
    kSettable,        // answers, sets take, every reset form works (xterm)
    kIgnoresSets,     // answers the palette query, ignores every set (konsole)
    kAttributesOnly,  // answers only the device attributes
    kNone,            // answers nothing
    kBareEscape,      // answers an ST-ended question with a bare ESC at the
                      // end, ignores resets (rxvt-unicode)
    kFirstOfList,     // of a list of entries to reset, resets only the first (st)
  };

  explicit PaletteTerminal(Kind kind) : kind_(kind) {
    for (int n = 0; n < 16; ++n) {
      configured[n] = 0x101010u * static_cast<uint32_t>(n) + 0x030201u;
    }
    current = configured;
  }

  // Takes bytes that the program wrote; returns the terminal's answers.
  std::string Take(std::string_view bytes) {
    pending_.append(bytes);
    std::string answers;
    size_t at = 0;
    for (;;) {
      const size_t esc = pending_.find('\x1b', at);
      if (esc == std::string::npos) {
        at = pending_.size();
        break;
      }
      if (esc + 2 >= pending_.size()) {
        at = esc;  // maybe the start of a sequence: kept for the next bytes
        break;
      }
      if (pending_[esc + 1] == '[' && pending_[esc + 2] == 'c') {
        ++attribute_questions;
        if (kind_ != Kind::kNone) answers += "\x1b[?62;22c";
        at = esc + 3;
        continue;
      }
      if (pending_[esc + 1] != ']') {
        at = esc + 1;
        continue;
      }
      const size_t bel = pending_.find('\a', esc + 2);
      const size_t st = pending_.find("\x1b\\", esc + 2);
      if (bel == std::string::npos && st == std::string::npos) {
        at = esc;
        break;
      }
      const bool by_bel = st == std::string::npos || (bel != std::string::npos && bel < st);
      const size_t end = by_bel ? bel : st;
      answers += Osc(pending_.substr(esc + 2, end - esc - 2), by_bel);
      at = end + (by_bel ? 1 : 2);
    }
    pending_.erase(0, at);
    return answers;
  }

  std::array<uint32_t, 16> configured{};  // the user's theme
  std::array<uint32_t, 16> current{};     // what the entries show now
  int sets = 0;                           // entries set by the program
  int attribute_questions = 0;

 private:
  static int Number(const std::string& s, size_t& i) {
    int n = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      n = n * 10 + (s[i++] - '0');
      any = true;
    }
    return any ? n : -1;
  }

  static bool Hex2(const std::string& s, size_t i, uint32_t& v) {
    if (i + 2 > s.size()) return false;
    v = static_cast<uint32_t>(std::stoul(s.substr(i, 2), nullptr, 16));
    return true;
  }

  std::string Osc(const std::string& body, bool by_bel) {
    size_t i = 0;
    const int command = Number(body, i);
    if (command == 104) {
      if (kind_ == Kind::kBareEscape || kind_ == Kind::kIgnoresSets) return "";
      if (i == body.size()) {
        current = configured;
        return "";
      }
      while (i < body.size() && body[i] == ';') {
        ++i;
        const int n = Number(body, i);
        if (n >= 0 && n < 16) current[n] = configured[n];
        if (kind_ == Kind::kFirstOfList) break;
      }
      return "";
    }
    if (command != 4 || i >= body.size() || body[i] != ';') return "";
    ++i;
    const int n = Number(body, i);
    if (n < 0 || n > 15 || i >= body.size() || body[i] != ';') return "";
    const std::string colour = body.substr(i + 1);
    if (colour == "?") {
      if (kind_ == Kind::kNone || kind_ == Kind::kAttributesOnly) return "";
      char buf[64];
      const uint32_t c = current[n];
      std::snprintf(buf, sizeof buf, "\x1b]4;%d;rgb:%04x/%04x/%04x", n, ((c >> 16) & 0xFF) * 257,
                    ((c >> 8) & 0xFF) * 257, (c & 0xFF) * 257);
      std::string answer = buf;
      answer += by_bel ? "\a" : kind_ == Kind::kBareEscape ? "\x1b" : "\x1b\\";
      return answer;
    }
    // "rgb:rr/gg/bb" (two digits a component) or "rgb:rrrr/gggg/bbbb".
    if (kind_ == Kind::kIgnoresSets || colour.rfind("rgb:", 0) != 0) return "";
    const size_t width = colour.size() == 12 ? 2 : colour.size() == 18 ? 4 : 0;
    uint32_t r = 0, g = 0, b = 0;
    if (width == 0 || !Hex2(colour, 4, r) || !Hex2(colour, 5 + width, g) ||
        !Hex2(colour, 6 + 2 * width, b)) {
      return "";
    }
    current[n] = (r << 16) | (g << 8) | b;
    ++sets;
    return "";
  }

  Kind kind_;
  std::string pending_;
};

}  // namespace velmora::testing
