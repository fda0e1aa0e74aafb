// Finding a word in a line as the screen shows it: colour codes removed (a
// word split by them still matches), upper and lower case alike, and code
// page 437's accented letters taken as their base letters ("ecran" finds
// the word with an e acute, in either case; "c" finds a c cedilla).  Pure:
// the viewer's search and the search across the issue both ask here, so
// they agree on what a match is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"

namespace velmora {

// The byte a code page 437 byte is compared as: a to z for A to Z, an
// accented letter as its base letter in lower case (the ligature and the
// letters without a base letter only lose their case).  Other bytes as they
// are.
uint8_t FoldCp437(uint8_t byte);

// A match in the shown characters of a line (StripCodes), counted from 0.
struct TextMatch {
  int start = 0;
  int length = 0;
  friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

class TextMatcher {
 public:
  // The word as typed: every byte is taken as itself, a backtick or a bar
  // included.
  explicit TextMatcher(const Text& word);

  bool empty() const { return word_.empty(); }
  const Text& word() const { return typed_; }

  // The first match in the shown text of `line` at or after shown position
  // `from`.
  std::optional<TextMatch> Find(const Text& line, int from = 0) const;
  // Whether the line holds a match at all.  A line that cannot hold one is
  // told apart without removing its codes, so a long scan costs little more
  // than reading.
  bool Matches(const Text& line) const;

 private:
  Text typed_;
  std::string word_;  // folded
  // For a few of the word's folded bytes, the bytes that fold to it: a line
  // that lacks every spelling of one of them holds no match.
  std::vector<std::string> key_bytes_;
};

}  // namespace velmora
