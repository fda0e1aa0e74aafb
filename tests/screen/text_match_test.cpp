#include "screen/text_match.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TextMatch, FoldsCaseAndCodePageAccents) {
  struct Case {
    uint8_t byte, folded;
  } cases[] = {
      {'A', 'a'},  {'z', 'z'},  {0x82, 'e'},  {0x90, 'e'},  {0x8A, 'e'},  {0x88, 'e'},
      {0x87, 'c'}, {0x80, 'c'}, {0x85, 'a'},  {0x8F, 'a'},  {0x99, 'o'},  {0x9A, 'u'},
      {0x98, 'y'}, {0xA4, 'n'}, {0xA5, 'n'},  {0xA1, 'i'},  {0x92, 0x91}, {0xE1, 0xE1},
      {'`', '`'},  {' ', ' '},  {0x9B, 0x9B}, {0xA6, 0xA6},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldCp437(c.byte), c.folded) << int(c.byte);
}

TEST(TextMatch, FindsTheWordAsShown) {
  struct Case {
    const char* word;
    const char* line;
    int start;  // -1: no match
  } cases[] = {
      {"ecran",
       "un \x82"
       "cran noir",
       3},
      {"ECRAN",
       "un \x90"
       "CRAN noir",
       3},
      {"\x82"
       "cran",
       "ECRAN", 0},
      {"c", "gar\x87on", 3},
      {"mot", "`1Fm`0Eo|04t final", 0},       // split by colour codes
      {"bleu", "`17 le ciel est bleu", 13},   // codes before it do not count
      {"deux mots", "les deux mots ici", 4},  // a blank is a character
      {"deux  mots", "les deux mots ici", -1},
      {"`1F", "`1Fcode", -1},  // a code in the line is not shown
      {"`", "a ` b", 2},       // a backtick that is no code is
      {"fin", "la fin", 3},    // at the very end
      {"absent", "rien ici", -1},
      {"longer than the line", "short", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const TextMatcher m{Text(c.word)};
    const std::optional<TextMatch> found = m.Find(Text(c.line));
    EXPECT_EQ(found ? found->start : -1, c.start);
    EXPECT_EQ(m.Matches(Text(c.line)), c.start >= 0);
    if (found) {
      EXPECT_EQ(found->length, Text(c.word).size());
    }
  }
}

TEST(TextMatch, FindsFromAPositionAndNothingForAnEmptyWord) {
  const TextMatcher m{Text("ab")};
  EXPECT_EQ(m.Find(Text("ab ab"), 1), (TextMatch{3, 2}));
  EXPECT_FALSE(m.Find(Text("ab ab"), 4));
  const TextMatcher none{Text("")};
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.Find(Text("anything")));
  EXPECT_FALSE(none.Matches(Text("anything")));
}

// The quick look for the word's rarest letter must let every spelling of
// it through, or a line would be missed.
TEST(TextMatch, EverySpellingOfAFoldedLetterPassesTheQuickLook) {
  for (int b = 1; b < 256; ++b) {
    if (b == '`' || b == '|') continue;
    const Text line(std::string(1, static_cast<char>(b)));
    const TextMatcher m{
        Text(std::string(1, static_cast<char>(FoldCp437(static_cast<uint8_t>(b)))))};
    EXPECT_TRUE(m.Matches(line)) << b;
  }
}

}  // namespace
}  // namespace velmora
