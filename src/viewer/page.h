// The page: 18 lines of the article in rows 7-24, one of them highlighted.
// A one-line move redraws two rows and lets the console scroll the rest; the
// other moves redraw the page.  Every line drawn is read from the work file.
//
// The drawing operations expect the page window to be active and light grey
// on black to be current, as the status bar's drawings leave them.
#pragma once

#include <cstdint>
#include <optional>

#include "base/text.h"
#include "shell/context.h"
#include "viewer/viewer_state.h"

namespace velmora {

// Where the page stands: its first line and the highlighted line.
struct PageSpot {
  int32_t top = 1;
  int32_t cur = 1;
  friend bool operator==(const PageSpot&, const PageSpot&) = default;
};

// The page moves on an article of n lines; nothing when the move is not
// possible from there (and then nothing is drawn either).
std::optional<PageSpot> PageDownSpot(PageSpot at, int32_t n);
std::optional<PageSpot> PageUpSpot(PageSpot at, int32_t n);
std::optional<PageSpot> TopSpot(PageSpot at, int32_t n);
std::optional<PageSpot> BottomSpot(PageSpot at, int32_t n);

// Line n (1 to the line count) from the work file, read into LineBuf.
Text ReadViewLine(Context& ctx, ViewerState& s, int32_t n);

void DrawPage(Context& ctx, ViewerState& s);
// Writes the highlighted line over its row in its plain form.
void DrawPlainLine(Context& ctx, ViewerState& s);

void LineDown(Context& ctx, ViewerState& s);
void LineUp(Context& ctx, ViewerState& s);
void PageDown(Context& ctx, ViewerState& s);
void PageUp(Context& ctx, ViewerState& s);
void GoTop(Context& ctx, ViewerState& s);
void GoBottom(Context& ctx, ViewerState& s);

}  // namespace velmora
