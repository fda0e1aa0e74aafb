/*
 * Tests the key handling beneath EditLine without a screen. An EditField holds the text and a
 * 1-based cursor position, and TypeKey and ExtendedKey change it one key at a time. Each returns a
 * KeyResult whose echo tells which cells to redraw and whose end reports Enter or Escape. Keys are
 * coded as a byte, or as 256 plus a scan code, so one sequence can mix both kinds.
 */
#include "editor/field.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// Keys for the core: a byte, or an extended key as 256 + its scan code.
constexpr int Ext(int scan) {
  return 256 + scan;
}
constexpr int kHome = Ext(71), kLeft = Ext(75), kRight = Ext(77), kEnd = Ext(79), kIns = Ext(82),
              kDel = Ext(83), kBack = 8;

KeyResult Press(EditField& f, int key) {
  // Codes from 256 up go to ExtendedKey with the scan code restored; for example, kLeft, 331,
  // becomes 75.
  return key >= 256 ? ExtendedKey(f, static_cast<uint8_t>(key - 256))
                    : TypeKey(f, static_cast<uint8_t>(key));
}

std::vector<int> Chars(const std::string& s) {
  return std::vector<int>(s.begin(), s.end());
}
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<int> Times(int n, int key) {
  return std::vector<int>(n, key);
}

TEST(EditField, KeysInBothModesAtTheFieldsEnds) {
  struct Case {
    const char* what;
    const char* initial;
    std::vector<int> keys;
    const char* text;
    int pos;
  };
  const std::string eleven = "ABCDEFGHIJK";
  // Every case uses a width of 11 and counts positions from 1, so the place after an 11-character
  // text is 12. In a full field, insert mode still moves the cursor although nothing is stored.
  // Right stops on the last character, while End goes one past it.
  const std::vector<Case> cases = {
      {"eleven characters fit", "", Chars(eleven), "ABCDEFGHIJK", 12},
      {"a twelfth is ignored", "", Chars(eleven + "L"), "ABCDEFGHIJK", 12},
      {"backspace after a full field", "", Chars(eleven + "L") + std::vector{kBack}, "ABCDEFGHIJ",
       11},
      {"right stops on the last character", eleven.c_str(), std::vector{kHome} + Times(20, kRight),
       "ABCDEFGHIJK", 11},
      {"end goes after it", eleven.c_str(), {kHome, kEnd}, "ABCDEFGHIJK", 12},
      {"insert into a full field stores nothing", eleven.c_str(), std::vector<int>{kHome, 'x'},
       "ABCDEFGHIJK", 2},
      {"overwrite in a full field", eleven.c_str(), {kIns, kHome, 'x', 'y'}, "xyCDEFGHIJK", 3},
      {"insert in the middle", "ABC", {kLeft, kLeft, 'x'}, "AxBC", 3},
      {"overwrite in the middle", "ABC", {kLeft, kLeft, kIns, 'x'}, "AxC", 3},
      {"overwrite appends at the end", "ABC", {kIns, 'x'}, "ABCx", 5},
      {"backspace at position 1", "ABC", {kHome, kBack}, "ABC", 1},
      {"backspace in the middle", "ABC", {kLeft, kBack}, "AC", 2},
      {"delete after the end", "ABC", {kDel}, "ABC", 4},
      {"delete at the start", "ABC", {kHome, kDel}, "BC", 1},
      {"left at position 1", "ABC", {kHome, kLeft}, "ABC", 1},
      {"right after the end", "ABC", {kRight}, "ABC", 4},
      {"control keys do nothing", "ABC", {1, 9, 10, 31}, "ABC", 4},
      {"other extended keys do nothing", "ABC", {Ext(72), Ext(59)}, "ABC", 4},
      {"everything deleted", "ABC", {kBack, kBack, kBack, kBack}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditField f = StartField(Text(c.initial), 11);
    for (int key : c.keys) Press(f, key);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.pos, c.pos);
  }
}

// Echo's three fields, as these cases trace them, are: whether the cursor steps back a cell, the
// position to rewrite from, and whether a blank follows the rewritten rest. From ABC with the
// cursor at 4, Left gives 3, and x makes ABxC and redraws from 3. Backspace then removes the x,
// steps back and blanks the freed last cell.
TEST(EditField, EchoTellsWhatToWriteAgain) {
  EditField f = StartField(Text("ABC"), 11);
  EXPECT_EQ(Press(f, kLeft).echo, Echo{});
  EXPECT_EQ(Press(f, 'x').echo, (Echo{false, 3, false}));  // from the new character on
  EXPECT_EQ(Press(f, kBack).echo, (Echo{true, 3, true}));  // step back, the rest, a blank
  EXPECT_EQ(Press(f, kHome).echo, Echo{});
  EXPECT_EQ(Press(f, kDel).echo, (Echo{false, 1, true}));
  EXPECT_EQ(Press(f, kBack).echo, Echo{});  // at position 1
  EXPECT_EQ(Press(f, kEnd).echo, Echo{});
  EXPECT_EQ(Press(f, kDel).echo, Echo{});  // after the end
  EXPECT_EQ(Press(f, 13).end, FieldEnd::kEnter);
  EXPECT_EQ(Press(f, 27).end, FieldEnd::kEscape);
}

TEST(EditField, UpperCasingAndTheForbiddenSet) {
  // Upper-casing is on when the options hold a 'u' in either case, and only plain ASCII letters
  // change.
  EXPECT_TRUE(UpperCasing(Text("U")));
  EXPECT_TRUE(UpperCasing(Text("xu")));
  EXPECT_FALSE(UpperCasing(Text("")));
  EXPECT_EQ(TypedKey('a', true), 'A');
  EXPECT_EQ(TypedKey('z', true), 'Z');
  EXPECT_EQ(TypedKey(0x82, true), 0x82);  // accented letters stay
  EXPECT_EQ(TypedKey('a', false), 'a');
  EXPECT_TRUE(IsForbidden(Text("!\""), '"'));
  EXPECT_FALSE(IsForbidden(Text("!\""), 'a'));
}

}  // namespace
}  // namespace velmora
