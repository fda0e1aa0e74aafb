// What a search across the shelf looks for, and the lines it finds, from an
// issue's bytes.  Pure: the scan of the issues and the index agree on what
// a match is because both ask here.
//
// A query is words and "phrases in quotes": a line matches when it holds
// every one of them, each word as a whole word, each phrase as its words in
// a row.  Lines are taken as the screen shows them (colour codes removed),
// case and accents folded as in an issue's own search (FoldCp437).  A word
// is a run of letters and digits; anything else parts words.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "magazine/issue_scan.h"
#include "screen/text_match.h"

namespace velmora {

// The folded words of a line as shown (`starts`, when given, gets where
// each begins in the shown text).
std::vector<std::string> FoldedWords(const Text& shown, std::vector<int>* starts = nullptr);
// Whether a byte, once folded, belongs to a word: letters and digits (the
// ASCII ones, and code page 437's letters that have no base letter: the
// ligatures, the sharp s).
inline bool IsWordByte(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
         (b >= 0x80 && b <= 0x9A) || (b >= 0xA0 && b <= 0xA5) || b == 0xE1;
}

// The same words one by one, each(word, where it begins).
template <typename Each>
void ForEachFoldedWord(const Text& shown, Each&& each) {
  char word[Text::kMax];
  int length = 0, start = 0;
  for (int i = 0; i <= shown.size(); ++i) {
    const uint8_t b = i < shown.size() ? FoldCp437(shown[i]) : ' ';
    if (IsWordByte(b)) {
      if (length == 0) start = i;
      word[length++] = static_cast<char>(b);
    } else if (length > 0) {
      each(std::string_view(word, static_cast<size_t>(length)), start);
      length = 0;
    }
  }
}

struct LineMatch {
  TextMatch first;    // the first term's first occurrence, in the shown text
  int32_t score = 0;  // how often the terms occur in the line
};

class ShelfQuery {
 public:
  explicit ShelfQuery(const Text& typed);
  bool empty() const { return terms_.empty(); }
  const Text& typed() const { return typed_; }

  std::optional<LineMatch> Match(const Text& line) const;
  // A wider question for the index's full-text engine, which knows which
  // articles hold a word but not where: every folded word of every term,
  // once, each quoted (a word with a sign the engine reads is one word).
  // What it finds is matched again.
  std::string FullTextQuery() const;

 private:
  Text typed_;
  std::vector<std::vector<std::string>> terms_;
  std::optional<TextMatcher> quick_;  // a line without its longest word holds no match
};

// The article lines of an issue as its records stream by, as the issue
// scan gives them to the page that shows them: `line` is shown every body
// line, numbered from 1 as the viewer counts them, with the article's
// subject.  Only articles within the final count are searched: the caller
// drops lines of articles past Count() once the issue is read.
class ArticleLines {
 public:
  using LineFn =
      std::function<void(int32_t article, int32_t line, const Text& subject, const Text& text)>;
  explicit ArticleLines(LineFn line) : line_(std::move(line)) {}
  void Record(const Text& record);
  int32_t Count() const { return scan_.Count(); }

 private:
  struct Article {
    int32_t lines = 0;
    Text subject;
  };
  LineFn line_;
  IssueScan scan_;
  std::map<int32_t, Article> articles_;
};

}  // namespace velmora
