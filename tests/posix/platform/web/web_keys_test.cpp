#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include "platform/terminal/key_decoder.h"

namespace velmora {
namespace {

std::string Decoded(std::string_view terminal_bytes) {
  KeyDecoder d;
  std::string out;
  d.Feed(terminal_bytes, out);
  d.Expire(out);
  return out;
}

// The page must give the program the bytes that the terminal's decoder
// gives for the same key.
TEST(WebKeys, SameBytesAsTheTerminalDecoder) {
  struct Case {
    const char* key;
    unsigned mods;
    std::string terminal;
  };
  const unsigned ctrl = web_mod::kCtrl, shift = web_mod::kShift;
  const Case cases[] = {
      {"ArrowUp", 0, "\x1b[A"},
      {"ArrowDown", 0, "\x1b[B"},
      {"ArrowRight", 0, "\x1b[C"},
      {"ArrowLeft", 0, "\x1b[D"},
      {"Home", 0, "\x1b[H"},
      {"End", 0, "\x1b[F"},
      {"PageUp", 0, "\x1b[5~"},
      {"PageDown", 0, "\x1b[6~"},
      {"Insert", 0, "\x1b[2~"},
      {"Delete", 0, "\x1b[3~"},
      {"F1", 0, "\x1bOP"},
      {"F2", 0, "\x1bOQ"},
      {"F3", 0, "\x1bOR"},
      {"F4", 0, "\x1bOS"},
      {"F5", 0, "\x1b[15~"},
      {"F6", 0, "\x1b[17~"},
      {"F10", 0, "\x1b[21~"},
      {"F11", 0, "\x1b[23~"},
      {"F12", 0, "\x1b[24~"},
      {"Enter", 0, "\r"},
      {"Escape", 0, "\x1b"},
      {"Backspace", 0, "\x7f"},
      {"Tab", 0, "\t"},
      {"Tab", shift, "\x1b[Z"},
      {"a", 0, "a"},
      {"A", shift, "A"},
      {"]", 0, "]"},
      {" ", 0, " "},
      {"é", 0, "é"},
      {"░", 0, "░"},
      {"ArrowDown", shift, "\x1b[B"},
      {"c", ctrl, "\x03"},
      {"a", ctrl, "\x01"},
      {"m", ctrl, "\r"},
      {"j", ctrl, "\n"},
      {"h", ctrl, "\x08"},
      {" ", ctrl, std::string(1, '\0')},
      {"[", ctrl, "\x1b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebKeyBytes(c.key, c.mods), Decoded(c.terminal)) << c.key << " mods " << c.mods;
  }
}

TEST(WebKeys, KeysWithoutAConsoleByteGiveNothing) {
  for (const char* key : {"Shift", "Control", "Dead", "Unidentified", "€", "AudioVolumeUp"}) {
    EXPECT_EQ(WebKeyBytes(key, 0), "") << key;
  }
  EXPECT_EQ(WebKeyBytes("a", web_mod::kAlt), "");   // the terminal drops Alt with a character
  EXPECT_EQ(WebKeyBytes("c", web_mod::kMeta), "");  // the browser's own copy
  EXPECT_EQ(WebKeyBytes("1", web_mod::kCtrl), "");  // Ctrl with a digit: no console key
  // Ctrl and Alt together type a character on many keyboards (AltGr).
  EXPECT_EQ(WebKeyBytes("@", web_mod::kCtrl | web_mod::kAlt), "@");
  // A typed symbol whose code page 437 byte is a control code never acts as
  // a key.
  EXPECT_EQ(WebKeyBytes("♥", 0), "");
}

}  // namespace
}  // namespace velmora
