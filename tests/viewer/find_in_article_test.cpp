/*
 * Tests searching inside an article. FindLine is tested as a plain function over a line source: it
 * starts from the line after (or before) the current one, goes round the article's end at most
 * once, and returns the line, the match span and whether it wrapped. The viewer tests script the
 * "/" field and the n and N keys with the headless harness, taking snapshots along the way, then
 * run ViewArticle, which consumes the script. The snapshots are then checked for the highlighted
 * row, the match colours and the status bar.
 */
#include "viewer/find_in_article.h"

#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace velmora::testing {
namespace {

TEST(FindLine, GoesRoundTheEndOnceFromTheLineAfter) {
  // Lines 1 to 6; the word is on lines 2 and 5.
  const auto line_at = [](int32_t n) { return Text(n == 2 || n == 5 ? "a word" : "nothing"); };
  // The upper-case "WORD" still matches "a word", so the case of letters is ignored.
  const TextMatcher word{Text("WORD")};
  struct Case {
    int32_t from;
    FindDirection d;
    int32_t line;
    bool wrapped;
  } cases[] = {
      {1, FindDirection::kForward, 2, false},  {2, FindDirection::kForward, 5, false},
      {5, FindDirection::kForward, 2, true},   {6, FindDirection::kForward, 2, true},
      {6, FindDirection::kBackward, 5, false}, {5, FindDirection::kBackward, 2, false},
      {2, FindDirection::kBackward, 5, true},  {1, FindDirection::kBackward, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::optional<FoundLine> f = FindLine(word, c.from, 6, c.d, line_at);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->line, c.line);
    EXPECT_EQ(f->wrapped, c.wrapped);
    // "word" starts at byte 2 of "a word" and is 4 bytes long.
    EXPECT_EQ(f->match, (TextMatch{2, 4}));
  }
  // The only match on the line it starts from: found last, after going round.
  const auto one = [](int32_t n) { return Text(n == 3 ? "word" : ""); };
  // The start line itself is checked last, and finding it there counts as wrapped.
  EXPECT_EQ(FindLine(word, 3, 6, FindDirection::kForward, one), (FoundLine{3, {0, 4}, true}));
  EXPECT_FALSE(FindLine(TextMatcher{Text("absent")}, 1, 6, FindDirection::kForward, line_at));
  // With a line count of 0 there is nothing to search, so no line is found.
  EXPECT_FALSE(FindLine(word, 1, 0, FindDirection::kForward, line_at));
}

class FindInArticleTest : public ViewerTest {
 protected:
  // Article 1 of 40 lines: a word at the first line, one split by colour
  // codes and accented on line 20, the last word on line 40.
  void LoadArticle() {
    MagazineSource source = TestIssue();
    std::vector<Text> body = NumberedLines(40);
    body[0] = Text("premier mot");
    // The colour codes inside the word and its accented first byte must still let "ecran" match.
    body[19] = Text("un `0C\x90`07CR`0Ban vert");
    body[39] = Text("le mot de la fin");
    source.articles[0].body = body;
    Load(source);
  }
  // Returns the page row whose first cell has foreground colour 15, the highlight, or 0 when no
  // row is highlighted.
  static int HighlightedLine(const ScreenModel& m) {
    for (int r = kPageArea.top; r <= kPageArea.bottom; ++r)
      if (m.at(1, r).fg() == 15) return r;
    return 0;
  }
  static std::string Row(const ScreenModel& m, int r) { return Trimmed(m, r); }
  // RowColors gives two hex digits per cell, so cells from to from+n-1 sit at offset 2*(from-1)
  // with length 2*n.
  static std::string Colors(const ScreenModel& m, int r, int from, int n) {
    return RowColors(m, r).substr(2 * (from - 1), 2 * n);
  }
};

TEST_F(FindInArticleTest, FindsMarksAndGoesOnWithNAndShiftN) {
  LoadArticle();
  h().Keys("/ecran").Enter().Snapshot("found");
  h().Key('n').Snapshot("last").Key('n').Snapshot("wrapped").Idle(2500).Snapshot("later");
  h().Key('N').Snapshot("back").Down().Snapshot("moved").Escape();
  // ViewArticle runs every scripted key, and ScriptDone confirms that none were left over.
  ViewArticle(ctx(), 1);
  EXPECT_TRUE(h().ScriptDone());

  const ScreenModel& found = h().SnapshotOf("found");
  // Line 20 is highlighted, with four lines above it.
  const int row = HighlightedLine(found);
  EXPECT_EQ(Row(found, row),
            "un \xC3\x89"
            "CRan vert");
  EXPECT_EQ(Row(found, kPageArea.top), "line 16");
  // Cells 1 to 3, "un ", keep the highlight colour 0F, and the match starts at cell 4 in colour
  // 30.
  EXPECT_EQ(Colors(found, row, 1, 5), "0F0F0F3030");  // "ECRan" marked
  // The five marked cells end at cell 8, and cell 9 is back to the highlight colour.
  EXPECT_EQ(Colors(found, row, 4, 6), "30303030300F");

  // "n" without the word typed again: "mot" was not the word, "ecran" is.
  const ScreenModel& last = h().SnapshotOf("last");
  // n searches again for the last word typed, and since there is only one "ecran" it lands on the
  // same line.
  EXPECT_EQ(Row(last, HighlightedLine(last)),
            "un \xC3\x89"
            "CRan vert");  // the only ecran
  const ScreenModel& wrapped = h().SnapshotOf("wrapped");
  // Passing the article's end on the way round shows a note on the status row.
  EXPECT_EQ(Row(wrapped, kStatusRow),
            " recherche reprise au d\xC3\xA9"
            "but");
  // After 2.5 seconds idle, the note gives way to the usual status bar.
  EXPECT_NE(Row(h().SnapshotOf("later"), kStatusRow).find("velmora v2.0b"), std::string::npos);
  const ScreenModel& moved = h().SnapshotOf("moved");
  // Moving the current line drops the match colour from cell 4.
  EXPECT_EQ(Colors(moved, HighlightedLine(moved), 4, 1), "0F");  // the mark is gone
}

TEST_F(FindInArticleTest, FirstAndLastLinesAndTheEnds) {
  LoadArticle();
  // From line 1, "mot" is next on line 40; "n" from there goes round to line 1.
  h().Keys("/MOT").Enter().Snapshot("last").Key('n').Snapshot("first").Key('N').Snapshot("back");
  h().Escape();
  ViewArticle(ctx(), 1);
  const ScreenModel& last = h().SnapshotOf("last");
  EXPECT_EQ(Row(last, HighlightedLine(last)), "le mot de la fin");
  EXPECT_EQ(Row(last, kPageArea.bottom), "le mot de la fin");  // the page ends with the article
  const ScreenModel& first = h().SnapshotOf("first");
  EXPECT_EQ(HighlightedLine(first), kPageArea.top);
  EXPECT_EQ(Row(first, kPageArea.top), "premier mot");
  // "premier " takes 8 cells, so "mot" is marked in cells 9 to 11.
  EXPECT_EQ(Colors(first, kPageArea.top, 9, 3), "303030");
  const ScreenModel& back = h().SnapshotOf("back");
  EXPECT_EQ(Row(back, HighlightedLine(back)), "le mot de la fin");
  // A backward search that wraps has its own note.
  EXPECT_EQ(Row(back, kStatusRow), " recherche reprise \xC3\xA0 la fin");
}

TEST_F(FindInArticleTest, NothingFoundEmptyFieldAndEscapeMoveNothing) {
  LoadArticle();
  // n before any search has been made moves nothing.
  h().Down().Snapshot("before").Key('n').Snapshot("no word");  // nothing searched yet
  h().Keys("/absent").Enter().Snapshot("none").Idle(2500).Snapshot("after");
  h().Key('/').Enter().Snapshot("empty");
  h().Keys("/mot").Escape().Snapshot("escaped").Escape();
  ViewArticle(ctx(), 1);
  const ScreenModel& before = h().SnapshotOf("before");
  const ScreenModel& none = h().SnapshotOf("none");
  // Only the failed search beeps; the empty field and Escape are silent.
  EXPECT_EQ(h().Beeps(), 1);
  EXPECT_EQ(Row(none, kStatusRow), " introuvable");
  // A search that finds nothing leaves every page row as it was.
  for (int r = kPageArea.top; r <= kPageArea.bottom; ++r) EXPECT_EQ(Row(none, r), Row(before, r));
  EXPECT_EQ(HighlightedLine(none), HighlightedLine(before));
  for (const char* name : {"after", "empty", "escaped", "no word"}) {
    SCOPED_TRACE(name);
    const ScreenModel& m = h().SnapshotOf(name);
    EXPECT_EQ(Row(m, kStatusRow), Row(before, kStatusRow));
    EXPECT_EQ(HighlightedLine(m), HighlightedLine(before));
    EXPECT_EQ(Row(m, kPageArea.top), Row(before, kPageArea.top));
  }
}

}  // namespace
}  // namespace velmora::testing
