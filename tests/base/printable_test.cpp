/*
 * Checks that Printable keeps valid UTF-8, letters beyond ASCII included, and prints one '?' for
 * each control character (C0, DEL and the C1 range) and for each malformed sequence. The cases
 * share one loop, and each failure names its case.
 */
#include "base/printable.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Printable, MasksEveryControlAndMalformedSequence) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // A bad lead byte is masked alone and the next byte is read afresh, so "\xC3" "A" gives "?A".
  // Overlong, surrogate and past-range forms give a single '?' for the whole sequence, while
  // "\xFE\xFF" gives one '?' per byte.
  const Case cases[] = {
      {"plain text", "VELMORA.DAT", "VELMORA.DAT"},
      {"an empty text", "", ""},
      {"letters beyond ASCII are kept", "num\xC3\xA9ro \xE2\x94\x80 \xF0\x9F\x93\xB0",
       "num\xC3\xA9ro \xE2\x94\x80 \xF0\x9F\x93\xB0"},
      {"C0 controls, escape and tab", "a\x1B[2Jb\tc\nd\re", "a?[2Jb?c?d?e"},
      {"a NUL byte", std::string("a\0b", 3), "a?b"},
      {"DEL", "a\x7F", "a?"},
      {"C1 controls in UTF-8 (U+009B is a CSI)",
       "a\xC2\x9B"
       "31mb\xC2\x80\xC2\x9F",
       "a?31mb??"},
      {"the last code points before and after C1 are kept", "\xC2\xA0\x7E", "\xC2\xA0~"},
      {"a lone C1 byte is malformed UTF-8",
       "a\x9B"
       "31m",
       "a?31m"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       "a?b"},
      {"a lead byte without its continuation",
       "\xC3"
       "A",
       "?A"},
      {"a sequence cut at the end", "ab\xE2\x94", "ab?"},
      {"an overlong form of ESC", "\xC0\x9B", "?"},
      {"an overlong three-byte slash", "\xE0\x80\xAF", "?"},
      {"a surrogate", "\xED\xA0\x80", "?"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "?"},
      {"bytes that never begin UTF-8", "\xFE\xFF", "??"},
      {"U+FFFD itself is a character", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace velmora
