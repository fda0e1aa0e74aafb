#include "viewer/status_bar.h"

#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace velmora::testing {
namespace {

TEST(StatusTexts, ClipText) {
  const std::string twenty(20, 'x');
  EXPECT_EQ(ClipText(Text(twenty)), twenty);
  EXPECT_EQ(ClipText(Text(twenty + "yz")), twenty);
  EXPECT_EQ(ClipText(Text("short")), "short");
  EXPECT_EQ(ClipText(Text("`0C" + twenty)), "`0C" + std::string(17, 'x'));  // codes count
}

TEST(StatusTexts, ClockText) {
  EXPECT_EQ(ClockText(9, 5), "`1709`10:`1705");
  EXPECT_EQ(ClockText(0, 0), "`1700`10:`1700");
  EXPECT_EQ(ClockText(23, 59), "`1723`10:`1759");
}

TEST(StatusTexts, ProgressText) {
  const std::vector<std::tuple<int32_t, int32_t, std::string>> cases = {
      {2, 3, "66%"},    // the remainder is dropped
      {1, 150, "0% "},  // one digit: a blank after it
      {5, 10, "50%"},  {9, 10, "90%"},  {10, 10, "eof"},
      {1, 1, "eof"},   {1, 0, "eof"},  // an article without lines
      {1, 40, "2% "},  {39, 40, "97%"},
  };
  for (const auto& [cur, n, want] : cases) EXPECT_EQ(ProgressText(cur, n), want) << cur << "/" << n;
}

TEST(StatusTexts, LabelThatFits) {
  EXPECT_EQ(LabelThatFits(Text("T1"), 3), "T1");
  EXPECT_EQ(LabelThatFits(Text("V01"), 3), "V01");
  EXPECT_EQ(LabelThatFits(Text("ABCDEF"), 3), "ABC");
  EXPECT_EQ(LabelThatFits(Text("`0EV`0C12345"), 3), "`0EV`0C12");  // codes take no cell
  EXPECT_EQ(LabelThatFits(Text("ab|15cd"), 3), "ab|15c");
  EXPECT_EQ(LabelThatFits(Text(""), 3), "");
}

// The status bar as drawn: glyphs and colours cell by cell.
class StatusBarTest : public ViewerTest {
 protected:
  void Draw(const Text& label, int hour, int minute, int32_t cur = 1) {
    MagazineSource source = TestIssue();
    source.issue_label = label;
    Load(source);
    h().SetTime(hour, minute);
    OpenArticle(ctx(), s, 2);  // 40 lines
    s.pos.cur = cur;
    ctx().con.SetWindow(48, 4, 76, 7);  // whatever the caller has current
    before = ctx().con.State();
    DrawViewer(ctx(), s);
  }
  ConsoleState before{};
  // The row's code page 437 bytes.
  std::string Bytes(int row) {
    std::string out;
    for (int c = 1; c <= kScreenCols; ++c) out += static_cast<char>(screen().at(c, row).ch);
    return out;
  }
  ViewerState s;
};

// Colours of the row from spans: each piece's length in the colour given.
std::string Spans(std::initializer_list<std::pair<int, const char*>> spans) {
  std::string out;
  for (const auto& [n, colour] : spans)
    for (int i = 0; i < n; ++i) out += colour;
  return out;
}

TEST_F(StatusBarTest, RowTwentyFiveByteForByte) {
  Draw(Text("T1"), 9, 5);
  EXPECT_EQ(RowText(screen(), kStatusRow),
            " [velmora v2.0b] [quesk]  time [09:05]  complétion [2% ]  aide [f1] ▐  mag #T1  ");
  const std::string colours = Spans({
      {1, "17"},   // blank
      {1, "10"},   // [
      {13, "1F"},  // velmora v2.0b
      {3, "10"},   // "] ["
      {5, "17"},   // quesk
      {3, "10"},   // "]  "
      {5, "1F"},   // "time "
      {1, "10"},   // [
      {2, "17"},   // 09
      {1, "10"},   // :
      {2, "17"},   // 05
      {3, "10"},   // "]  "
      {11, "1F"},  // "complétion "
      {1, "10"},   // [
      {3, "1F"},   // the progress field
      {3, "10"},   // "]  "
      {5, "1F"},   // "aide "
      {1, "10"},   // [
      {2, "17"},   // f1
      {2, "10"},   // "] "
      {3, "10"},   // half block and two blanks
      {4, "17"},   // "mag "
      {3, "1F"},   // # and the label
      {2, "17"},   // the rest of the row
  });
  EXPECT_EQ(RowColors(screen(), kStatusRow), colours);
  // The drawings give back the window, the cursor and the colours found.
  EXPECT_EQ(ctx().con.State(), before);
  EXPECT_EQ(s.LastMinute, 5);
}

TEST_F(StatusBarTest, TheFixedTextsAreCodePage437) {
  Draw(Text("T1"), 0, 0);
  EXPECT_EQ(screen().at(46, kStatusRow).ch, 130);  // é
  EXPECT_EQ(screen().at(69, kStatusRow).ch, 222);  // the half block
  EXPECT_EQ(RowText(screen(), kStatusRow).substr(31, 7), "[00:00]");
}

TEST_F(StatusBarTest, ALongLabelIsCutToTheCellsLeft) {
  Draw(Text("`0EV`0C12345678"), 12, 0);
  const std::string row = RowText(screen(), kStatusRow);
  EXPECT_EQ(row.substr(0, 16), " [velmora v2.0b]");
  EXPECT_EQ(RowText(screen(), kStatusRow).substr(row.size() - 5), "#V12 ");
  EXPECT_EQ(RowColors(screen(), kStatusRow).substr(2 * 75), "1F0E0C0C17");
}

// Bytes that the console acts on rather than shows take their own cell and
// show their glyph: no label moves the cursor out of columns 77 to 79.
TEST_F(StatusBarTest, ControlBytesInTheLabelShowAsGlyphs) {
  Draw(Text("T1"), 12, 0);
  const std::string fixed = Bytes(kStatusRow).substr(0, 76);
  const std::string fixed_colours = RowColors(screen(), kStatusRow).substr(0, 2 * 76);
  std::vector<std::string> rows;
  for (int r = 1; r < kStatusRow; ++r) rows.push_back(RowText(screen(), r));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\nb", "a\nb"},          // a line feed would scroll the row away
      {"\r12", "\r12"},          // a carriage return would overwrite columns 1 and 2
      {"a\bZ", "a\bZ"},          // a backspace would overwrite the label's first cell
      {"\a`1Eab", "\aab"},       // a bell would beep at every redraw
      {"\n\n\n\n\n", "\n\n\n"},  // cut to the three cells like any label
  };
  for (const auto& [label, shown] : cases) {
    const int beeps = h().Beeps();
    Draw(Text(label), 12, 0);
    EXPECT_EQ(Bytes(kStatusRow).substr(0, 76), fixed) << label;
    EXPECT_EQ(RowColors(screen(), kStatusRow).substr(0, 2 * 76), fixed_colours) << label;
    EXPECT_EQ(Bytes(kStatusRow).substr(76, shown.size()), shown) << label;
    EXPECT_EQ(Bytes(kStatusRow).substr(76 + shown.size()), std::string(4 - shown.size(), ' '));
    EXPECT_EQ(h().Beeps(), beeps) << label;
    for (int r = 1; r < kStatusRow; ++r) EXPECT_EQ(RowText(screen(), r), rows[r - 1]) << label;
  }
}

TEST_F(StatusBarTest, ProgressFieldIsRedrawnWhole) {
  Draw(Text("T1"), 12, 0, 39);
  EXPECT_EQ(Bytes(kStatusRow).substr(51, 5), "[97%]");
  s.pos.cur = 1;
  DrawProgress(ctx(), s);
  EXPECT_EQ(Bytes(kStatusRow).substr(51, 5), "[2% ]");
  s.pos.cur = 40;
  DrawProgress(ctx(), s);
  EXPECT_EQ(Bytes(kStatusRow).substr(51, 5), "[eof]");
  EXPECT_EQ(RowColors(screen(), kStatusRow).substr(2 * 52, 6), "1F1F1F");
}

TEST_F(StatusBarTest, HeaderShowsSubjectAndAuthorClippedWithCodesCounted) {
  MagazineSource source = TestIssue();
  source.articles[0].author = "`0Cabcdefghijklmnopqrstuvwxyz";
  source.articles[0].subject = Text(std::string(20, 's'));
  Load(source);
  OpenArticle(ctx(), s, 1);
  DrawViewer(ctx(), s);
  EXPECT_EQ(RowText(screen(), 5).substr(0, 12), "header row 5");
  EXPECT_EQ(Trimmed(screen(), 5).substr(48), "abcdefghijklmnopq");
  EXPECT_EQ(RowColors(screen(), 5).substr(2 * 48, 4), "0C0C");
  EXPECT_EQ(Trimmed(screen(), 4).substr(48), std::string(20, 's'));
  EXPECT_EQ(RowColors(screen(), 4).substr(2 * 48, 4), "0707");
  EXPECT_EQ(Trimmed(screen(), 1), "header row 1");
  EXPECT_EQ(Trimmed(screen(), 6), "header row 6");
}

}  // namespace
}  // namespace velmora::testing
