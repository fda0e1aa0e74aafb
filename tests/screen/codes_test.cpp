#include "screen/codes.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace velmora {
namespace {

class CodesTest : public ::testing::Test {
 protected:
  Headless h;
  Console con{h.platform()};
  // Writes at the top-left of a cleared screen; returns the visible glyphs
  // and the colours of the first n cells.
  void Write(const std::string& s) {
    con.ClearWindow();
    WriteCodes(con, Text(s));
  }
  std::string Glyphs(int n) { return RowText(con.model(), 1).substr(0, n); }
  std::string Colors(int n) { return RowColors(con.model(), 1).substr(0, 2 * n); }
};

TEST_F(CodesTest, BacktickAndBarCodesSetColoursAndAreNotShown) {
  Write("`1Fab|04c");
  EXPECT_EQ(Glyphs(3), "abc");
  EXPECT_EQ(Colors(3), "1F1F04");
  EXPECT_EQ(con.Foreground(), 4);
  EXPECT_EQ(con.Background(), 0);
  EXPECT_EQ(StripCodes(Text("`1Fab|04c")), "abc");
}

TEST_F(CodesTest, LoadingMessage) {
  const std::string msg = "`08[`0Fchargement en cours`08] `07veuillez patienter...";
  Write(msg);
  EXPECT_EQ(StripCodes(Text(msg)).size(), 43);
  EXPECT_EQ(Glyphs(3), "[ch");
  EXPECT_EQ(Colors(2), "080F");
  EXPECT_EQ(RowColors(con.model(), 1).substr(2 * 20, 6), "080807");
}

struct WriteCase {
  std::string in;
  std::string shown;  // what StripCodes keeps and WriteCodes writes
  int fg_after, bg_after;
};

TEST_F(CodesTest, TableOfCodes) {
  const std::vector<WriteCase> cases = {
      {"`8F", "`8F", 7, 0},    // background 8: no code
      {"`0f", "`0f", 7, 0},    // small f
      {"`G7", "`G7", 7, 0},    // background G
      {"x`", "x`", 7, 0},      // backtick last
      {"x`0", "x`0", 7, 0},    // backtick and one character
      {"a|", "a", 8, 0},       // bar last: dark grey
      {"|16x", "|16x", 7, 0},  // 16: no code
      {"|ab", "", 8, 0},       // no number: dark grey
      {"| 5z", "z", 5, 0},     // blank and 5: magenta
      {"``07x", "`x", 7, 0},   // first backtick written
      {"|00", "", 8, 0},       //
      {"|0", "", 8, 0},        // a single 0 at the end
      {"|5 ", "", 8, 0},       // 5 and a blank spell no number
      {"|+3", "", 3, 0},       //
      {"|$A", "", 10, 0},      //
      {"|-1", "|-1", 7, 0},    // negative: no code
      {"|15", "", 15, 0},      //
      {"`1F|x|", "", 8, 0},    // codes side by side all go
  };
  for (const auto& c : cases) {
    SetColors(con, 7, 0);
    Write(c.in);
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StripCodes(Text(c.in)).str(), c.shown);
    EXPECT_EQ(RowText(con.model(), 1).substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(con.Foreground(), c.fg_after);
    EXPECT_EQ(con.Background(), c.bg_after);
  }
}

TEST(TextHelpers, CenterText) {
  EXPECT_EQ(CenterText(Text("abcde"), 80).size(), 37 + 5);
  EXPECT_EQ(CenterText(Text("`1Fabc"), 29), Text(std::string(13, ' ') + "`1Fabc"));
  EXPECT_EQ(CenterText(Text(std::string(29, 'x')), 29).size(), 29);
  EXPECT_EQ(CenterText(Text(std::string(40, 'x')), 29).size(), 40);
  EXPECT_EQ(CenterText(Text(std::string(250, 'x')), 80).size(), 250);
}

TEST(TextHelpers, WriteLnCodesCutsAt255) {
  Headless h;
  Console con(h.platform());
  con.SetWindow(1, 1, 80, 25);
  WriteLnCodes(con, Text(std::string(254, 'x')));
  // 254 characters fill rows 1-3 and 14 of row 4; only byte 13 follows.
  EXPECT_EQ(con.CursorRow(), 4);
  EXPECT_EQ(con.CursorColumn(), 1);
  con.ClearWindow();
  WriteLnCodes(con, Text(std::string(255, 'x')));
  EXPECT_EQ(con.CursorRow(), 4);
  EXPECT_EQ(con.CursorColumn(), 16);
}

TEST(TextHelpers, Numbers) {
  EXPECT_EQ(NumToText(-12), "-12");
  EXPECT_EQ(NumToText(0), "0");
  EXPECT_EQ(NumToText(INT32_MIN), "-2147483648");
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {" 42", 42},       {"42 ", 0},
      {"$ff", 255},      {"", 0},
      {"   ", 0},        {"-7", -7},
      {"+7", 7},         {"$FFFFFFFF", -1},
      {"$100000000", 0}, {"2147483647", 2147483647},
      {"2147483648", 0}, {"-2147483648", INT32_MIN},
      {"4x", 0},         {"$", 0},
      {"-", 0},          {"$-1", 0},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(TextToNum(Text(in)), want) << in;
}

TEST(TextHelpers, UpperAndRepeat) {
  EXPECT_EQ(UpperText(Text("az\x82{`")), Text("AZ\x82{`"));
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', 3), "xxx");
  EXPECT_EQ(RepeatChar('x', 300).size(), 255);
}

}  // namespace
}  // namespace velmora
