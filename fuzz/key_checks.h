// What the targets fed with a terminal's bytes share: how their input is
// read, how they fail, and the check that the keys handed on are keys.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "screen/keys.h"

namespace velmora::fuzz {

// Bytes the terminal sent, the lengths of the reads they came in (the
// rest in one last read), and whether the wait for held bytes runs out
// between reads.
struct SplitBytes {
  std::vector<size_t> cuts;
  bool expire_between = false;
  std::string sent;
};

inline SplitBytes ReadSplitBytes(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  SplitBytes s;
  // Read lengths first (from the input's end), then the bytes.
  s.cuts.resize(in.ConsumeIntegralInRange<size_t>(0, 16));
  for (size_t& c : s.cuts) c = in.ConsumeIntegralInRange<size_t>(0, 64);
  s.expire_between = in.ConsumeBool();
  s.sent = in.ConsumeRemainingBytesAsString();
  return s;
}

[[noreturn]] inline void Die(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// An extended key is always 0 and a known scan code.
inline void CheckKeys(const char* target, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '\0') continue;
    if (i + 1 == keys.size()) Die(target, "an extended key without its scan code");
    if (static_cast<uint8_t>(keys[i + 1]) == scan::kPointer) {
      if (keys.size() - i < kPointerBytes) Die(target, "a pointer event cut short");
      const PointerEvent e = PointerInKeys(keys, i);
      if (e.kind > PointerEvent::Kind::kWheelDown || e.col < 1 || e.row < 1)
        Die(target, "a pointer event out of range");
      i += kPointerBytes - 1;
      continue;
    }
    if (!scan::IsKnown(static_cast<uint8_t>(keys[++i]))) Die(target, "an unknown scan code");
  }
}

}  // namespace velmora::fuzz
