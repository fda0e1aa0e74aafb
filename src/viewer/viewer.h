// The article viewer: the header, a page of the article and the status bar,
// with the keys that move through it, the help screen, saving the article
// as text, and the previous and next article of the magazine.  It works
// with the console, the fades and the magazine that it is handed (Reading)
// and with the state of its own view (ViewerState).
#pragma once

#include <cstdint>

#include "reading/reading.h"
#include "viewer/viewer_state.h"

namespace velmora {

// Where a view starts: line `line` highlighted and brought into view (0:
// the first page), with `match` marked on it; `find`, when given, is the
// word that "n" and "N" look for.
struct ViewStart {
  int32_t line = 0;
  TextMatch match;
  const TextMatcher* find = nullptr;
};

// Shows article `number` (1 to the article count) until the user leaves with
// Escape; returns after the main menu screen has been drawn again.  The
// first header is drawn over the colours current at the call; the window,
// the cursor and the colours are as they were when it returns.
void ViewArticle(Reading& reading, int32_t number, const ViewStart& start = {});

// The start of a view: finds the article's marker from the magazine's first
// record, keeps its author, subject and date, and copies its body and end
// record into the work file.  The page is set to its first line.
void OpenArticle(Reading& reading, ViewerState& s, int32_t number);

// Draws the whole screen: the header (over the colours current, as
// DrawArticleHeader), the status bar and the page.
void DrawViewer(Reading& reading, ViewerState& s);

// Milliseconds from a reading of the clock to the next change of minute.
int MillisToNextMinute(uint16_t second, uint16_t sec100);

}  // namespace velmora
