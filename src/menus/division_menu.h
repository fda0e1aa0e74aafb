// The division menu: four rows over the main menu screen.
#pragma once

#include "base/text.h"
#include "shell/context.h"

namespace velmora {

// Draws the menu, then reads keys until an item is picked.  Returns the
// stored text of the picked division; picking the quit item (the last one)
// ends the program.  The position lives in ctx.DivTop and ctx.DivSel, so the
// menu reopens where it was left.
Text DivisionMenu(Context& ctx);

// The menu's drawing steps, with the menu's window active.  Exposed so tests
// can see what each step touches.
//
// The whole window from DivTop and DivSel; the highlighted row keeps the
// item's colour codes.
void DrawDivisionMenu(Context& ctx);
// Takes the highlight off the highlighted row.
void DrawDivisionLine(Context& ctx);
// Move the highlight one item down or up, scrolling the window by one row
// when the item lies outside it; the new row shows plain white on blue.
void DivisionDown(Context& ctx);
void DivisionUp(Context& ctx);

}  // namespace velmora
