// Placeholder until the viewer is built: shows the main menu screen again, as
// the viewer does on its way out.  The list has already faded the screen out.
#include "viewer/viewer.h"

#include "screen/codes.h"

namespace velmora {

void ViewArticle(Context& ctx, int32_t) {
  SetColors(ctx.con, 7, 0);
  ctx.con.SetWindow(1, 1, kScreenCols, kScreenRows);
  ctx.con.ClearWindow();
  ctx.mag.ShowScreen(ctx.con, kMainMenuSkip, kMainMenuLines);
  ctx.fader.FadeIn();
}

}  // namespace velmora
