#include "program_input.h"

#include <algorithm>

namespace velmora::fuzz {
namespace {
constexpr uint8_t kEscape = 0xFF;
}

ProgramInput SplitInput(const uint8_t* bytes, size_t size) {
  ProgramInput in;
  if (size < 2) {
    in.data.assign(reinterpret_cast<const char*>(bytes), size);
    return in;
  }
  const size_t want = bytes[0] | (static_cast<size_t>(bytes[1]) << 8);
  const size_t k = std::min(want, size - 2);
  in.script.assign(reinterpret_cast<const char*>(bytes + 2), std::min(k, kScriptLimit));
  in.data.assign(reinterpret_cast<const char*>(bytes + 2 + k), size - 2 - k);
  return in;
}

bool TempBefore(std::string_view script) {
  return script.substr(0, 2) == "\xFF\x03";
}

namespace {

// Calls `seen` with each escape's operation and its argument (0 when it
// has none), skipping what Feed skips, so that both read the script alike.
template <typename Seen>
void EachEscape(std::string_view script, Seen seen) {
  for (size_t i = 0; i + 1 < script.size(); ++i) {
    if (static_cast<uint8_t>(script[i]) != kEscape) continue;
    const uint8_t op = static_cast<uint8_t>(script[i + 1]);
    // An escape cut short by the end is a lone escape, as in Feed.
    if ((op == 0x02 || op == 0x04) && i + 2 < script.size()) {
      seen(op, static_cast<uint8_t>(script[i + 2]));
      i += 2;
    } else if (op == 0x05 && i + 4 < script.size()) {
      seen(op, uint8_t{0});
      i += 4;
    } else if (op == 0x00 || op == 0x01 || op == 0x03 || op == 0x06 || op == kEscape) {
      seen(op, uint8_t{0});
      ++i;
    }
  }
}

}  // namespace

uint8_t Placed(std::string_view script) {
  uint8_t bits = 0;
  EachEscape(script, [&bits](uint8_t op, uint8_t arg) {
    if (op == 0x04) bits |= arg;
  });
  return bits;
}

bool StepFades(std::string_view script) {
  bool fades = false;
  EachEscape(script, [&fades](uint8_t op, uint8_t) { fades = fades || op == 0x06; });
  return fades;
}

std::string JoinInput(std::string_view script, std::string_view data) {
  std::string out;
  out += static_cast<char>(script.size() & 0xFF);
  out += static_cast<char>((script.size() >> 8) & 0xFF);
  out += script;
  out += data;
  return out;
}

namespace {

// Whether the save field may be open: from F2 to the next Enter or Escape.
// A "/" typed there could lead a saved file out of the run's directory, so
// it is dropped there; anywhere else it is the search key.
class SaveField {
 public:
  bool Takes(uint8_t b) const { return open_ && !extended_ && b == '/'; }
  void Typed(uint8_t b) {
    if (extended_) {
      open_ = open_ || b == 60;  // F2
      extended_ = false;
    } else if (b == 0) {
      extended_ = true;
    } else if (b == 13 || b == 27) {
      open_ = false;
    }
  }

 private:
  bool open_ = false, extended_ = false;
};

}  // namespace

void Feed(Headless& h, std::string_view script) {
  SaveField save;
  for (size_t i = 0; i < script.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(script[i]);
    if (b == '\\' || save.Takes(b)) continue;
    if (b != kEscape || i + 1 == script.size()) {
      save.Typed(b);
      h.Key(b);
      continue;
    }
    const uint8_t op = static_cast<uint8_t>(script[i + 1]);
    if (op == 0x00) {
      h.Break();
      ++i;
    } else if (op == 0x01) {
      h.Terminate();
      ++i;
    } else if (op == 0x02 && i + 2 < script.size()) {
      h.Idle(static_cast<uint8_t>(script[i + 2]) * 250);
      i += 2;
    } else if (op == 0x03) {
      ++i;  // TEMP before the start: the harness's business
    } else if (op == 0x04 && i + 2 < script.size()) {
      i += 2;  // things placed before the start: the harness's too
    } else if (op == 0x05 && i + 4 < script.size()) {
      // A pointer event: its kind (taken modulo 4), column and row, which
      // may lie off the screen as a back end never sends them.
      const auto at = [&](size_t k) { return static_cast<uint8_t>(script[i + k]); };
      h.Pointer(static_cast<PointerEvent::Kind>(at(2) % 4), at(3), at(4));
      i += 4;
    } else if (op == 0x06) {
      ++i;  // fades step by step: the harness's too
    } else if (op == kEscape) {
      save.Typed(kEscape);
      h.Key(kEscape);
      ++i;
    } else {
      save.Typed(kEscape);
      h.Key(kEscape);  // a lone escape is the key itself
    }
  }
}

std::string ScriptKey(uint8_t byte) {
  return byte == kEscape ? std::string("\xFF\xFF") : std::string(1, static_cast<char>(byte));
}
std::string ScriptExtended(uint8_t scan) {
  return std::string(1, '\0') + ScriptKey(scan);
}
std::string ScriptBreak() {
  return std::string("\xFF\x00", 2);
}
std::string ScriptTerminate() {
  return std::string("\xFF\x01", 2);
}
std::string ScriptTempBefore() {
  return std::string("\xFF\x03", 2);
}
std::string ScriptPlace(uint8_t bits) {
  return std::string("\xFF\x04", 2) + static_cast<char>(bits);
}
std::string ScriptPointer(PointerEvent::Kind kind, uint8_t col, uint8_t row) {
  return std::string("\xFF\x05", 2) + static_cast<char>(kind) + static_cast<char>(col) +
         static_cast<char>(row);
}
std::string ScriptStepFades() {
  return std::string("\xFF\x06", 2);
}
std::string ScriptIdle(uint8_t quarters) {
  return std::string("\xFF\x02", 2) + static_cast<char>(quarters);
}

}  // namespace velmora::fuzz
