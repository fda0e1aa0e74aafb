#include "platform/color_depth.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ColorDepth, ParsesInfocmpOutput) {
  // One capability a line, numbers in hex, commas inside strings.
  const TerminfoFacts one = ParseInfocmp(
      "#\tReconstructed via infocmp from file: /lib/terminfo/t/tmux-256color\n"
      "tmux-256color|tmux with 256 colors,\n"
      "\tam,\n\tcolors#0x100,\n\tacsc=++\\,\\,--,\n\tbel=^G,\n");
  EXPECT_TRUE(one.found);
  EXPECT_EQ(one.colors, 256);
  EXPECT_FALSE(one.rgb);

  // Several on a line; the flags that mean 24-bit colour.
  const TerminfoFacts tc = ParseInfocmp("xterm-kitty|KovIdTTY,\n\tam, Tc, ccc,\n\tcolors#256,\n");
  EXPECT_TRUE(tc.rgb);
  const TerminfoFacts rgb =
      ParseInfocmp("xterm-direct|direct colours,\n\tRGB, colors#0x1000000, pairs#0x10000,\n");
  EXPECT_TRUE(rgb.rgb);
  EXPECT_EQ(rgb.colors, 1 << 24);
  const TerminfoFacts rgb_number = ParseInfocmp("t|x,\n\tRGB#8, colors#8,\n");
  EXPECT_TRUE(rgb_number.rgb);
  EXPECT_EQ(rgb_number.colors, 8);

  // A cancelled flag, a name that merely contains RGB, and nothing at all.
  EXPECT_FALSE(ParseInfocmp("t|x,\n\tRGB@, XRGB, colors#16,\n").rgb);
  EXPECT_FALSE(ParseInfocmp("").found);
  // The names line is not a capability, even when it reads like one.
  EXPECT_FALSE(ParseInfocmp("Tc|odd name,\n\tcolors#8,\n").rgb);
}

TEST(ColorDepth, ChoosesFromEnvironmentAndTerminfo) {
  struct Case {
    const char* term;
    const char* colorterm;
    TerminfoFacts facts;
    ColorDepth want;
  };
  const TerminfoFacts none{};
  const TerminfoFacts c8{true, 8, false};
  const TerminfoFacts c256{true, 256, false};
  const TerminfoFacts direct{true, 1 << 24, true};
  const Case cases[] = {
      {"xterm-256color", "truecolor", c256, ColorDepth::kTrueColor},
      {"xterm-256color", "24bit", c256, ColorDepth::kTrueColor},
      {"xterm", "truecolor", c8, ColorDepth::kTrueColor},  // COLORTERM wins
      {"xterm-direct", "", direct, ColorDepth::kTrueColor},
      {"xterm-256color", "", c256, ColorDepth::k256},
      {"tmux-256color", "", c256, ColorDepth::k256},
      {"screen-256color", "", none, ColorDepth::k256},    // no terminfo entry
      {"xterm-256color", "yes", c256, ColorDepth::k256},  // other COLORTERM words
      // rxvt-unicode mishandles 24-bit colour whatever COLORTERM says.
      {"rxvt-unicode-256color", "truecolor", c256, ColorDepth::k256},
      {"rxvt-unicode-256color", "", direct, ColorDepth::k256},
      {"rxvt-unicode", "truecolor", TerminfoFacts{true, 88, false}, ColorDepth::k16},
      {"xterm", "", c8, ColorDepth::k16},
      {"linux", "", c8, ColorDepth::k16},
      {"vt100", "", none, ColorDepth::k16},
      {"", "", none, ColorDepth::k16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColorDepth(ColorEnvironment{c.term, c.colorterm}, c.facts), c.want)
        << c.term << " / " << c.colorterm;
  }
}

}  // namespace
}  // namespace velmora
