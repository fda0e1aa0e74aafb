// What tells one issue from another whatever its file is called or wherever
// it is (a copy moved, renamed, or taken out of an archive): a hash of its
// size in whole records, its label record and its second and last records,
// each record with all its 256 bytes.  The reader's kept places and the
// shelf's index both know an issue by it, so they must take it from here.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace velmora {

// `second` and `last` are records 1 and records - 1; either may be null
// when the file has no such record (a file of one record has neither).
inline uint64_t IssueFingerprint(int32_t records, const Text& label, const Text* second,
                                 const Text* last) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  const auto mix = [&h](const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  const int64_t size = static_cast<int64_t>(records) * Text::kRecordSize;
  mix(reinterpret_cast<const uint8_t*>(&size), sizeof size);
  mix(label.record(), Text::kRecordSize);
  if (records > 1) {
    if (second) mix(second->record(), Text::kRecordSize);
    if (last) mix(last->record(), Text::kRecordSize);
  }
  return h;
}

}  // namespace velmora
