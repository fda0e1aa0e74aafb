/*
 * Fades the console's palette toward black or toward the saved palette, one unit a component a
 * frame, and presents it after each step. In instant mode, one assignment and one Present take the
 * place of the loop.
 */
#include "screen/palette.h"

namespace velmora {

void FadeOutStep(Palette& p) {
  for (RgbTriple& e : p) {
    if (e.red > 0) --e.red;
    if (e.green > 0) --e.green;
    if (e.blue > 0) --e.blue;
  }
}

// Only raises components: one already above its target is left there, so this step never darkens
// an entry.
void FadeInStep(Palette& p, const Palette& target) {
  for (size_t i = 0; i < p.size(); ++i) {
    RgbTriple& e = p[i];
    if (e.red < target[i].red) ++e.red;
    if (e.green < target[i].green) ++e.green;
    if (e.blue < target[i].blue) ++e.blue;
  }
}

// Each step begins with the next display frame; the frame shows the palette
// as the step left it.
void Fader::WaitRetrace() {
  con_.platform().clock.WaitFrame();
}

void Fader::FadeOut() {
  if (instant_) {
    for (RgbTriple& e : con_.model().palette) e = RgbTriple{};
    con_.Present();
    return;
  }
  // Intensities run from 0 to 63, so 64 steps bring any component all the way. For example, 63
  // reaches 0 after 63 steps, and the last step changes nothing.
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    FadeOutStep(con_.model().palette);
    con_.Present();
  }
}

void Fader::FadeIn() {
  if (instant_) {
    con_.model().palette = saved_;
    con_.Present();
    return;
  }
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    FadeInStep(con_.model().palette, saved_);
    con_.Present();
  }
}

}  // namespace velmora
