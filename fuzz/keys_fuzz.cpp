// The terminal key decoder: any bytes, split at any points.  The keys that
// come out do not depend on how the bytes were split, an extended key is
// always 0 and a known scan code or a whole pointer event, and the decoder
// keeps no more than a sequence's worth of bytes whatever it is fed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace {

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "keys_fuzz: %s\n", what);
  std::abort();
}

void CheckKeys(const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '\0') continue;
    if (i + 1 == keys.size()) Die("an extended key without its scan code");
    if (static_cast<uint8_t>(keys[i + 1]) == velmora::scan::kPointer) {
      if (keys.size() - i < velmora::kPointerBytes) Die("a pointer event cut short");
      const velmora::PointerEvent e = velmora::PointerInKeys(keys, i);
      if (e.kind > velmora::PointerEvent::Kind::kWheelDown || e.col < 1 || e.row < 1)
        Die("a pointer event out of range");
      i += velmora::kPointerBytes - 1;
      continue;
    }
    if (!velmora::scan::IsKnown(static_cast<uint8_t>(keys[++i]))) Die("an unknown scan code");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  // Chunk lengths first, then the bytes the terminal sent.
  std::vector<size_t> cuts(in.ConsumeIntegralInRange<size_t>(0, 16));
  for (size_t& c : cuts) c = in.ConsumeIntegralInRange<size_t>(0, 64);
  const bool expire_between = in.ConsumeBool();
  const std::string sent = in.ConsumeRemainingBytesAsString();

  velmora::KeyDecoder whole;
  std::string keys_whole;
  whole.Feed(sent, keys_whole);
  const bool pending_whole = whole.Pending();
  whole.Expire(keys_whole);
  CheckKeys(keys_whole);

  velmora::KeyDecoder split;
  std::string keys_split;
  size_t at = 0;
  for (size_t c : cuts) {
    const size_t n = std::min(c, sent.size() - at);
    split.Feed(std::string_view(sent).substr(at, n), keys_split);
    at += n;
    // The Escape wait ran out between two reads: the keys may differ from
    // the whole run's, but they must still be keys.
    if (expire_between) split.Expire(keys_split);
  }
  split.Feed(std::string_view(sent).substr(at), keys_split);
  if (!expire_between && split.Pending() != pending_whole) Die("Pending() depends on the split");
  split.Expire(keys_split);
  CheckKeys(keys_split);
  if (!expire_between && keys_split != keys_whole)
    Die("the keys depend on how the bytes were split");
  if (split.Pending() || whole.Pending()) Die("still pending after Expire()");
  return 0;
}
