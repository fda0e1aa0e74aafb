/*
 * Checks that KeyDecoder turns raw terminal input into the bytes the console expects: plain
 * characters, code page 437 bytes from UTF-8, and two-byte extended codes built by Ext and Ptr. A
 * table of cases pairs each input spelling with its exact output. The table test feeds each input
 * whole, byte by byte, and split at every point, so the decoder must carry partial sequences
 * across Feed calls. Separate tests cover Pending, Expire (the wait that releases a lone escape
 * and drops unfinished sequences) and Reset.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Builds the two-byte form of an extended key: a zero byte, then the scan code. The zero byte is
// made with std::string(1, '\0') because a "\0" literal would be read as an empty C string.
std::string Ext(uint8_t scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

// A pointer event as the decoder hands it on.
std::string Ptr(PointerEvent::Kind kind, int col, int row) {
  // A pointer event is Ext(scan::kPointer) followed by five bytes: the kind, then the column and
  // the row, each as high byte then low byte. For example, column 300 becomes bytes 1 and 44 and
  // row 40 becomes 0 and 40, so wide terminals fit.
  std::string s = Ext(scan::kPointer);
  for (int b : {static_cast<int>(kind), col >> 8, col & 0xFF, row >> 8, row & 0xFF})
    s += static_cast<char>(b);
  return s;
}
constexpr auto kPress = PointerEvent::Kind::kPress;
constexpr auto kRelease = PointerEvent::Kind::kRelease;
constexpr auto kWheelUp = PointerEvent::Kind::kWheelUp;
constexpr auto kWheelDown = PointerEvent::Kind::kWheelDown;

// One table row: a label printed on failure, the raw bytes a terminal sends, and the exact bytes
// the decoder must append to its output.
struct Case {
  const char* name;
  std::string in;
  std::string keys;
};

// Every spelling a terminal uses for a key, and what the console gets.
std::vector<Case> Cases() {
  // Every input must leave nothing pending once fed whole. The table tests never call Expire, and
  // CompleteKeysLeaveNothingPending checks this.
  return {
      // Characters and control keys.
      {"letters", "aZ~ ", "aZ~ "},
      {"utf8 in code page 437", "\xC3\xA9\xE2\x94\x80\xC3\x9F", "\x82\xC4\xE1"},  // é ─ ß
      {"utf8 outside code page 437 dropped",
       "a\xE2\x82\xAC"
       "b",
       "ab"},                                                        // €
      {"utf8 glyph of a control byte dropped", "\xE2\x99\xA5", ""},  // ♥ is byte 3
      {"malformed utf8 dropped",
       "\xC3"
       "a\x80\xFF"
       "b",
       "ab"},
      {"carriage return", "\r", "\r"},
      // Byte 10 is no Enter; a terminal sending CR LF for Return gives one.
      {"line feed alone is byte 10", "a\nb", "a\nb"},
      {"cr lf is one Enter", "\r\n\r\r\n\n", "\r\r\r\n"},
      {"delete is Backspace", "\x7f", "\b"},
      {"backspace", "\b", "\b"},
      {"tab", "\t", "\t"},
      {"ctrl-c, ctrl-z, ctrl-backslash", "\x03\x1a\x1c", "\x03\x1a\x1c"},
      {"ctrl-@ as on the PC", std::string(1, '\0'), Ext(3)},
      // Arrows, CSI and SS3, with modifiers.
      {"csi arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", Ext(72) + Ext(80) + Ext(75) + Ext(77)},
      {"ss3 arrows", "\x1bOA\x1bOB\x1bOD\x1bOC", Ext(72) + Ext(80) + Ext(75) + Ext(77)},
      {"modified arrows", "\x1b[1;5A\x1b[1;2B\x1b[1;3D", Ext(72) + Ext(80) + Ext(75)},
      // Home and End in all their forms.
      {"home", "\x1b[H\x1b[1~\x1b[7~\x1bOH\x1b[1;5H",
       Ext(71) + Ext(71) + Ext(71) + Ext(71) + Ext(71)},
      {"end", "\x1b[F\x1b[4~\x1b[8~\x1bOF\x1b[1;2F",
       Ext(79) + Ext(79) + Ext(79) + Ext(79) + Ext(79)},
      {"insert delete page up page down", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       Ext(82) + Ext(83) + Ext(73) + Ext(81)},
      {"modified page keys", "\x1b[5;5~\x1b[6;2~\x1b[3;3~", Ext(73) + Ext(81) + Ext(83)},
      {"rxvt modified page keys", "\x1b[5^\x1b[6@", Ext(73) + Ext(81)},
      // Function keys.
      {"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", Ext(59) + Ext(60) + Ext(61) + Ext(62)},
      {"f1-f4 vt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", Ext(59) + Ext(60) + Ext(61) + Ext(62)},
      {"f1-f5 linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       Ext(59) + Ext(60) + Ext(61) + Ext(62) + Ext(63)},
      {"f5-f10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       Ext(63) + Ext(64) + Ext(65) + Ext(66) + Ext(67) + Ext(68)},
      {"f11 f12", "\x1b[23~\x1b[24~", Ext(133) + Ext(134)},
      {"modified function keys", "\x1b[1;2P\x1b[15;5~\x1bO5Q", Ext(59) + Ext(63) + Ext(60)},
      {"shift-tab", "\x1b[Z", Ext(15)},
      // Unknown sequences vanish whole.
      {"unknown tilde key", "\x1b[99~x\x1b[25~", "x"},
      {"unknown final byte", "\x1b[1;5Ey", "y"},
      {"private sequences", "\x1b[?1;2c\x1b[>1u", ""},
      {"intermediate bytes", "\x1b[2 q!", "!"},
      {"application keypad", "\x1bOM\x1bOp\x1bOy\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX",
       "\r09*+,-./="},
      {"keypad enter, then a line feed", "\x1bOM\n", "\r"},
      {"unknown ss3", "\x1bOZ\x1bOz", ""},
      {"unknown linux console key", "\x1b[[Z.", "."},
      {"alt with a letter", "\x1bx\x1b\x31", ""},
      {"overlong sequence", "\x1b[" + std::string(100, '1') + "~z", "z"},
      // Escape followed by a key that cannot continue a sequence.
      {"escape then escape sequence", "\x1b\x1b[A", "\x1b" + Ext(72)},
      {"escape then enter", "\x1b\r", "\x1b\r"},
      {"broken sequence then a key", "\x1b[1;\r", "\r"},
      {"mixed", "ab\x1b[Acd\x1bOP", "ab" + Ext(72) + "cd" + Ext(59)},
      // Mouse reports: the main button and the wheel, whatever modifiers.
      {"sgr click", "\x1b[<0;10;5M\x1b[<0;10;5ma", Ptr(kPress, 10, 5) + Ptr(kRelease, 10, 5) + "a"},
      {"sgr wheel, wide terminal", "\x1b[<64;1;2M\x1b[<65;300;40M",
       Ptr(kWheelUp, 1, 2) + Ptr(kWheelDown, 300, 40)},
      {"sgr with modifiers", "\x1b[<16;3;4M\x1b[<68;3;4M", Ptr(kPress, 3, 4) + Ptr(kWheelUp, 3, 4)},
      {"sgr other buttons, motion, side wheel",
       "\x1b[<2;5;5M\x1b[<1;5;5m\x1b[<32;5;5M\x1b[<35;6;6M\x1b[<66;5;5Mx", "x"},
      {"sgr malformed", "\x1b[<0;5M\x1b[<0;5;5;5M\x1b[<0:1;5;5M\x1b[<0;0;5M\x1b[<0;5;5Hz", "z"},
      {"x10 reports", "\x1b[M !\"\x1b[M#!\"\x1b[Ma\x7f\x80",
       Ptr(kPress, 1, 2) + Ptr(kRelease, 1, 2) + Ptr(kWheelDown, 95, 96)},
      {"x10 bytes are never keys", "\x1b[M \x1b\x03k", "k"},
  };
}

// Runs one fresh decoder over the chunks in order, appending everything to a single output. A key
// split across chunks must come out once its last byte arrives. With expire set, Expire then
// releases or drops whatever is still held.
std::string Decode(const std::vector<std::string>& chunks, bool expire) {
  KeyDecoder d;
  std::string out;
  for (const std::string& c : chunks) d.Feed(c, out);
  if (expire) d.Expire(out);
  return out;
}

// Decoding must not depend on where reads cut the input. For an input of n bytes this runs one
// whole pass, one byte-by-byte pass and n-1 two-chunk splits, so a 3-byte input is also split
// after bytes 1 and 2.
TEST(KeyDecoder, TableWholeAndByteByByte) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(Decode({c.in}, false), c.keys) << c.name;
    std::vector<std::string> bytes;
    for (char b : c.in) bytes.emplace_back(1, b);
    EXPECT_EQ(Decode(bytes, false), c.keys) << c.name << " (byte by byte)";
    // Split into two reads at every place.
    for (size_t i = 1; i < c.in.size(); ++i) {
      EXPECT_EQ(Decode({c.in.substr(0, i), c.in.substr(i)}, false), c.keys)
          << c.name << " (split at " << i << ")";
    }
  }
}

// After a whole input is fed, nothing may be held waiting, so no table case relies on the wait to
// finish.
TEST(KeyDecoder, CompleteKeysLeaveNothingPending) {
  for (const Case& c : Cases()) {
    KeyDecoder d;
    std::string out;
    d.Feed(c.in, out);
    EXPECT_FALSE(d.Pending()) << c.name;
  }
}

// A single escape is held, with Pending true, until Expire. Expire then emits it as a key of its
// own.
TEST(KeyDecoder, LoneEscapeOnlyAfterTheWait) {
  KeyDecoder d;
  std::string out;
  d.Feed("\x1b", out);
  EXPECT_EQ(out, "");  // could still be the start of a key's sequence
  EXPECT_TRUE(d.Pending());
  d.Expire(out);
  EXPECT_EQ(out, "\x1b");
  EXPECT_FALSE(d.Pending());
  // Nothing of it is left behind: the next key decodes as usual.
  d.Feed("\x1b[B", out);
  EXPECT_EQ(out, "\x1b" + Ext(80));
}

// Expire with nothing held must not forget the preceding CR, so the LF arriving in the next read
// is still merged into the same Enter.
TEST(KeyDecoder, TheWaitWithNothingHeldChangesNothing) {
  KeyDecoder d;
  std::string out;
  d.Feed("\r", out);
  EXPECT_FALSE(d.Pending());
  d.Expire(out);
  d.Feed("\n", out);
  EXPECT_EQ(out, "\r") << "CR LF is one Enter, however it was read";
}

// Each input stops mid-sequence: escape sequences, two bytes of a three-byte UTF-8 character, and
// partial SGR and X10 mouse reports. Expire drops them with no output, and the following plain key
// decodes normally.
TEST(KeyDecoder, UnfinishedSequencesAreDroppedAtTheWait) {
  for (const char* partial :
       {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xE2\x94", "\x1b[<0;1", "\x1b[M "}) {
    KeyDecoder d;
    std::string out;
    d.Feed(partial, out);
    EXPECT_TRUE(d.Pending()) << partial;
    d.Expire(out);
    EXPECT_EQ(out, "") << partial;
    d.Feed("k", out);
    EXPECT_EQ(out, "k") << partial;
  }
}

// After Reset the held bytes are gone, so "A" is read as a plain letter rather than as the end of
// a sequence.
TEST(KeyDecoder, ResetForgetsAPartialSequence) {
  KeyDecoder d;
  std::string out;
  d.Feed("\x1b[1", out);
  d.Reset();
  d.Feed("A", out);
  EXPECT_EQ(out, "A");
}

}  // namespace
}  // namespace velmora
