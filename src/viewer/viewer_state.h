// The state of one view of an article.  ViewArticle makes one per call and
// every viewer operation works on it; the article's body is not held here but
// in the work file, from which each line is read when it is drawn.
#pragma once

#include <cstdint>
#include <optional>

#include "base/text.h"
#include "magazine/layout.h"
#include "magazine/record_file.h"
#include "screen/scroll_list.h"
#include "screen/text_match.h"

namespace velmora {

// Where the viewer's failures are reported: subsystem 5.
inline constexpr uint16_t kViewerSubsystem = 5;

struct ViewerState {
  Text Author;
  Text Date;
  Text Subject;
  RecordFile WorkFile{kViewerSubsystem};  // TEMP/VIEWFILE.DAT: the body and its end record
  ListPos pos;                            // the page's first line and its highlighted line
  uint8_t Key = 0;                        // the key code last read
  bool Done = false;                      // set by Escape
  uint16_t Hour = 0, Minute = 0, Second = 0, Sec100 = 0;  // the last reading of the clock
  uint16_t LastMinute = 0;          // the minute that the clock on the screen shows
  std::optional<TextMatcher> Find;  // the word last searched for, for n and N
  int32_t MarkLine = 0;             // the line whose match is marked, 0 for none
  TextMatch Mark;                   // the marked characters of that line
  int64_t NoteUntil = -1;           // a note stands on the status bar until then (ms of the day)
};

// What a step on the state leaves to draw again, as the line editor's keys
// tell what to echo (editor/field.h): the step changes the state and draws
// nothing; its caller draws what it says.
struct Redraw {
  bool page = false;     // the whole page, from pos
  bool current = false;  // the highlighted line alone (its mark gone or come)
  bool status = false;   // the whole status bar
  friend bool operator==(const Redraw&, const Redraw&) = default;
};

// The article's number of lines: the work file's records less its end record.
// A work file without even the end record (a block cut short) counts as none.
inline int32_t LineCount(const ViewerState& s) {
  const int32_t records = s.WorkFile.Size();
  return records > 0 ? records - 1 : 0;
}

}  // namespace velmora
