// What the menus and the viewer work with while the reader runs: the
// console, its fades and the open magazine.  The run owns all three (with
// its exit handler and the state of its main loop, which no screen sees) and
// hands each screen this much.
#pragma once

#include <cstdint>
#include <functional>

#include "magazine/magazine.h"
#include "screen/console.h"
#include "screen/palette.h"

namespace velmora {

// Where the reader stands in the issue, as the run keeps it between runs.
// The screens note it in memory as they move (a few stores, nothing
// written); `keep`, when set, writes it out, and is called only when an
// article is opened or left.
struct ReaderPlace {
  int32_t division_top = 1, division = 1;  // the division menu's position
  int32_t article = 0;                     // the last article opened, 0 for none
  int32_t line = 1;                        // its highlighted line
  std::function<void()> keep;
  // Called after each key in the viewer, the line noted (may be empty).
  std::function<void()> moved;
};

struct Reading {
  Console& con;
  Fader& fader;
  Magazine& mag;
  ReaderPlace* place = nullptr;  // null: the place is not kept
};

// Makes the whole screen the window, clears it in the colours current and
// draws a screen of the magazine into it, each line from column 1 of its row
// with its colour codes.  It leaves the whole screen the window, the cursor
// after the last line and the colours that the screen's codes end with (a
// caller that wants its own back opens a ConsoleScope around it).
void ShowScreen(Reading& reading, ScreenSpan screen);

}  // namespace velmora
