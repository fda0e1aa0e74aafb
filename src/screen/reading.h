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

}  // namespace velmora
