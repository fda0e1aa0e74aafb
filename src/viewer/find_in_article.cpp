/*
 * Finds a typed word in the article's lines. AskAndFind reads a word on the status row, keeps it
 * in s.Find and searches forward, and FindAgain reuses that kept word in either direction. Find
 * searches from the highlighted line through FindLine, reading each line with ReadViewLine. On a
 * miss it beeps and shows a note; on a hit, ShowLine highlights the line, with a further note when
 * the search went round the end.
 */
#include "viewer/find_in_article.h"

#include <algorithm>

#include "screen/codes.h"
#include "viewer/page.h"
#include "viewer/status_bar.h"

namespace velmora {
namespace {

void Find(Reading& reading, ViewerState& s, FindDirection direction) {
  const std::optional<FoundLine> found =
      FindLine(*s.Find, s.pos.cur, LineCount(s), direction,
               [&s](int32_t line) { return ReadViewLine(s, line); });
  if (!found) {
    reading.con.PutText(std::string_view("\x07"));
    DrawNote(reading, s, Text(kNotFoundNote), kNoteMillis);
    return;
  }
  ShowLine(reading, s, found->line, found->match);
  if (found->wrapped) {
    DrawNote(
        reading, s,
        Text(direction == FindDirection::kForward ? kWrappedForwardNote : kWrappedBackwardNote),
        kNoteMillis);
  }
}

}  // namespace

std::optional<FoundLine> FindLine(const TextMatcher& word, int32_t from, int32_t n,
                                  FindDirection direction,
                                  const std::function<Text(int32_t)>& line_at) {
  if (word.empty() || n <= 0) return std::nullopt;
  const int32_t step = direction == FindDirection::kForward ? 1 : -1;
  // Clamping keeps an out-of-range start inside the article. For example, with n = 5, from = 5,
  // going forward: the first step gives 6, which wraps to 1 and sets wrapped, so the lines tried
  // are 1, 2, 3, 4, 5, and the start comes last.
  int32_t line = std::clamp(from, 1, n);
  bool wrapped = false;
  for (int32_t tried = 0; tried < n; ++tried) {
    line += step;
    if (line < 1 || line > n) {
      line = line < 1 ? n : 1;
      wrapped = true;
    }
    const Text text = line_at(line);
    if (word.Matches(text)) return FoundLine{line, *word.Find(text), wrapped};
  }
  return std::nullopt;
}

void ShowLine(Reading& reading, ViewerState& s, int32_t line, TextMatch match) {
  DrawAgain(reading, s, BringLine(s, line, match));
}

Text AskForWord(Reading& reading) {
  return AskOnStatusRow(reading, Text(kFindPrompt), Text(), Text(), kFindWordMax);
}

void AskAndFind(Reading& reading, ViewerState& s) {
  const Text word = AskForWord(reading);
  DrawStatusBar(reading, s);
  // Escape or an empty field leaves any earlier word in s.Find, so "n" and "N" still find it.
  if (word.empty()) return;
  s.Find.emplace(word);
  Find(reading, s, FindDirection::kForward);
}

void FindAgain(Reading& reading, ViewerState& s, FindDirection direction) {
  if (!s.Find) return;
  Find(reading, s, direction);
}

}  // namespace velmora
