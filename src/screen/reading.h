// What the menus and the viewer work with while the reader runs: the
// console, its fades and the open magazine.  The run owns all three (with
// its exit handler and the state of its main loop, which no screen sees) and
// hands each screen this much.
#pragma once

#include "magazine/magazine.h"
#include "screen/console.h"
#include "screen/palette.h"

namespace velmora {

struct Reading {
  Console& con;
  Fader& fader;
  Magazine& mag;
};

// Clears the active window and draws a screen of the magazine into it, each
// line from column 1 of its row with its colour codes.  Every caller makes
// the whole screen the window first.
void ShowScreen(Reading& reading, ScreenSpan screen);

}  // namespace velmora
