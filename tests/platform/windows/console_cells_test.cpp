/*
 * Tests the Windows console layer. ConsoleKeyReader turns console key records into the key bytes
 * the program reads, and ConsoleMouseReader turns mouse records into pointer events. CellsOf,
 * ColorTableOf and TooSmallCells build what the console is drawn with. The readers keep state from
 * one record to the next, so the mouse records go in order to a single reader, while each key case
 * gets a reader of its own.
 */
#include "platform/windows/console_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/renderer.h"
#include "platform/terminal/key_decoder.h"
#include "screen/palette.h"

namespace velmora {
namespace {

// An extended key as the console's key bytes: a zero byte, then the scan code, so Ext(scan::kF1)
// is two bytes long.
std::string Ext(uint8_t scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  std::string keys;
};

// Fills a record with one UTF-16 unit, the virtual key, the scan code and the modifier bits; Key
// below is the same record with unit 0, for keys that type no character.
ConsoleKeyEvent Char(char16_t unit, uint16_t vk = 0, uint16_t scan = 0, uint32_t mods = 0) {
  ConsoleKeyEvent e;
  e.unit = unit;
  e.virtual_key = vk;
  e.scan_code = scan;
  e.modifiers = mods;
  return e;
}
ConsoleKeyEvent Key(uint16_t vk, uint16_t scan, uint32_t mods = 0) {
  return Char(0, vk, scan, mods);
}

// Key events as the console reports them, and the console's key bytes.
TEST(ConsoleKeys, RecordsBecomeTheKeyBytes) {
  // A release must give no bytes, and a repeat count of 3 must write the character three times,
  // giving "zzz".
  ConsoleKeyEvent released = Char(u'a', 0x41, 30);
  released.down = false;
  ConsoleKeyEvent repeated = Char(u'z', 0x5A, 44);
  repeated.repeat = 3;
  const std::vector<KeyCase> cases = {
      {"a letter", Char(u'x', 0x58, 45), "x"},
      {"a character of code page 437", Char(u'é', 0xDE, 40), "\x82"},
      {"a character outside it", Char(u'€', 0x45, 18), ""},
      {"a glyph of a control byte", Char(u'♥'), ""},
      {"Enter", Char(u'\r', 0x0D, 28), "\r"},
      {"Ctrl-Enter is 10, no Enter", Char(u'\n', 0x0D, 28, kConsoleLeftCtrl), "\n"},
      {"Escape", Char(0x1B, 0x1B, 1), "\x1b"},
      {"Backspace", Char(u'\b', 0x08, 14), "\b"},
      {"Ctrl-Backspace", Char(0x7F, 0x08, 14, kConsoleLeftCtrl), "\b"},
      {"Tab", Char(u'\t', 0x09, 15), "\t"},
      {"Shift-Tab", Char(u'\t', 0x09, 15, kConsoleShift), Ext(scan::kShiftTab)},
      {"Ctrl-C as a key", Char(3, 0x43, 46, kConsoleLeftCtrl), "\x03"},
      {"Ctrl-2", Key(0x32, 3, kConsoleRightCtrl), Ext(scan::kCtrl2)},
      {"F1", Key(0x70, 59), Ext(scan::kF1)},
      {"F10", Key(0x79, 68), Ext(scan::kF1 + 9)},
      {"F11", Key(0x7A, 87), Ext(scan::kF11)},
      {"F12", Key(0x7B, 88), Ext(scan::kF12)},
      {"Up, grey", Key(0x26, 72, kConsoleEnhanced), Ext(scan::kUp)},
      {"Page Down, keypad", Key(0x22, 81), Ext(scan::kPageDown)},
      {"Delete", Key(0x2E, 83, kConsoleEnhanced), Ext(scan::kDelete)},
      {"Home with Shift", Key(0x24, 71, kConsoleShift | kConsoleEnhanced), Ext(scan::kHome)},
      {"Shift alone", Key(0x10, 42, kConsoleShift), ""},
      {"Caps Lock", Key(0x14, 58), ""},
      {"a release", released, ""},
      {"a repeat count", repeated, "zzz"},
  };
  // A fresh reader for each case, so no case can lean on what an earlier record left behind.
  for (const KeyCase& c : cases) {
    ConsoleKeyReader reader;
    std::string out;
    reader.Feed(c.event, out);
    EXPECT_EQ(out, c.keys) << c.name;
  }
}

// A high and a low surrogate make one character, and it has no byte here, so both halves vanish;
// the 'a' that follows shows the reader is ready again.
TEST(ConsoleKeys, ACharacterInTwoHalvesIsDroppedWhole) {
  ConsoleKeyReader reader;
  std::string out;
  for (char16_t unit : {char16_t(0xD83D), char16_t(0xDE00), char16_t(u'a')})
    reader.Feed(Char(unit), out);
  EXPECT_EQ(out, "a");
}

// A run of mouse records, in order, and the pointer events they make.
TEST(ConsoleMouse, RecordsBecomePointerEvents) {
  using Kind = PointerEvent::Kind;
  constexpr uint32_t kRight = 0x0002;
  // The wheel amount sits in the top 16 bits as a signed 16-bit number: wheel(-240) casts to
  // 0xFF10 and shifts to 0xFF100000.
  const auto wheel = [](int turn) {
    return static_cast<uint32_t>(static_cast<uint16_t>(turn)) << 16;
  };
  // Console coordinates count from 0 and pointer events count from 1, so (79,24) becomes (80,25).
  // Only the left button reports. A press at column 80, off the screen, reports nothing, yet its
  // release at (2,3) still reports (3,4). Two half notches of -60 add up to one WheelDown, so the
  // reader keeps the remainder.
  const struct {
    const char* name;
    ConsoleMouseEvent event;
    std::vector<PointerEvent> out;
  } cases[] = {
      {"moving without a button", {3, 4, 0, 0x0001}, {}},
      {"left pressed", {0, 0, kConsoleLeftButton, 0}, {{Kind::kPress, 1, 1}}},
      {"dragged, still held", {5, 5, kConsoleLeftButton, 0x0001}, {}},
      {"right pressed too", {5, 5, kConsoleLeftButton | kRight, 0}, {}},
      {"left let go", {79, 24, kRight, 0}, {{Kind::kRelease, 80, 25}}},
      {"right let go", {79, 24, 0, 0}, {}},
      {"pressed off the screen", {80, 3, kConsoleLeftButton, 0}, {}},
      {"let go on it", {2, 3, 0, 0}, {{Kind::kRelease, 3, 4}}},
      {"a notch away", {2, 3, wheel(120), kConsoleMouseWheeled}, {{Kind::kWheelUp, 3, 4}}},
      {"two notches near",
       {2, 3, wheel(-240), kConsoleMouseWheeled},
       {{Kind::kWheelDown, 3, 4}, {Kind::kWheelDown, 3, 4}}},
      {"half a notch", {2, 3, wheel(-60), kConsoleMouseWheeled}, {}},
      {"the other half", {2, 3, wheel(-60), kConsoleMouseWheeled}, {{Kind::kWheelDown, 3, 4}}},
      {"the wheel sideways", {2, 3, wheel(120), kConsoleMouseHWheeled}, {}},
  };
  // One reader for every case, because held buttons and partial wheel turns carry over between
  // records.
  ConsoleMouseReader reader;
  for (const auto& c : cases) {
    std::vector<PointerEvent> out;
    reader.Feed(c.event, out);
    EXPECT_EQ(out, c.out) << c.name;
  }
}

TEST(ConsoleCells, CellsCarryTheGlyphAndTheTextModeAttribute) {
  ScreenModel m;
  m.at(1, 1) = Cell{0xDB, 0x1E};
  m.at(2, 1) = Cell{0, 0x07};
  m.at(80, 25) = Cell{0x82, 0xCF};  // the blink bit is not a colour
  const ConsoleCells cells = CellsOf(m);
  EXPECT_EQ(cells[0], (ConsoleCell{u'█', 0x1E}));
  EXPECT_EQ(cells[1], (ConsoleCell{u' ', 0x07}));
  // The cells are row-major and at() counts from 1, so at(80,25) is index 1999. Clearing the top
  // bit of 0xCF gives 0x4F.
  EXPECT_EQ(cells[kScreenCols * kScreenRows - 1], (ConsoleCell{u'é', 0x4F}));
}

TEST(ConsoleCells, TheColourTableFollowsThePalette) {
  Palette p = DefaultPalette();
  const ColorTable start = ColorTableOf(p);
  EXPECT_EQ(start[0], 0x000000u);
  EXPECT_EQ(start[1], 0xAA0000u);  // blue, in COLORREF's 0x00BBGGRR
  EXPECT_EQ(start[6], 0x0055AAu);  // brown: palette entry 20, not 6
  EXPECT_EQ(start[15], 0xFFFFFFu);
  // After kFadeSteps fade steps, every table entry is black.
  for (int i = 0; i < kFadeSteps; ++i) FadeOutStep(p);
  for (uint32_t c : ColorTableOf(p)) EXPECT_EQ(c, 0u);
}

TEST(ConsoleCells, TheNoticeStandsWhereTheTerminalShowsIt) {
  for (const auto& [cols, rows] : {std::pair{79, 25}, std::pair{60, 24}, std::pair{30, 3}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    const std::vector<ConsoleCell> cells = TooSmallCells(cols, rows);
    ASSERT_EQ(cells.size(), static_cast<size_t>(cols * rows));
    std::string shown;
    for (const ConsoleCell& c : cells) {
      EXPECT_EQ(c.attr, 0x07);
      shown += static_cast<char>(c.ch);
    }
    const std::string notice = TooSmallNotice(cols, rows);
    // The notice is centred. The row is (rows+1)/2, which gives 13 for 25 rows and 2 for 3 rows.
    // It starts (cols - length)/2 columns in.
    const int row = (rows + 1) / 2;
    std::string expected(static_cast<size_t>(cols * rows), ' ');
    expected.replace(
        static_cast<size_t>((row - 1) * cols + (cols - static_cast<int>(notice.size())) / 2),
        notice.size(), notice);
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace
}  // namespace velmora
