// "/" in the division menu and in an article list: a word searched for in
// every article of the issue, in file order, the results shown as a list
// like the article list (its window, colours and keys), one row for each
// matching line: the article's author and subject and the line's text
// around the match.  The first rows show while the search goes on; Escape
// stops it (Ctrl-C ends the program, as everywhere).  Enter opens the
// article at the line found, where "n" and "N" go on with the word; Escape
// from the viewer comes back to the results, and Escape from the results
// back to where the search began.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/text.h"
#include "reading/reading.h"
#include "screen/text_match.h"

namespace velmora {

// The most results kept; the list says when there were more.
inline constexpr int32_t kSearchLimit = 1000;
inline constexpr const char* kLimitNote = "`08[`0Fr\x82sultats limit\x82s aux 1000 premiers`08]";
inline constexpr const char* kNoResultNote = "`08[`0Fintrouvable`08]";

struct SearchHit {
  int32_t article = 0;
  int32_t line = 0;  // the article's line, from 1, as the viewer counts them
  TextMatch match;
  Text row;  // the list's row for it
};

// The search itself, an article at a time, so that the caller can draw
// and read keys between them.
class IssueSearch {
 public:
  IssueSearch(Magazine& mag, const Text& word);
  // Searches on through a few articles (about `records` records of them);
  // false once the search is over.
  bool Step(int32_t records = 4096);
  bool done() const { return next_ >= order_.size() || limited_; }
  // The limit was reached before the end of the issue.
  bool limited() const { return limited_; }
  const std::vector<SearchHit>& hits() const { return hits_; }
  const TextMatcher& word() const { return word_; }

 private:
  Magazine& mag_;
  TextMatcher word_;
  std::vector<int32_t> order_;  // the articles in file order
  size_t next_ = 0;
  std::vector<SearchHit> hits_;
  bool limited_ = false;
};

// The row of a result: the author in the article list's columns, the
// subject (plain) after it, then the line's text around the match.
Text FormatHit(const Text& author, const Text& subject, const Text& line, TextMatch match);

// Asks for the word on row 25 and, given one, runs the search and its list
// until Escape; the row and the list's window are given back as they were
// (`behind` draws again what stands behind the list after the viewer has
// drawn the main menu screen).
void SearchIssue(Reading& reading, const std::function<void()>& behind);

}  // namespace velmora
