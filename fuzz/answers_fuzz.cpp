// The terminal's input as the terminal back end reads it: answers to its
// questions (palette entries, device attributes) taken out, the rest
// decoded into keys.  Any bytes, split at any points: the keys handed on
// and the answers taken out do not depend on how the bytes were split, nor
// on the wait for held bytes running out where none are held; an extended
// key is always 0 and a known scan code; nothing is held after the wait.
#include <string>
#include <vector>

#include "key_checks.h"
#include "platform/palette_control.h"
#include "platform/terminal/key_decoder.h"

namespace {

constexpr const char* kTarget = "answers_fuzz";

struct Input {
  velmora::TerminalAnswers answers;
  velmora::KeyDecoder decoder;
  std::string keys;

  void Feed(std::string_view bytes) {
    std::string other;
    answers.Feed(bytes, other);
    decoder.Feed(other, keys);
  }
  bool Pending() const { return answers.Holding() || decoder.Pending(); }
  // The wait after the last byte ran out, as the back end's Service does.
  void Expire() {
    decoder.Feed(answers.Expire(), keys);
    decoder.Expire(keys);
  }
  std::string Answers() const {
    std::string s = std::to_string(answers.attributes()) + ":";
    for (const velmora::ColorAnswer& c : answers.colors()) {
      s += std::to_string(c.entry) + "=" + c.colour + ";";
    }
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const velmora::fuzz::SplitBytes input = velmora::fuzz::ReadSplitBytes(bytes, size);
  const std::vector<size_t>& cuts = input.cuts;
  const bool expire_between = input.expire_between;
  const std::string& sent = input.sent;

  Input whole;
  whole.Feed(sent);
  const bool pending_whole = whole.Pending();
  whole.Expire();
  velmora::fuzz::CheckKeys(kTarget, whole.keys);

  Input split;
  size_t at = 0;
  bool expired_while_held = false;
  for (size_t c : cuts) {
    const size_t n = std::min(c, sent.size() - at);
    split.Feed(std::string_view(sent).substr(at, n));
    at += n;
    if (expire_between) {
      // The wait ran out between two reads: with bytes held the keys may
      // differ from the whole run's, but they must still be keys.
      expired_while_held |= split.Pending();
      split.Expire();
    }
  }
  split.Feed(std::string_view(sent).substr(at));
  if (!expired_while_held && split.Pending() != pending_whole)
    velmora::fuzz::Die(kTarget, "Pending depends on the split");
  split.Expire();
  velmora::fuzz::CheckKeys(kTarget, split.keys);
  if (split.Pending() || whole.Pending())
    velmora::fuzz::Die(kTarget, "still holding bytes after the wait");
  if (!expired_while_held) {
    if (split.keys != whole.keys)
      velmora::fuzz::Die(kTarget, "the keys depend on how the bytes were split");
    if (split.Answers() != whole.Answers())
      velmora::fuzz::Die(kTarget, "the answers depend on how the bytes were split");
  }
  return 0;
}
