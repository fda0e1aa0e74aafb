/*
 * Turns what the reader typed into terms and tells whether a shown line holds them all, and
 * streams an issue's article lines as records arrive. The constructor splits the typed text into
 * one-word terms and phrase terms and keeps its longest word as a quick filter, which Match uses
 * before folding the line.
 */
#include "shelf/shelf_query.h"

#include <algorithm>

#include "base/text_tools.h"
#include "magazine/markers.h"

namespace velmora {

std::vector<std::string> FoldedWords(const Text& shown, std::vector<int>* starts) {
  std::vector<std::string> words;
  ForEachFoldedWord(shown, [&](std::string_view w, int start) {
    if (starts) starts->push_back(start);
    words.emplace_back(w);
  });
  return words;
}

// Text between quotes alternates: the part before the first quote is plain, the next is a phrase,
// and so on, so `a "b c" d` gives the terms {a}, {b c}, {d}. An unclosed quote makes the rest a
// phrase, and empty quotes add no term.
ShelfQuery::ShelfQuery(const Text& typed) : typed_(typed) {
  std::string_view rest = typed.view();
  bool quoted = false;
  std::string longest;
  while (true) {
    const size_t q = rest.find('"');
    const Text part(rest.substr(0, q));
    std::vector<std::string> words = FoldedWords(part);
    for (const std::string& w : words)
      if (w.size() > longest.size()) longest = w;
    if (quoted) {
      if (!words.empty()) terms_.push_back(std::move(words));
    } else {
      for (std::string& w : words) terms_.push_back({std::move(w)});
    }
    if (q == std::string_view::npos) break;
    rest.remove_prefix(q + 1);
    quoted = !quoted;
  }
  // Every word of every term must occur in a match, so a line without the longest one is rejected
  // before it is folded.
  if (!longest.empty()) quick_.emplace(Text(longest));
}

std::optional<LineMatch> ShelfQuery::Match(const Text& line) const {
  if (terms_.empty() || (quick_ && !quick_->Matches(line))) return std::nullopt;
  const Text shown = StripCodes(line);
  std::vector<int> starts;
  const std::vector<std::string> words = FoldedWords(shown, &starts);
  LineMatch m;
  bool first = true;
  for (const std::vector<std::string>& term : terms_) {
    int found = 0;
    // A term is found at each start where its words follow in a row. Every occurrence adds to the
    // score, but only the first term's first occurrence sets the span, from its first word's start
    // to its last word's end.
    for (size_t i = 0; i + term.size() <= words.size(); ++i) {
      if (!std::equal(term.begin(), term.end(), words.begin() + static_cast<ptrdiff_t>(i)))
        continue;
      if (first && found == 0) {
        const size_t last = i + term.size() - 1;
        m.first.start = starts[i];
        m.first.length = starts[last] + static_cast<int>(words[last].size()) - starts[i];
      }
      ++found;
    }
    if (found == 0) return std::nullopt;
    m.score += found;
    first = false;
  }
  return m;
}

std::string ShelfQuery::FullTextQuery() const {
  std::vector<std::string> words;
  for (const std::vector<std::string>& term : terms_)
    words.insert(words.end(), term.begin(), term.end());
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::string q;
  for (const std::string& w : words) q += (q.empty() ? "\"" : " \"") + w + '"';
  return q;
}

// A header in slot 2 sets that article's subject. Line numbers go on across records per article,
// and the end marker that closes blocks is never passed on as a line.
void ArticleLines::Record(const Text& record) {
  const IssueScan::Step& step = scan_.Feed(record);
  for (int i = 0; i < step.head_count; ++i) {
    if (step.heads[static_cast<size_t>(i)].slot == 2)
      articles_[step.heads[static_cast<size_t>(i)].number].subject = record;
  }
  if (step.body_of == 0 || (step.ends_blocks && record == EndMarker())) return;
  Article& a = articles_[step.body_of];
  line_(step.body_of, ++a.lines, a.subject, record);
}

}  // namespace velmora
