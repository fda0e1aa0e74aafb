// The search across the shelf: what a query matches, the article lines of
// an issue as they stream by, and a whole search on the headless back end.
#include "shelf/shelf_search.h"

#include <gtest/gtest.h>

#include <fstream>

#include "screen/keys.h"
#include "shelf/shelf_screen.h"
#include "support/archives.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::Trimmed;

TEST(ShelfQuery, WholeWordsPhrasesCodesCaseAndAccents) {
  struct Case {
    const char* query;
    const char* line;
    bool matches;
    int start, length, score;
  };
  const Case cases[] = {
      {"ecran",
       "un \x82"
       "cran noir",
       true, 3, 5, 1},                                     // an accent folded
      {"ECRAN", "un `0C\x90`0Ecran", true, 3, 5, 1},       // codes removed, an E acute
      {"cran", "un ecran", false, 0, 0, 0},                // a whole word only
      {"noir ecran", "ecran noir, ecran", true, 6, 4, 3},  // every word, each counted
      {"noir blanc", "ecran noir", false, 0, 0, 0},
      {"\"ecran noir\"", "un ecran  noir", true, 3, 11, 1},  // a phrase, words in a row
      {"\"noir ecran\"", "un ecran noir", false, 0, 0, 0},
      {"l'ecole",
       "a l'\x82"
       "cole",
       true, 2, 1, 2},
      {"", "anything", false, 0, 0, 0},
      {"\"\"", "anything", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const ShelfQuery q{Text(c.query)};
    const std::optional<LineMatch> m = q.Match(Text(c.line));
    ASSERT_EQ(m.has_value(), c.matches);
    if (!m) continue;
    EXPECT_EQ(m->first, (TextMatch{c.start, c.length}));
    EXPECT_EQ(m->score, c.score);
  }
  // Every word once, phrases taken apart: the index only knows which
  // articles hold a word.
  EXPECT_EQ(ShelfQuery(Text("Ecran \"noir  total\" NOIR")).FullTextQuery(),
            "\"ecran\" \"noir\" \"total\"");
}

TEST(ShelfQuery, ArticleLinesAreTheViewersLines) {
  MagazineSource s = testing::TestIssue();
  const std::string bytes = LayOut(s).Bytes();
  std::vector<std::string> seen;
  ArticleLines lines([&seen](int32_t article, int32_t line, const Text& subject, const Text& t) {
    if (line <= 2 || article == 3)
      seen.push_back(std::to_string(article) + ":" + std::to_string(line) + " " + subject.str() +
                     " " + t.str());
  });
  for (size_t at = 0; at + 256 <= bytes.size(); at += 256) {
    Text record;
    std::copy_n(bytes.data() + at, 256, record.record());
    lines.Record(record);
  }
  EXPECT_EQ(lines.Count(), 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:1 first news line 1", "1:2 first news line 2",
                                            "2:1 a feature line 1", "2:2 a feature line 2",
                                            "3:1 second news line 1"}));
}

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(ShelfSearch, FindsLinesInEveryIssueBestFirstAndOpensOne) {
  ScratchDir dir;
  MagazineSource a = testing::TestIssue();
  a.issue_label = "A1";
  a.articles[1].body[4] = Text("the `0Cphoenix`07 rises");
  MagazineSource b = testing::TestIssue();
  b.issue_label = "B2";
  b.articles[0].body[1] = Text("Phoenix, phoenix! " + std::string(60, 'x'));
  Put(dir / "s" / "a" / "VELMORA.DAT", LayOut(a).Bytes());
  ASSERT_TRUE(testing::WriteArchive(dir / "s" / "b.zip", "zip",
                                    {testing::Member("VELMORA.DAT", LayOut(b).Bytes())}));
  Headless h;
  h.Key(key::kFind).Keys("phoenix").Enter().Idle(1000).Snapshot("results");  // the search ends
  h.Down().Enter().Snapshot("viewer").Escape().Snapshot("back").Escape().Escape();
  RunOptions o;
  o.base_dir = dir.path();
  o.path = "s";
  const RunResult r = RunProgram(h.platform(), o);
  EXPECT_EQ(r.status, 0);
  const ScreenModel& results = h.SnapshotOf("results");
  EXPECT_NE(RowText(results, 2).find("2 r\u00e9sultats"), std::string::npos);
  const auto row = [](const ScreenModel& m, int k) {
    const std::string s = RowText(m, kShelfListTop + k - 1);
    return Trimmed(s.substr(3, s.size() - 6));
  };
  // The line with the word twice first.
  EXPECT_EQ(row(results, 1),
            " B2       first news            Phoenix, phoenix! " + std::string(27, 'x'));
  EXPECT_EQ(row(results, 2), " A1       a feature             the phoenix rises");
  // The second opens at its line, highlighted.
  const ScreenModel& viewer = h.SnapshotOf("viewer");
  EXPECT_NE(RowText(viewer, viewer.marked_row).find("the phoenix rises"), std::string::npos);
  EXPECT_NE(RowText(viewer, 25).find("A1"), std::string::npos);
  EXPECT_EQ(row(h.SnapshotOf("back"), 2), row(results, 2));
}

// An issue whose archive is damaged past the line found: the search finds
// the line, opening it fails, and the results' status row says why, as the
// shelf's does when the issue is opened from there.
TEST(ShelfSearch, AResultThatCannotBeOpenedSaysWhyOnTheStatusRow) {
  ScratchDir dir;
  MagazineSource a = testing::TestIssue();
  a.issue_label = "A1";
  a.articles[1].body[4] = Text("the phoenix rises");
  const std::string bytes = LayOut(a).Bytes();
  const fs::path zip = dir / "s" / "a.zip";
  fs::create_directories(zip.parent_path());
  ASSERT_TRUE(testing::WriteArchive(zip, "zip-stored", {testing::Member("VELMORA.DAT", bytes)}));
  // One byte of the label's record changed: the member's check fails.
  std::string archive;
  {
    std::ifstream in(zip, std::ios::binary);
    archive.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = archive.find(bytes.substr(0, 256));
  ASSERT_NE(at, std::string::npos);
  archive[at + 200] = static_cast<char>(archive[at + 200] ^ 0x01);
  Put(zip, archive);
  MagazineSource b = testing::TestIssue();
  b.issue_label = "Z9";
  Put(dir / "s" / "b" / "VELMORA.DAT", LayOut(b).Bytes());

  Headless h;
  h.Key(key::kFind).Keys("phoenix").Enter().Idle(1000).Snapshot("results");  // the search ends
  h.Enter().Snapshot("failed");
  h.Down().Snapshot("moved").Escape().Escape();
  RunOptions o;
  o.base_dir = dir.path();
  o.path = "s";
  EXPECT_EQ(RunProgram(h.platform(), o).status, 0);
  EXPECT_NE(RowText(h.SnapshotOf("results"), 2).find("1 r\u00e9sultat"), std::string::npos);
  const std::string failed = Trimmed(RowText(h.SnapshotOf("failed"), 25));
  EXPECT_EQ(failed.rfind("[erreur] ", 0), 0u) << failed;
  // The next key gives the row back to the keys' help.
  EXPECT_NE(Trimmed(RowText(h.SnapshotOf("moved"), 25)).find("Echap"), std::string::npos);

  // Enter on the shelf (the damaged issue first, by its label) says the same.
  Headless shelf;
  shelf.Enter().Snapshot("failed").Escape();
  (void)RunProgram(shelf.platform(), o);
  EXPECT_EQ(Trimmed(RowText(shelf.SnapshotOf("failed"), 25)), failed);
}

}  // namespace
}  // namespace velmora
