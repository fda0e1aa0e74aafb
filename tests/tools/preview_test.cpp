/*
 * Tests the preview's functions without a terminal. BuildPreview turns in-memory sources into an
 * issue and its errors. PreviewFrame draws the rows for a place, a view and a scroll offset, at a
 * given time of day, and PreviewKey maps one key on a place to the next place or to a quit. View 0
 * is the title screen and kPreviewMenu the main menu; kPreviewScreens is the first article, and
 * each later article is one view further.
 */
#include "preview.h"

#include <gtest/gtest.h>

#include "export.h"
#include "screen/keys.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

// Rows are counted from 1, as the tests' row constants are, so RowText(rows, 7) gives the text of
// element 6.
std::string RowText(const Rows& rows, int row) {
  return RowsText(Rows(rows.begin() + row - 1, rows.begin() + row));
}

TEST(PreviewTest, FramesDrawTheScreensAndTheArticlesAsTheReaderDoes) {
  const PreviewIssue issue = BuildPreview(testing::SmallSources());
  ASSERT_TRUE(issue.errors.empty());
  const TimeOfDay noon{12, 34, 0, 0};
  EXPECT_EQ(RowText(PreviewFrame(issue, {0, 0}, noon), 1), "╔══ Title ══╗\n");
  // The main menu with the divisions in their window, the first one's list.
  const Rows menu = PreviewFrame(issue, {kPreviewMenu, 0}, noon);
  EXPECT_EQ(RowText(menu, 1), "menu row 1\n");
  EXPECT_NE(RowsText(menu).find("News"), std::string::npos);
  EXPECT_NE(RowText(menu, kArticleListArea.top).find("First things"), std::string::npos);
  // An article: its subject and author in the header, the body on the
  // page, the status bar with the clock and the label.
  const Rows article = PreviewFrame(issue, {kPreviewScreens, 0}, noon);
  ASSERT_EQ(article.size(), 25u);
  EXPECT_EQ(RowText(article, kHeaderSubjectRow).substr(kHeaderTextColumn - 1), "First things\n");
  EXPECT_EQ(RowText(article, kHeaderAuthorRow).substr(kHeaderTextColumn - 1), "Ann\n");
  // The first body line is row 7, so the "|14" line, third in the body, is row 9 and element 8;
  // its first cell takes foreground 14 from that code.
  EXPECT_EQ(RowText(article, 7), "Line one.\n");
  EXPECT_EQ(article[8][0].fg(), 14);  // "|14Line three"
  EXPECT_NE(RowText(article, 25).find("12:34"), std::string::npos);
  EXPECT_NE(RowText(article, 25).find("S1"), std::string::npos);

  // A build with errors shows them.
  MemorySourceFiles broken = testing::SmallSources();
  broken.files["articles/02-letter.txt"] = "subject: no empty line after the header\n";
  const PreviewIssue bad = BuildPreview(broken);
  ASSERT_FALSE(bad.errors.empty());
  const std::string shown = RowsText(PreviewFrame(bad, {kPreviewMenu, 0}, noon));
  EXPECT_NE(shown.find("do not build"), std::string::npos);
  EXPECT_NE(shown.find("articles/02-letter.txt"), std::string::npos) << shown;
}

TEST(PreviewTest, TheReadersKeysMoveBetweenScreensAndArticles) {
  MemorySourceFiles sources = testing::SmallSources();
  std::string body;
  // Forty body lines give scrolling room: with 18 rows a page, the largest offset is 40 - 18 = 22,
  // which both PageDown from 18 and End reach.
  for (int i = 1; i <= 40; ++i) body += "line " + std::to_string(i) + "\n";
  sources.files["articles/01-first.txt"] =
      "division: News\nauthor: A\nsubject: Long\ndate: 01/01/24\n\n" + body;
  const PreviewIssue issue = BuildPreview(sources);
  ASSERT_TRUE(issue.errors.empty());
  const int first = kPreviewScreens, last = kPreviewScreens + 2;
  struct Case {
    PreviewPlace from;
    uint8_t key;
    bool extended;
    PreviewPlace to;
    bool quit;
  };
  // Next and Previous stop at the first and last views instead of wrapping, Left from the first
  // article goes to help, PageDown on a screen goes to the next view, and among these cases quit
  // is set only for Escape on the menu.
  const Case cases[] = {
      {{0, 0}, key::kNext, false, {1, 0}, false},
      {{0, 0}, key::kPrevious, false, {0, 0}, false},  // held at the first
      {{0, 0}, scan::kRight, true, {1, 0}, false},
      {{last, 0}, key::kNext, false, {last, 0}, false},  // and at the last
      {{first, 0}, scan::kLeft, true, {kPreviewHelp, 0}, false},
      {{0, 0}, key::kEnter, false, {kPreviewMenu, 0}, false},
      {{kPreviewMenu, 0}, key::kEnter, false, {first, 0}, false},
      {{first, 5}, key::kHelp, false, {kPreviewHelp, 0}, false},
      {{first, 5}, scan::kF1, true, {kPreviewHelp, 0}, false},
      {{first, 0}, scan::kDown, true, {first, 1}, false},
      {{first, 0}, scan::kUp, true, {first, 0}, false},
      {{first, 0}, scan::kPageDown, true, {first, 18}, false},
      {{first, 18}, scan::kPageDown, true, {first, 22}, false},  // 40 lines, 18 a page
      {{first, 9}, scan::kEnd, true, {first, 22}, false},
      {{first, 9}, scan::kHome, true, {first, 0}, false},
      {{0, 0}, scan::kPageDown, true, {1, 0}, false},
      {{first + 1, 0}, key::kEscape, false, {kPreviewMenu, 0}, false},
      {{kPreviewMenu, 0}, key::kEscape, false, {kPreviewMenu, 0}, true},
  };
  for (const Case& c : cases) {
    const PreviewMove m = PreviewKey(issue, c.from, c.key, c.extended);
    EXPECT_EQ(m.place, c.to) << "view " << c.from.view << " key " << int(c.key);
    EXPECT_EQ(m.quit, c.quit) << "view " << c.from.view << " key " << int(c.key);
  }
  // An issue that lost articles keeps the place inside it.
  EXPECT_EQ(KeepInside(BuildPreview(testing::SmallSources()), {last + 5, 30}),
            (PreviewPlace{last, 0}));
}

}  // namespace
}  // namespace velmora::tool
