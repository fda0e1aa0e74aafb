// Fades through the terminal's palette: reading the terminal's answers to
// the question, and the bytes that set the 16 entries.
#include "platform/palette_control.h"

#include <gtest/gtest.h>

#include "platform/renderer.h"
#include "screen/palette.h"

namespace velmora {
namespace {

using Verdict = PaletteReplies::Verdict;

constexpr const char* kPaletteAnswer = "\x1b]4;0;rgb:0000/0000/0000\x1b\\";
constexpr const char* kDaAnswer = "\x1b[?62;22c";

TEST(PaletteReplies, TheVerdictComesWithTheDeviceAttributes) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    Verdict verdict;
    std::string keys;
  };
  const std::string answer = kPaletteAnswer, da = kDaAnswer;
  const Case cases[] = {
      {"both answers", {answer + da}, Verdict::kSettable, ""},
      {"ended by BEL, cut anywhere",
       {"\x1b]4;0;rgb:1", "111/2222/3333\x07\x1b", "[?1;2", "c"},
       Verdict::kSettable,
       ""},
      {"only the attributes", {da}, Verdict::kNotSettable, ""},
      {"an answer of another kind first",
       {"\x1b]11;rgb:0/0/0\x1b\\" + da},
       Verdict::kNotSettable,
       ""},
      {"nothing yet", {"\x1b]4;0;rgb:0/0/0"}, Verdict::kWaiting, ""},
      {"keys typed around the answers",
       {"a\x1b[A" + answer,
        "\r\x1b"
        "b" +
            da + "z"},
       Verdict::kSettable,
       "a\x1b[A\r\x1b"
       "bz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaletteReplies r;
    std::string keys;
    for (const std::string& chunk : c.chunks) r.Feed(chunk, keys);
    EXPECT_EQ(r.verdict(), c.verdict);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(PaletteReplies, AfterGivingUpNothingIsHeldBack) {
  PaletteReplies r;
  std::string keys;
  r.Feed("\x1b", keys);
  EXPECT_EQ(keys, "");
  EXPECT_EQ(r.GiveUp(), "\x1b");  // an Escape typed while waiting
  // A late answer that comes whole is still taken out; a lone Escape or a
  // key's sequence goes on at once.
  r.Feed(std::string(kPaletteAnswer) + "x", keys);
  EXPECT_EQ(keys, "x");
  r.Feed("\x1b", keys);
  EXPECT_EQ(keys, "x\x1b");
  r.Feed(kDaAnswer, keys);
  EXPECT_FALSE(r.Waiting());
  EXPECT_EQ(r.verdict(), Verdict::kNotSettable);  // too late: no palette
  r.Feed("\x1b[A", keys);
  EXPECT_EQ(keys, "x\x1b\x1b[A");
}

TEST(PaletteBytes, SetsTheEntriesTheCellsNameOnlyWhenTheyChange) {
  ScreenModel m;
  ShownPalette shown;
  const std::string first = PaletteBytes(shown, m, PaletteControl::kOsc);
  // Brown, text colour 6 (palette entry 20), is the terminal's colour 3.
  EXPECT_NE(first.find("\x1b]4;3;rgb:aa/55/00\x1b\\"), std::string::npos);
  EXPECT_NE(first.find("\x1b]4;12;rgb:55/55/ff\x1b\\"), std::string::npos);
  EXPECT_EQ(PaletteBytes(shown, m, PaletteControl::kOsc), "");
  m.palette[PaletteIndexOfColor(6)] = RgbTriple{63, 0, 10};
  EXPECT_EQ(PaletteBytes(shown, m, PaletteControl::kOsc), "\x1b]4;3;rgb:ff/00/28\x1b\\");
  ShownPalette console;
  EXPECT_NE(PaletteBytes(console, m, PaletteControl::kLinuxConsole).find("\x1b]P3ff0028"),
            std::string::npos);
  EXPECT_EQ(PaletteBytes(console, m, PaletteControl::kNone), "");
  EXPECT_EQ(PaletteResetBytes(PaletteControl::kLinuxConsole), "\x1b]R");
  EXPECT_EQ(PaletteResetBytes(PaletteControl::kNone), "");
}

// A screen of every colour on every background, and the terminal that shows it.
ScreenModel Colourful() {
  ScreenModel m;
  m.cursor_visible = false;
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    m.cells[i].ch = static_cast<uint8_t>('A' + i % 26);
    m.cells[i].attr = MakeAttr(static_cast<uint8_t>(i % 16), static_cast<uint8_t>(i / 80 % 8));
  }
  return m;
}

TEST(PaletteFade, EveryStepShowsTheColoursOfTwentyFourBitOutputInFewBytes) {
  RenderOptions options;
  options.palette = PaletteControl::kOsc;
  TermState term;
  ScreenModel m = Colourful();
  const Palette saved = m.palette;
  RenderFrame(term, m, options);
  size_t bytes = 0;
  for (int step = 0; step < 2 * kFadeSteps; ++step) {
    if (step < kFadeSteps) {
      FadeOutStep(m.palette);
    } else {
      FadeInStep(m.palette, saved);
    }
    const std::string frame = RenderFrame(term, m, options);
    // No cell is drawn again; the frame ends by saying the cursor is hidden
    // (a terminal may show the new entries only after a control sequence).
    if (!frame.empty()) {
      ASSERT_GE(frame.size(), 6u);
      EXPECT_EQ(frame.substr(frame.size() - 6), "\x1b[?25l");
      EXPECT_EQ(frame.find("\x1b["), frame.size() - 6);
    }
    bytes += frame.size();
    for (int c = 0; c < 16; ++c) {
      ASSERT_EQ(term.palette.rgb[TerminalColorOfText(c)], ColorOf(m, c, ColorDepth::kTrueColor))
          << "step " << step << ", colour " << c;
    }
  }
  EXPECT_LT(bytes / 2, 32u * 1024);  // one fade
}

TEST(PaletteFade, CellsGoInTheSixteenColoursAndTheEndGivesThePaletteBack) {
  RenderOptions options;
  options.depth = ColorDepth::kTrueColor;
  options.palette = PaletteControl::kOsc;
  TermState term;
  const std::string take = TakeOverBytes(options, term);
  EXPECT_NE(take.find("\x1b]4;7;rgb:aa/aa/aa\x1b\\"), std::string::npos);
  EXPECT_TRUE(term.palette.known);
  ScreenModel m;
  m.at(1, 1) = Cell{'x', MakeAttr(14, 1)};
  const std::string frame = RenderFrame(term, m, options);
  EXPECT_EQ(frame.find("38;2"), std::string::npos);
  EXPECT_NE(frame.find("\x1b[93;44mx"), std::string::npos);
  EXPECT_EQ(RestoreBytes(options).rfind("\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\", 0),
            0u);
  // Without the palette, nothing of it is sent.
  options.palette = PaletteControl::kNone;
  EXPECT_EQ(TakeOverBytes(options).find("\x1b]"), std::string::npos);
  EXPECT_EQ(RestoreBytes(options).find("\x1b]"), std::string::npos);
}

}  // namespace
}  // namespace velmora
