// The viewer's two fixed areas: the header (rows 1-6: a screen of the
// magazine with the subject and the author written over it) and the status
// bar (row 25: the clock, how far the reader has got, the issue label).
// Each drawing opens the window and colours it draws in and gives back
// those it found.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "reading/reading.h"
#include "screen/backend.h"
#include "viewer/viewer_state.h"

namespace velmora {

// Columns of the status bar's fields.
inline constexpr int kClockColumn = 33;
inline constexpr int kProgressColumn = 53;

// The help field, "aide [f1]": its first and last column.  A click there
// opens the help as F1 does.
struct FieldColumns {
  int first = 0, last = 0;
};
FieldColumns HelpFieldColumns();

// The first 20 characters of a header text, colour codes counted.
Text ClipText(const Text& text);
// "`17HH`10:`17MM": the time in light grey with a black colon, on blue.
Text ClockText(uint16_t hour, uint16_t minute);
// The three characters of the progress field for line `cur` of `n`.
Text ProgressText(int32_t cur, int32_t n);
// The longest start of the label that takes at most `cells` cells, codes kept.
Text LabelThatFits(const Text& label, int cells);
// Writes the label at the cursor: its colour codes act, each other byte
// shows as its glyph (a bell or a line end in a label moves nothing).
void WriteLabel(Console& con, const Text& label);
// The status bar's fixed text with the clock, up to the issue label.
Text StatusBarText(const Text& clock);

// The whole status row: the bar with the clock at hour:minute, as much of
// the label as the row holds and the progress field for line `cur` of `n`.
void WriteStatusRow(Console& con, const Text& label, uint16_t hour, uint16_t minute, int32_t cur,
                    int32_t n);

// Reads the time of day into the state's Hour, Minute, Second and Sec100.
void ReadTime(Reading& reading, ViewerState& s);

// The header screen over the whole screen, cleared first in the colours
// current (ShowScreen), with the author and the subject written over it.
void DrawArticleHeader(Reading& reading, ViewerState& s);
// The whole status bar with the current time and the progress field.  The
// minute drawn becomes LastMinute.
void DrawStatusBar(Reading& reading, ViewerState& s);
// The clock with the time last read (ReadTime).
void DrawClock(Reading& reading, ViewerState& s);
void DrawProgress(Reading& reading, ViewerState& s);

// A note over the whole status bar, standing `millis` from now (NoteUntil)
// before the bar comes back.
void DrawNote(Reading& reading, ViewerState& s, const Text& note, int millis);
// The time last read (ReadTime) in milliseconds from midnight.
int64_t DayMillis(const ViewerState& s);
// A field on the status row, over whatever stands there, edited with the
// line editor in white on blue, the cursor shown meanwhile: the text after
// Enter, empty after Escape.  The row is left as the field leaves it.
Text AskOnStatusRow(Reading& reading, const Text& prompt, const Text& options,
                    const Text& forbidden, int max);

}  // namespace velmora
