/*
 * Checks ScreenModel's default text palette, the single-step FadeInStep and FadeOutStep, and
 * Fader. Fader runs whole fades through a Console on the headless back end, where frames, presents
 * and elapsed time can be counted.
 */
#include "screen/palette.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace velmora {
namespace {

TEST(Palette, DefaultTextColours) {
  const ScreenModel m;
  EXPECT_EQ(m.Rgb(0), (RgbTriple{0, 0, 0}));
  EXPECT_EQ(m.Rgb(1), (RgbTriple{0, 0, 42}));
  EXPECT_EQ(m.Rgb(6), (RgbTriple{42, 21, 0}));
  EXPECT_EQ(m.Rgb(7), (RgbTriple{42, 42, 42}));
  EXPECT_EQ(m.Rgb(8), (RgbTriple{21, 21, 21}));
  EXPECT_EQ(m.Rgb(14), (RgbTriple{63, 63, 21}));
  EXPECT_EQ(m.Rgb(15), (RgbTriple{63, 63, 63}));
}

// p[5] starts black and climbs one unit per step toward {63, 0, 10}, so after 10 steps red and
// blue are both 10. Fading out from {63, 0, 10}, 10 steps give {53, 0, 0}.
TEST(Palette, FadeStepsMoveEachComponentByOneTowardItsTarget) {
  Palette target{};
  target[5] = {63, 0, 10};
  target[6] = {1, 2, 3};
  Palette p{};
  p[6] = {9, 9, 9};  // above its target: stays
  for (int step = 1; step <= 63; ++step) {
    FadeInStep(p, target);
    if (step == 10) {
      EXPECT_EQ(p[5], (RgbTriple{10, 0, 10}));
    }
  }
  EXPECT_EQ(p[5], (RgbTriple{63, 0, 10}));
  EXPECT_EQ(p[6], (RgbTriple{9, 9, 9}));
  for (int step = 1; step <= 63; ++step) {
    FadeOutStep(p);
    if (step == 10) {
      EXPECT_EQ(p[5], (RgbTriple{53, 0, 0}));
    }
  }
  EXPECT_EQ(p[5], (RgbTriple{0, 0, 0}));
}

// Two fade-outs and one fade-in make 3 × 64 = 192 presents. Dividing the elapsed time by three
// gives one fade: 64 / 70 s ≈ 914285 µs.
TEST(Palette, FadesTake64FramesAndRestoreTheSavedPalette) {
  Headless h;
  Console con(h.platform());
  Fader fader(con);
  fader.SavePalette();
  fader.FadeOut();
  EXPECT_EQ(h.Frames(), 64);
  for (const RgbTriple& e : con.model().palette) EXPECT_EQ(e, RgbTriple{});
  fader.FadeOut();  // already black: still 64 frames, nothing changes
  EXPECT_EQ(h.Frames(), 128);
  fader.FadeIn();
  EXPECT_EQ(con.model().palette, DefaultPalette());
  EXPECT_EQ(h.Presents(), 192);
  // 64 frames at 70 a second.
  EXPECT_NEAR(h.ElapsedMicros() / 3, 914285, 100);
}

TEST(Palette, CursorHideAndShow) {
  Headless h;
  Console con(h.platform());
  Fader fader(con);
  fader.HideCursor();
  EXPECT_FALSE(con.model().cursor_visible);
  fader.ShowCursor();
  EXPECT_TRUE(con.model().cursor_visible);
}

}  // namespace
}  // namespace velmora
