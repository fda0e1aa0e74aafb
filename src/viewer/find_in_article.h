// Finding a word in the article on view: "/" asks for it on the status row
// (the save field's editor and colours), "n" and "N" find it again forward
// and backward.  A search starts from the line after (or before) the
// highlighted one and wraps once past the end of the article; the line
// found becomes the highlighted line, brought into view with a few lines
// above it, its matched characters marked until the next key.  Nothing
// found: a beep and a note on the status bar, nothing moved.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/text.h"
#include "reading/reading.h"
#include "screen/text_match.h"
#include "viewer/viewer_state.h"

namespace velmora {

// The field: its prompt and its longest word.
inline constexpr const char* kFindPrompt = " `18[`17rechercher`18] ";
inline constexpr int kFindWordMax = 40;
// The notes on the status bar, and how long they stand.
inline constexpr const char* kNotFoundNote = " `1Fintrouvable";
inline constexpr const char* kWrappedForwardNote =
    " `1Frecherche reprise au d\x82"
    "but";
inline constexpr const char* kWrappedBackwardNote = " `1Frecherche reprise \x85 la fin";
inline constexpr int kNoteMillis = 2000;

enum class FindDirection { kForward, kBackward };

struct FoundLine {
  int32_t line = 0;
  TextMatch match;
  bool wrapped = false;  // found only after going round the end
  friend bool operator==(const FoundLine&, const FoundLine&) = default;
};

// The first line after `from` (before it, backward) among lines 1 to `n`
// that holds a match, going round the end once, so that `from` itself comes
// last.  `line_at` reads a line.
std::optional<FoundLine> FindLine(const TextMatcher& word, int32_t from, int32_t n,
                                  FindDirection direction,
                                  const std::function<Text(int32_t)>& line_at);

// The field on row 25, over whatever stands there: the word typed, empty
// after Escape.  The cursor shows while it is edited.
Text AskForWord(Reading& reading);

// "/": the field, then a search forward.  Escape or an empty field give the
// status bar back with nothing moved.
void AskAndFind(Reading& reading, ViewerState& s);
// "n", "N": the last word again; nothing before a word has been searched.
void FindAgain(Reading& reading, ViewerState& s, FindDirection direction);
// Line `line` highlighted and in view, `match` marked on it (length 0: no
// mark).  The page is drawn again.
void ShowLine(Reading& reading, ViewerState& s, int32_t line, TextMatch match);

}  // namespace velmora
