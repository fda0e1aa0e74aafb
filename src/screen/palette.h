// Palette fades and the cursor.  A fade is 64 steps, one per display frame;
// each step moves every component of every palette entry by at most one
// unit toward black (FadeOut) or toward the palette saved at start-up
// (FadeIn).
#pragma once

#include "screen/console.h"
#include "screen/screen_model.h"

namespace velmora {

inline constexpr int kFadeSteps = 64;

class Fader {
 public:
  explicit Fader(Console& con) : con_(con) {}

  // Every fade an instant change (the reader's --no-fades).
  void SetInstant(bool instant) { instant_ = instant; }
  void SavePalette() { saved_ = con_.model().palette; }
  // The palette saved by another run on the same screen.
  void SetSaved(const Palette& saved) { saved_ = saved; }
  const Palette& SavedPalette() const { return saved_; }
  void FadeOut();
  void FadeIn();
  void HideCursor() { con_.model().cursor_visible = false; }
  void ShowCursor() { con_.model().cursor_visible = true; }

 private:
  void WaitRetrace();
  Console& con_;
  Palette saved_ = DefaultPalette();
  bool instant_ = false;
};

// One step of each fade, on a palette in place.
void FadeOutStep(Palette& p);
void FadeInStep(Palette& p, const Palette& target);

}  // namespace velmora
