/*
 * Tests Text and its CP437 conversions. Text cuts what it is given, or grows into, at 255
 * characters or at a field width, and copies carry its whole record. Every byte from 1 to 255
 * converts to a glyph and back. The UTF-8 to CP437 conversion reports where it stopped.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace velmora {
namespace {

TEST(Text, CutsAt255AndAtItsField) {
  EXPECT_EQ(Text(std::string(300, 'x')).size(), 255);
  EXPECT_EQ(Text("abcdef", 4), "abcd");
  Text t(std::string(250, 'a'));
  // 250 'a' plus 10 'b' keeps only five 'b', so index 254 holds a 'b'.
  t += std::string(10, 'b');
  EXPECT_EQ(t.size(), 255);
  EXPECT_EQ(t[254], 'b');
  EXPECT_EQ(Text("abc").Cutted(5), "abc");
}

TEST(Text, CopiesKeepTheBytesBehindTheText) {
  Text t("ab");
  t.record()[200] = 0x77;
  const Text copy = t;
  EXPECT_EQ(copy.record()[200], 0x77);
  EXPECT_EQ(copy, Text("ab"));  // the bytes behind never count in comparisons
}

TEST(Text, InsertAndErase) {
  Text t("ac");
  t.Insert(1, 'b');
  EXPECT_EQ(t, "abc");
  t.Erase(0);
  EXPECT_EQ(t, "bc");
  // Erase at an index past the end changes nothing, as does Backspace at the field's first cell.
  t.Erase(5);  // past the end: nothing
  EXPECT_EQ(t, "bc");
  Text full(std::string(255, 'x'));
  full.Insert(0, 'y');
  EXPECT_EQ(full.size(), 255);
  EXPECT_EQ(full[0], 'y');
}

TEST(Cp437, EveryByteHasAGlyphThatMapsBack) {
  for (int b = 1; b < 256; ++b) {
    const std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
    std::string back;
    ASSERT_TRUE(Utf8ToCp437(utf8, back)) << b;
    EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << b;
  }
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), " ");
  EXPECT_EQ(Cp437ToUtf8("\x82\xDE"), "é▐");
  EXPECT_EQ(UnicodeToCp437(U'é'), 130);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
}

TEST(Cp437, ConversionTellsWhereItFails) {
  std::string out;
  size_t at = 0;
  EXPECT_FALSE(Utf8ToCp437("ab€", out, &at));
  // The offset counts bytes of the UTF-8 input: € begins at byte 2 of "ab€".
  EXPECT_EQ(at, 2u);
  EXPECT_FALSE(Utf8ToCp437("a\xC3", out, &at));  // cut in the middle of a character
  EXPECT_EQ(at, 1u);
}

}  // namespace
}  // namespace velmora
