// What each record is to the reader, from sequences of records: the issue
// scan that start-up, the tool's check and its export view all feed.
#include "magazine/issue_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "magazine/layout.h"
#include "magazine/markers.h"

namespace velmora {
namespace {

std::vector<IssueScan::Step> FeedAll(IssueScan& scan, const std::vector<Text>& records) {
  std::vector<IssueScan::Step> steps;
  for (const Text& t : records) steps.push_back(scan.Feed(t));
  return steps;
}

TEST(IssueScan, SectionsStartAtTheirFirstMarkerAndEndAtTheFirstEnd) {
  std::vector<Text> r = {Text("label"),
                         SectionMarker(Section::kDivisions),
                         Text("News"),
                         SectionMarker(Section::kDivisions),
                         Text(std::string(70, 'x')),
                         EndMarker(),
                         SectionMarker(Section::kLanguage),
                         Text("Quit"),
                         Text("Yes"),
                         EndMarker(),
                         SectionMarker(Section::kLanguage)};
  IssueScan scan;
  const std::vector<IssueScan::Step> s = FeedAll(scan, r);
  EXPECT_TRUE(s[1].starts);
  EXPECT_EQ(s[2].division_line, 1);
  // A second marker inside the section is one of its lines, and starts nothing.
  EXPECT_EQ(s[3].division_line, 2);
  EXPECT_FALSE(s[3].starts);
  EXPECT_EQ(s[3].marker.kind, Marker::kSection);
  EXPECT_TRUE(s[5].ends_divisions);
  EXPECT_EQ(s[5].division_line, 0);
  EXPECT_EQ(s[7].language_line, 1);
  EXPECT_TRUE(s[9].ends_language);
  EXPECT_FALSE(s[10].starts);
  EXPECT_EQ(s[10].language_line, 0);

  EXPECT_EQ(scan.Of(Section::kDivisions).start, 1);
  EXPECT_EQ(scan.Of(Section::kDivisions).lines, 3);
  EXPECT_TRUE(scan.Of(Section::kDivisions).closed);
  EXPECT_EQ(scan.Of(Section::kLanguage).start, 6);
  EXPECT_EQ(scan.Of(Section::kScreens).start, -1);
  // The titles are cut to the menu's width; the quit label is whole.
  ASSERT_EQ(scan.Divisions().size(), 3u);
  EXPECT_EQ(scan.Divisions()[2], Text(std::string(kDivisionNameMax, 'x')));
  EXPECT_EQ(scan.QuitLabel(), Text("Quit"));
}

TEST(IssueScan, ScreensAreTheLinesAfterTheirMarkerWhateverTheyHold) {
  std::vector<Text> r = {Text("label"), SectionMarker(Section::kScreens)};
  for (int k = 1; k <= kScreenLines + 1; ++k) {
    r.push_back(k == 3 ? SectionMarker(Section::kDivisions) : k == 4 ? EndMarker() : Text("art"));
  }
  IssueScan scan;
  const std::vector<IssueScan::Step> s = FeedAll(scan, r);
  for (int k = 1; k <= kScreenLines; ++k) EXPECT_EQ(s[static_cast<size_t>(k + 1)].screen_line, k);
  EXPECT_EQ(s.back().screen_line, 0);
  // A marker among them is a screen line and a section start at once.
  EXPECT_TRUE(s[4].starts);
  EXPECT_TRUE(s[5].ends_divisions);
  EXPECT_TRUE(scan.Of(Section::kScreens).closed);
  EXPECT_TRUE(scan.Of(Section::kDivisions).closed);
}

TEST(IssueScan, DivisionsPastTheCapacityAreCountedButNotKept) {
  IssueScan scan;
  scan.Feed(SectionMarker(Section::kDivisions));
  for (int k = 0; k <= kMaxDivisionLines; ++k) scan.Feed(Text("d"));
  EXPECT_EQ(scan.Of(Section::kDivisions).lines, kMaxDivisionLines + 1);
  EXPECT_EQ(static_cast<int32_t>(scan.Divisions().size()), kMaxDivisionLines);
}

// The article blocks: {records after the marker}, what the scan says of the
// last one.
struct BlockCase {
  const char* name;
  std::vector<std::string> after;  // the records after article 1's marker
  int slot;                        // the last record's head slot, or kBodySlot
  bool ends;                       // it ends the block
};

TEST(IssueScan, BlocksTakeFourHeadLinesThenABodyUpToAnEnd) {
  const std::vector<BlockCase> cases = {
      {"the division line", {"News"}, 0, false},
      {"the date line", {"d", "a", "s", "date"}, 3, false},
      {"an end as the division line is taken as that line", {"-[ end ]-"}, 0, false},
      {"an end as the date line ends the block", {"d", "a", "s", "-[ end ]-"}, 3, true},
      {"a body line", {"d", "a", "s", "date", "text"}, kBodySlot, false},
      {"the end after the body", {"d", "a", "s", "date", "text", "-[ end ]-"}, kBodySlot, true},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    IssueScan scan;
    const IssueScan::Step& marker = scan.Feed(ArticleMarker(1));
    EXPECT_TRUE(marker.article.first);
    IssueScan::Step last;
    for (const std::string& t : c.after) last = scan.Feed(Text(t));
    if (c.slot < kBodySlot) {
      ASSERT_EQ(last.head_count, 1);
      EXPECT_EQ(last.heads[0].number, 1);
      EXPECT_EQ(last.heads[0].slot, c.slot);
      EXPECT_EQ(last.body_of, 0);
    } else {
      EXPECT_EQ(last.head_count, 0);
      EXPECT_EQ(last.body_blocks, 1);
      EXPECT_EQ(last.body_of, c.ends ? 0 : 1);
    }
    EXPECT_EQ(last.ends_blocks, c.ends);
    EXPECT_EQ(scan.Open().empty(), c.ends);
  }
}

TEST(IssueScan, BlocksWithoutAnEndStayOpenUntilOneComes) {
  // Article 1 has no end: article 2's marker is a body line of it.
  IssueScan scan;
  for (const char* t : {"-[ 1 ]-", "d", "a", "s", "date", "text", "-[ 2 ]-", "d"}) {
    scan.Feed(Text(t));
  }
  const IssueScan::Step& s = scan.Feed(Text("a"));
  EXPECT_EQ(s.body_blocks, 1);
  ASSERT_EQ(s.head_count, 1);
  EXPECT_EQ(s.heads[0].number, 2);
  EXPECT_EQ(s.heads[0].slot, 1);
  ASSERT_EQ(scan.Open().size(), 2u);
  // An end as a subject line closes the blocks in their bodies only.
  EXPECT_TRUE(scan.Feed(EndMarker()).ends_blocks);
  ASSERT_EQ(scan.Open().size(), 1u);
  EXPECT_EQ(scan.Open()[0].number, 2);
  EXPECT_EQ(scan.Feed(Text("date")).heads[0].slot, 3);
  EXPECT_EQ(scan.Feed(Text("body")).body_of, 2);
  scan.Feed(EndMarker());
  EXPECT_TRUE(scan.Open().empty());
}

TEST(IssueScan, AgreesWithTheArticleScan) {
  IssueScan scan;
  ArticleScan articles;
  for (int i = 0; i < kFirstArticleRecord + 10; ++i) {
    const Text t = i % 3 == 0 ? ArticleMarker(i / 3) : Text("x");
    const IssueScan::Step& s = scan.Feed(t);
    const ArticleScan::Step a = articles.Feed(t);
    EXPECT_EQ(s.article.counted, a.counted);
    EXPECT_EQ(s.article.indexed, a.indexed);
    EXPECT_EQ(s.at, i);
  }
  EXPECT_EQ(scan.Count(), articles.Count());
  EXPECT_EQ(scan.articles().Index(), articles.Index());
}

}  // namespace
}  // namespace velmora
