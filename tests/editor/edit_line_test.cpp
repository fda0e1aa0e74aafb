/*
 * Drives EditLine through a headless platform. Each test queues keys and named snapshots, then
 * calls Edit, which consumes them until Enter or Escape. The test checks the returned text and
 * each snapshot's cells, hex colour pairs and cursor column. The fixture opens a one-row window on
 * row 25 in colours 7 on 1.
 */
#include "editor/edit_line.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "screen/codes.h"

namespace velmora {
namespace {

constexpr const char* kPrompt =
    " `18[`17\x82"
    "crire cet article dans quel fichier`18] ";
constexpr const char* kForbidden = "!@#$%^&*()_-=+][;',<>?`\"";

// The field on row 25 as the viewer asks for a file name.
class EditLineTest : public ::testing::Test {
 protected:
  EditLineTest() {
    con.SetWindow(1, 25, 80, 25);
    con.MoveCursor(1, 1);
    SetColors(con, 7, 1);
    con.ClearLineEnd();
  }
  Text Edit(const Text& initial = Text(), const char* options = "U",
            const char* forbidden = kForbidden) {
    con.MoveCursor(1, 1);
    // 11 is the field's width. Going by the 1F cells the tests expect, 15 and 1 are the field's
    // colours, while the caller's 7 on 1 shows as 17.
    return EditLine(con, Text(kPrompt), initial, Text(options), Text(forbidden), 11, 15, 1);
  }
  // Columns 41-51 (the prompt's "é" takes two bytes of UTF-8 before them).
  std::string Field(const ScreenModel& m) { return RowText(m, 25).substr(41, 11); }
  // Colours take two hex digits per cell and ignore the é's extra byte, so the field's columns 41
  // to 51 start at offset 2 * 40.
  std::string FieldColors(const ScreenModel& m) { return RowColors(m, 25).substr(2 * 40, 22); }

  Headless h;
  Console con{h.platform()};
};

TEST_F(EditLineTest, PromptAndFieldWhileTyping) {
  h.Keys("abc").Snapshot("typing").Enter();
  EXPECT_EQ(Edit(), "ABC");
  const ScreenModel& m = h.SnapshotOf("typing");
  EXPECT_EQ(RowText(m, 25).substr(0, 41), " [écrire cet article dans quel fichier] ");
  EXPECT_EQ(m.at(3, 25).ch, 130);
  EXPECT_EQ(RowColors(m, 25).substr(0, 8), "17181717");
  EXPECT_EQ(RowColors(m, 25).substr(2 * 37, 6), "171818");
  EXPECT_EQ(Field(m), "ABC        ");
  EXPECT_EQ(FieldColors(m), "1F1F1F1F1F1F1F1F1F1F1F");
  EXPECT_EQ(RowColors(m, 25).substr(2 * 51, 2), "17");  // the row after the field
  EXPECT_EQ(m.cursor_col, 44);
  // The caller's colours again, whatever the prompt's codes and the field set.
  EXPECT_EQ(con.Colors(), (ColorPair{7, 1}));
}

TEST_F(EditLineTest, ABarIsShownAsItselfAndTheCellsLineUp) {
  // Home, Right and Del move to the '|' in the field's second cell and delete it, which leaves the
  // cursor at column 42.
  h.Keys("a|1b").Snapshot("bar").Extended(71).Extended(77).Extended(83).Snapshot("deleted").Enter();
  EXPECT_EQ(Edit(), "A1B");
  EXPECT_EQ(RowText(h.SnapshotOf("bar"), 25).substr(41, 4), "A|1B");
  EXPECT_EQ(FieldColors(h.SnapshotOf("bar")).substr(0, 8), "1F1F1F1F");
  EXPECT_EQ(RowText(h.SnapshotOf("deleted"), 25).substr(41, 4), "A1B ");
  EXPECT_EQ(h.SnapshotOf("deleted").cursor_col, 42);
}

TEST_F(EditLineTest, ForbiddenKeysAreSeenUpperCasedAndScanCodesAreNotFiltered) {
  // "q" becomes "Q", which is refused; the Left key's scan code 75 is "K".
  h.Keys("qab").Extended(75).Keys("c").Enter();
  // The Left key still moved the cursor although 'K' is forbidden, so 'c' is inserted before B.
  EXPECT_EQ(Edit(Text(), "u", "QK"), "ACB");
  h.Keys("q!").Enter();
  // With no 'U' in the options, 'q' stays lower case and passes, while '!' is refused.
  EXPECT_EQ(Edit(Text(), "", "Q!"), "q");
}

TEST_F(EditLineTest, EscapeReturnsTheInitialTextAndEnterAnEmptyOne) {
  h.Key(8).Key(8).Keys("xy").Escape();
  EXPECT_EQ(Edit(Text("INIT")), "INIT");
  h.Key(8).Key(8).Key(8).Key(8).Enter();
  EXPECT_EQ(Edit(Text("INIT")), "");
}

TEST_F(EditLineTest, AFullFieldIgnoresATwelfthCharacterAndBackspaceBlanksTheLastCell) {
  h.Keys("abcdefghijkl").Snapshot("full").Key(8).Snapshot("back").Enter();
  // K fills the eleventh cell and the cursor sits after it at 52. Backspace removes K again, so
  // only ten characters come back.
  EXPECT_EQ(Edit(), "ABCDEFGHIJ");
  EXPECT_EQ(RowText(h.SnapshotOf("full"), 25).substr(41, 12), "ABCDEFGHIJK ");
  EXPECT_EQ(h.SnapshotOf("full").cursor_col, 52);
  EXPECT_EQ(Field(h.SnapshotOf("back")), "ABCDEFGHIJ ");
  EXPECT_EQ(FieldColors(h.SnapshotOf("back")).substr(20), "1F");
  EXPECT_EQ(h.SnapshotOf("back").cursor_col, 51);
}

TEST_F(EditLineTest, EveryCallStartsInInsertMode) {
  h.Extended(82).Enter();
  Edit();
  h.Extended(71).Keys("x").Enter();
  // Ins switched the first call to overwrite, but this call inserts again, so x typed at Home goes
  // before AB and is upper-cased.
  EXPECT_EQ(Edit(Text("AB")), "XAB");
}

}  // namespace
}  // namespace velmora
