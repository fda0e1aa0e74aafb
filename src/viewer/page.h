// The page: 18 lines of the article in rows 7-24, one of them highlighted.
// A one-line move is the scrolling list's (screen/scroll_list.h): it redraws
// two rows and lets the console scroll the rest; the other moves redraw the
// page.  Every line drawn is read from the work file.
//
// Each drawing opens the page's window (rows 7-24) in light grey on black
// for itself and gives back the window and colours it found.
#pragma once

#include <cstdint>
#include <optional>

#include "base/text.h"
#include "reading/reading.h"
#include "viewer/viewer_state.h"

namespace velmora {

// The page moves on an article of n lines; nothing when the move is not
// possible from there (and then nothing is drawn either).
std::optional<ListPos> PageDownSpot(ListPos at, int32_t n);
std::optional<ListPos> PageUpSpot(ListPos at, int32_t n);
std::optional<ListPos> TopSpot(ListPos at, int32_t n);
std::optional<ListPos> BottomSpot(ListPos at, int32_t n);
// Line `line` highlighted: the page stays when the line stands in it below
// the first few rows; otherwise it moves so that a few lines stand above
// the line, where the article has them.
ListPos LineSpot(ListPos at, int32_t line, int32_t n);

// The page moved to `to`, when there is one: the page to draw again;
// nothing to draw when there is none.
Redraw JumpTo(ViewerState& s, std::optional<ListPos> to);
// Line `line` highlighted and brought into view (LineSpot), `match` marked
// on it (length 0: no mark): the page to draw again.
Redraw BringLine(ViewerState& s, int32_t line, TextMatch match);
// Whatever a key does, the mark of a match and a note go first: the line
// that showed the mark and the status bar under the note to draw again.
Redraw DropMarks(ViewerState& s);

// Line n (1 to the line count) from the work file.
Text ReadViewLine(ViewerState& s, int32_t n);

void DrawPage(Reading& reading, ViewerState& s);
// The highlighted line again (its mark gone or come), nothing else.
void RedrawCurrent(Reading& reading, ViewerState& s);
// What a step asks for: the page or its highlighted line, then the status
// bar.
void DrawAgain(Reading& reading, ViewerState& s, Redraw redraw);

void LineDown(Reading& reading, ViewerState& s);
void LineUp(Reading& reading, ViewerState& s);
void PageDown(Reading& reading, ViewerState& s);
void PageUp(Reading& reading, ViewerState& s);
void GoTop(Reading& reading, ViewerState& s);
void GoBottom(Reading& reading, ViewerState& s);
// The pointer on the page: a notch of the wheel is kWheelLines lines, as
// that many Downs or Ups; a press on a line highlights it.
inline constexpr int kWheelLines = 3;
void PointPage(Reading& reading, ViewerState& s, const PointerEvent& event);

}  // namespace velmora
