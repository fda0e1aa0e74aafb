#include "screen/text_match.h"

#include <algorithm>
#include <cstring>

#include "base/text_tools.h"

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
// How many of the word's bytes a line is looked at for before the match is
// looked for in earnest.
constexpr size_t kKeyBytes = 4;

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
  // The word's distinct bytes other than blanks (the commonest of all),
  // those with the fewest spellings first: most lines lack one of the first
  // few, and a look for a byte is one memchr a spelling.
  std::string distinct;
  for (char c : word_)
    if (c != ' ' && distinct.find(c) == std::string::npos) distinct += c;
  std::stable_sort(distinct.begin(), distinct.end(), [](char a, char b) {
    return Variants(static_cast<uint8_t>(a)) < Variants(static_cast<uint8_t>(b));
  });
  if (distinct.size() > kKeyBytes) distinct.resize(kKeyBytes);
  for (char key : distinct) {
    std::string spellings;
    for (int b = 0; b < 256; ++b)
      if (kFold.to[b] == static_cast<uint8_t>(key)) spellings += static_cast<char>(b);
    key_bytes_.push_back(spellings);
  }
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
  for (const std::string& spellings : key_bytes_) {
    bool there = false;
    for (char b : spellings) {
      if (std::memchr(bytes, static_cast<unsigned char>(b), size) != nullptr) {
        there = true;
        break;
      }
    }
    if (!there) return false;
  }
  return Find(line).has_value();
}

}  // namespace velmora
