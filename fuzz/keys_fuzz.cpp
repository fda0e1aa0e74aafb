// The terminal key decoder: any bytes, split at any points.  The keys that
// come out do not depend on how the bytes were split, an extended key is
// always 0 and a known scan code or a whole pointer event, and the decoder
// keeps no more than a sequence's worth of bytes whatever it is fed.
#include <string>
#include <vector>

#include "key_checks.h"
#include "platform/terminal/key_decoder.h"

namespace {

constexpr const char* kTarget = "keys_fuzz";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const velmora::fuzz::SplitBytes input = velmora::fuzz::ReadSplitBytes(bytes, size);
  const std::vector<size_t>& cuts = input.cuts;
  const bool expire_between = input.expire_between;
  const std::string& sent = input.sent;

  velmora::KeyDecoder whole;
  std::string keys_whole;
  whole.Feed(sent, keys_whole);
  const bool pending_whole = whole.Pending();
  whole.Expire(keys_whole);
  velmora::fuzz::CheckKeys(kTarget, keys_whole);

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
  if (!expire_between && split.Pending() != pending_whole)
    velmora::fuzz::Die(kTarget, "Pending() depends on the split");
  split.Expire(keys_split);
  velmora::fuzz::CheckKeys(kTarget, keys_split);
  if (!expire_between && keys_split != keys_whole)
    velmora::fuzz::Die(kTarget, "the keys depend on how the bytes were split");
  if (split.Pending() || whole.Pending())
    velmora::fuzz::Die(kTarget, "still pending after Expire()");
  return 0;
}
