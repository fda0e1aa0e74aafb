// Fades through the terminal's palette: reading the terminal's answers to
// the question, and the bytes that set the 16 entries.
#include "platform/palette_control.h"

#include <gtest/gtest.h>

#include "platform/renderer.h"
#include "screen/palette.h"

namespace velmora {
namespace {

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Bytes from the terminal cut into reads: the answers taken out, the rest
// handed on as keys.
struct Fed {
  std::vector<ColorAnswer> colors;
  int attributes = 0;
  std::string keys;
};

Fed Feed(const std::vector<std::string>& reads) {
  TerminalAnswers a;
  Fed f;
  for (const std::string& r : reads) a.Feed(r, f.keys);
  f.keys += a.Expire();
  f.colors = a.colors();
  f.attributes = a.attributes();
  return f;
}

std::string Specs(const std::vector<ColorAnswer>& colors) {
  std::string s;
  for (const ColorAnswer& c : colors) s += std::to_string(c.entry) + "=" + c.colour + " ";
  return s;
}

TEST(TerminalAnswers, AnswersAreTakenOutWhereverTheReadsEnd) {
  const struct {
    const char* what;
    std::string in;
    std::string colors;
    int attributes;
    std::string keys;
  } cases[] = {
      {"ended by ST, then the attributes", "\x1b]4;0;rgb:0000/1111/2222\x1b\\\x1b[?62;22c",
       "0=rgb:0000/1111/2222 ", 1, ""},
      {"ended by BEL", "\x1b]4;15;rgb:f/f/f\a", "15=rgb:f/f/f ", 0, ""},
      {"ended by a bare ESC, one after the other",
       "\x1b]4;1;rgb:1/2/3\x1b\x1b]4;2;rgb:4/5/6\x1b\x1b[?1;2c", "1=rgb:1/2/3 2=rgb:4/5/6 ", 1, ""},
      {"an answer of another kind", "\x1b]11;rgb:0/0/0\x1b\\", "", 0, ""},
      {"keys around the answers",
       "a\x1b[A\x1b]4;3;rgb:0/0/0\a\r\x1b"
       "b\x1b[?62c\x1b[<0;1;1Mz",
       "3=rgb:0/0/0 ", 1,
       "a\x1b[A\r\x1b"
       "b\x1b[<0;1;1Mz"},
      {"a key's Escape before an answer", "\x1b\x1b]4;0;rgb:0/0/0\a", "0=rgb:0/0/0 ", 0, "\x1b"},
      {"too long: dropped", "\x1b]4;0;rgb:" + std::string(300, '0') + "\a", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole, byte by byte, and cut in two at every place.
    std::vector<std::vector<std::string>> cuts = {{c.in}, {}};
    for (char b : c.in) cuts[1].emplace_back(1, b);
    for (size_t i = 1; i < c.in.size(); ++i) cuts.push_back({c.in.substr(0, i), c.in.substr(i)});
    for (const auto& reads : cuts) {
      const Fed f = Feed(reads);
      ASSERT_EQ(Specs(f.colors), c.colors) << reads.size() << " reads";
      ASSERT_EQ(f.attributes, c.attributes) << reads.size() << " reads";
      ASSERT_EQ(f.keys, c.keys) << reads.size() << " reads";
    }
  }
}

TEST(TerminalAnswers, HeldUntilTheEndOrTheWait) {
  TerminalAnswers a;
  std::string keys;
  // A late device attributes' answer cut across two reads is no key.
  a.Feed("\x1b[?6", keys);
  EXPECT_TRUE(a.Holding());
  a.Feed("4;1c", keys);
  EXPECT_FALSE(a.Holding());
  EXPECT_EQ(keys, "");
  // An Escape, or ESC [, may begin an answer: held, then handed on when
  // nothing follows, or with what follows when it is a key's.
  a.Feed("\x1b", keys);
  EXPECT_TRUE(a.Holding());
  EXPECT_EQ(a.Expire(), "\x1b");
  a.Feed("\x1b[", keys);
  a.Feed("B", keys);
  EXPECT_EQ(keys, "\x1b[B");
  // An answer cut short is dropped at the wait's end.
  a.Feed("\x1b]4;0;rgb:00", keys);
  EXPECT_EQ(a.Expire(), "");
  a.Feed("x", keys);
  EXPECT_EQ(keys, "\x1b[Bx");
}

TEST(PaletteAnswers, EntriesAreKeptOnlyWhenAllAreUnderstood) {
  std::vector<ColorAnswer> all;
  for (int n = 0; n < 16; ++n) all.push_back({n, "rgb:" + std::to_string(n % 10) + "0/00/ff"});
  KeptPalette kept;
  ASSERT_TRUE(ReadEntries(all, kept));
  EXPECT_EQ(kept.colour[12], "rgb:20/00/ff");
  const struct {
    const char* what;
    int at;
    ColorAnswer answer;
  } spoiled[] = {
      {"another form", 3, {3, "#102030"}},
      {"five digits", 3, {3, "rgb:00000/0/0"}},
      {"a component missing", 3, {3, "rgb:00/00"}},
      {"an entry twice", 3, {4, "rgb:0/0/0"}},
      {"an entry out of range", 3, {16, "rgb:0/0/0"}},
  };
  for (const auto& s : spoiled) {
    std::vector<ColorAnswer> answers = all;
    answers[s.at] = s.answer;
    KeptPalette k;
    EXPECT_FALSE(ReadEntries(answers, k)) << s.what;
  }
  all.pop_back();
  EXPECT_FALSE(ReadEntries(all, kept)) << "one missing";

  uint32_t rgb = 0;
  ASSERT_TRUE(ParseRgbColour("rgb:1212/3434/5656", rgb));
  EXPECT_EQ(rgb, 0x123456u);
  ASSERT_TRUE(ParseRgbColour("rgb:f/8/0", rgb));
  EXPECT_EQ(rgb, 0xFF8800u);
  EXPECT_TRUE(ProbeTook({{kProbeEntry, "rgb:1212/3434/5656"}}));
  EXPECT_TRUE(ProbeTook({{kProbeEntry, "rgb:13/34/55"}}));         // kept in fewer bits
  EXPECT_FALSE(ProbeTook({{kProbeEntry, "rgb:0303/0202/0101"}}));  // the set was ignored
  EXPECT_FALSE(ProbeTook({}));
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
  KeptPalette kept;
  EXPECT_EQ(PaletteResetBytes(PaletteControl::kLinuxConsole, kept), "\x1b]R");
  EXPECT_EQ(PaletteResetBytes(PaletteControl::kNone, kept), "");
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
  // Each entry reset on its own, then written back as it was kept.
  options.kept.colour[9] = "rgb:0909/1010/2020";
  const std::string restore = RestoreBytes(options);
  for (int n = 0; n < 16; ++n) {
    EXPECT_NE(restore.find("\x1b]104;" + std::to_string(n) + "\x1b\\"), std::string::npos) << n;
  }
  EXPECT_GT(restore.find("\x1b]4;9;rgb:0909/1010/2020\x1b\\"), restore.find("\x1b]104;15"));
  EXPECT_EQ(Count(restore, "\x1b]4;"), 1u);
  // Without the palette, nothing of it is sent.
  options.palette = PaletteControl::kNone;
  EXPECT_EQ(TakeOverBytes(options).find("\x1b]"), std::string::npos);
  EXPECT_EQ(RestoreBytes(options).find("\x1b]"), std::string::npos);
}

}  // namespace
}  // namespace velmora
