#include "screen/text_match.h"

#include <algorithm>
#include <cstring>

#include "screen/codes.h"

namespace velmora {
namespace {

struct FoldTable {
  std::array<uint8_t, 256> to{};
  constexpr FoldTable() {
    for (int b = 0; b < 256; ++b) to[b] = static_cast<uint8_t>(b);
    for (int b = 'A'; b <= 'Z'; ++b) to[b] = static_cast<uint8_t>(b - 'A' + 'a');
    // The accented letters of code page 437, from 0x80 on.
    constexpr const char* kBase = "cueaaaaceeeiiiaae\x91\x91ooouuyou";
    for (int i = 0; kBase[i] != 0; ++i) to[0x80 + i] = static_cast<uint8_t>(kBase[i]);
    constexpr const char* kMore = "aiounn";  // 0xA0 to 0xA5
    for (int i = 0; kMore[i] != 0; ++i) to[0xA0 + i] = static_cast<uint8_t>(kMore[i]);
  }
};

constexpr FoldTable kFold;

// How many bytes fold to `folded`: the fewer, the fewer lines pass the
// first look.
int Variants(uint8_t folded) {
  int n = 0;
  for (int b = 0; b < 256; ++b) n += kFold.to[b] == folded;
  return n;
}

}  // namespace

uint8_t FoldCp437(uint8_t byte) {
  return kFold.to[byte];
}

TextMatcher::TextMatcher(const Text& word) : typed_(word) {
  for (int i = 0; i < word.size(); ++i) word_ += static_cast<char>(FoldCp437(word[i]));
  if (word_.empty()) return;
  // Among the word's bytes other than blanks (the commonest of all), the
  // one with the fewest spellings, the last of equals.
  uint8_t key = static_cast<uint8_t>(word_[0]);
  for (char c : word_) {
    const uint8_t f = static_cast<uint8_t>(c);
    if (key == ' ' || (f != ' ' && Variants(f) <= Variants(key))) key = f;
  }
  for (int b = 0; b < 256; ++b)
    if (kFold.to[b] == key) key_bytes_ += static_cast<char>(b);
}

std::optional<TextMatch> TextMatcher::Find(const Text& line, int from) const {
  if (word_.empty()) return std::nullopt;
  // The shown characters, folded, in one pass: a code starts only at a
  // backtick or a bar, so the rest is a table look-up.
  uint8_t shown[Text::kMax];
  int n = 0;
  for (int i = 0; i < line.size();) {
    const uint8_t c = line[i];
    if (c == '`' || c == '|') {
      const ColorCode code = CodeAt(line, i);
      if (code.length > 0) {
        i += code.length;
        continue;
      }
    }
    shown[n++] = FoldCp437(c);
    ++i;
  }
  const int m = static_cast<int>(word_.size());
  const uint8_t* at = shown + std::clamp(from, 0, n);
  const uint8_t* const end = shown + n;
  while (end - at >= m) {
    at = static_cast<const uint8_t*>(
        std::memchr(at, static_cast<uint8_t>(word_[0]), end - at - m + 1));
    if (at == nullptr) break;
    if (std::memcmp(at, word_.data(), m) == 0) return TextMatch{static_cast<int>(at - shown), m};
    ++at;
  }
  return std::nullopt;
}

bool TextMatcher::Matches(const Text& line) const {
  if (word_.empty()) return false;
  const void* bytes = line.data();
  const size_t size = static_cast<size_t>(line.size());
  bool maybe = false;
  for (char b : key_bytes_) {
    if (std::memchr(bytes, static_cast<unsigned char>(b), size) != nullptr) {
      maybe = true;
      break;
    }
  }
  return maybe && Find(line).has_value();
}

}  // namespace velmora
