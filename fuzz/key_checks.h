// What the targets fed with a terminal's bytes share: how they fail, and
// the check that the keys handed on are keys.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen/keys.h"

namespace velmora::fuzz {

[[noreturn]] inline void Die(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// An extended key is always 0 and a known scan code.
inline void CheckKeys(const char* target, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '\0') continue;
    if (i + 1 == keys.size()) Die(target, "an extended key without its scan code");
    if (!scan::IsKnown(static_cast<uint8_t>(keys[++i]))) Die(target, "an unknown scan code");
  }
}

}  // namespace velmora::fuzz
