/*
 * Checks what loading an issue leaves in the magazine's tables: label, article count and start
 * index, division names with the quit item, language lines, screen lines and the language work
 * file. Most tests build records with the fixture's writer, write them into a scratch directory
 * and load them through Loaded. One loads a work file with a scan made while writing. The last
 * works RecordFile's error codes and positions directly.
 */
#include "magazine/magazine.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using testing::Loaded;
using testing::ScratchDir;
using testing::TestIssue;
using testing::WriteIssue;

// With no body, each article written from this takes six records: its marker, four head lines and
// an end. That is the 4999 * 6 spacing the capacity test expects.
ArticleSource Article(const char* division) {
  ArticleSource a;
  a.division = division;
  a.author = "a";
  a.subject = "s";
  a.date = "d";
  return a;
}

TEST(Magazine, LoadsLabelCountIndexDivisionsAndQuitItem) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Loaded l(dir.path());
  Magazine& m = l.ctx.mag;
  EXPECT_EQ(m.IssueLabel, "T1");
  EXPECT_EQ(m.ArticleCount, 4);
  EXPECT_EQ(m.ArticleStartOf(1), 132);
  // The second article's marker lies nine records after the first's, at record 141.
  EXPECT_EQ(m.ArticleStartOf(2), 132 + 5 + 3 + 1);
  EXPECT_EQ(m.DivisionCount, 4);
  EXPECT_EQ(m.Division(2), "`0Bfeatures");
  // The quit item comes after the three divisions, so the count is 4 and item 4 is the quit label.
  EXPECT_EQ(m.Division(4), "quitter");
  EXPECT_EQ(m.ReadLanguageLine(2), "second line");
  EXPECT_THROW(m.ReadLanguageLine(3), FileFailure);
}

TEST(Magazine, CountAndIndexFollowTheUnbrokenRun) {
  // Markers 1, 3, 2, 3 from record 132: three articles, the third indexed at
  // the second "-[ 3 ]-".
  MagazineSource s = TestIssue();
  s.articles.clear();
  MagazineWriter w = LayOut(s);
  w.Article(1, Article("news")).Article(3, Article("news"));
  // RecordCount before an article is written is the record its marker lands on, which the index
  // must name.
  const int32_t two = w.RecordCount();
  w.Article(2, Article("news"));
  const int32_t three = w.RecordCount();
  w.Article(3, Article("news")).Article(5, Article("news"));
  ScratchDir dir;
  WriteIssue(dir.path(), w);
  Loaded l(dir.path());
  // Marker 5 follows the second 3 with no 4 between, so the run, and with it the count, stops at
  // three.
  EXPECT_EQ(l.ctx.mag.ArticleCount, 3);
  EXPECT_EQ(l.ctx.mag.ArticleStartOf(2), two);
  EXPECT_EQ(l.ctx.mag.ArticleStartOf(3), three);
}

TEST(Magazine, ArticlesBeforeRecord132AreCountedButNotIndexed) {
  MagazineSource s = TestIssue();
  s.articles.clear();
  MagazineWriter w;
  // Article 1 goes right after the label, ahead of the screens and sections, so its marker sits
  // before record 132.
  w.Record("T1").Article(1, Article("news")).Marker("ansis");
  for (const Text& t : s.screen_lines) w.Record(t);
  w.Section("divisions", s.divisions).Section("language", s.language);
  ScratchDir dir;
  WriteIssue(dir.path(), w);
  Loaded l(dir.path());
  EXPECT_EQ(l.ctx.mag.ArticleCount, 1);
  // It is counted, but its start is left at 0.
  EXPECT_EQ(l.ctx.mag.ArticleStartOf(1), 0);
}

TEST(Magazine, TextsAreCutToTheirFields) {
  MagazineSource s = TestIssue();
  s.divisions = {Text(std::string(70, 'd'))};
  s.language = {Text(std::string(65, 'q'))};
  ScratchDir dir;
  WriteIssue(dir.path(), s);
  Loaded l(dir.path());
  EXPECT_EQ(l.ctx.mag.Division(1).size(), 60);
  // Item 2 is the quit item, taken from the language's first line and cut to 60 like a division
  // name.
  EXPECT_EQ(l.ctx.mag.Division(2), std::string(60, 'q'));
}

TEST(Magazine, EmptyDivisionsSectionLeavesOnlyTheQuitItem) {
  MagazineSource s = TestIssue();
  s.divisions.clear();
  ScratchDir dir;
  WriteIssue(dir.path(), s);
  Loaded l(dir.path());
  EXPECT_EQ(l.ctx.mag.DivisionCount, 1);
  EXPECT_EQ(l.ctx.mag.Division(1), "quitter");
}

TEST(Magazine, OversizedFilesStayWithinTheTables) {
  MagazineSource s = TestIssue();
  s.divisions.clear();
  for (int i = 1; i <= 250; ++i) s.divisions.push_back(Text("div " + std::to_string(i)));
  s.articles.assign(5003, Article("div 1"));
  ScratchDir dir;
  WriteIssue(dir.path(), s);
  Loaded l(dir.path());
  // Caps: 5003 articles give 5000, and 250 divisions keep 199 plus the quit item, 200 in all.
  EXPECT_EQ(l.ctx.mag.ArticleCount, 5000);
  EXPECT_EQ(l.ctx.mag.ArticleStartOf(5000), l.ctx.mag.ArticleStartOf(1) + 4999 * 6);
  EXPECT_EQ(l.ctx.mag.DivisionCount, 200);
  EXPECT_EQ(l.ctx.mag.Division(199), "div 199");
  EXPECT_EQ(l.ctx.mag.Division(200), "quitter");
}

TEST(Magazine, LanguageWorkFileCopiesRecordsByteForByte) {
  MagazineSource s = TestIssue();
  s.language = {WithFill("quitter", 0xAB), WithFill("", 0x5A)};
  ScratchDir dir;
  WriteIssue(dir.path(), s);
  Loaded l(dir.path());
  const std::string copy = testing::ReadFile(dir / "TEMP" / "LANGUAGE.DAT");
  ASSERT_EQ(copy.size(), 512u);
  const Text& first = s.language[0];
  EXPECT_EQ(copy.substr(0, 256), std::string(reinterpret_cast<const char*>(first.record()), 256));
  // Byte 256 opens the second record, whose text is empty; byte 511 is its last fill byte, so the
  // fill past the text is copied as well.
  EXPECT_EQ(static_cast<uint8_t>(copy[256]), 0);
  EXPECT_EQ(static_cast<uint8_t>(copy[511]), 0x5A);
}

// A magazine out of an archive is scanned as it is written; that scan
// stands for reading the file again only when it saw the whole file.
TEST(Magazine, AScanMadeWhileWritingCountsOnlyWhenItSawTheWholeFile) {
  MagazineSource s = TestIssue();
  s.articles.clear();
  MagazineWriter w = LayOut(s);
  w.Article(1, Article("news")).Article(3, Article("news")).Article(2, Article("news"));
  w.Article(3, Article("news")).Article(4, Article("news"));
  const std::string& bytes = w.Bytes();
  ScratchDir ref_dir;
  WriteIssue(ref_dir.path(), w);
  Loaded ref(ref_dir.path());

  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // The scans see the whole file, half of it and nothing. Only the first may stand for reading the
  // file, yet all three loads must give the same tables as the reference.
  for (const size_t seen : {bytes.size(), bytes.size() / 2, size_t{0}}) {
    SCOPED_TRACE(seen);
    IssueScanOfBytes written;
    written.Feed(data, seen);
    ScratchDir dir;
    Headless h;
    Console con(h.platform());
    Magazine mag(dir.path());
    mag.work_dir.OpenBeside(dir.path());
    {
      os::File f = mag.work_dir.CreateFile(kDataFileName, workdir_place::kUnpack);
      os::Error e = 0;
      ASSERT_EQ(os::WriteAt(f, bytes.data(), bytes.size(), 0, e), int64_t(bytes.size()));
      ASSERT_EQ(f.Close(), 0);
    }
    mag.LoadWorkFile(kDataFileName, &written);
    EXPECT_EQ(mag.ArticleCount, ref.mag.ArticleCount);
    EXPECT_EQ(mag.ArticleStart, ref.mag.ArticleStart);
    EXPECT_EQ(mag.Divisions, ref.mag.Divisions);
    mag.CloseFiles();
    mag.work_dir.Clear();
  }
  // Markers 1, 3, 2, 3, 4 give four articles, so the comparisons above are not between empty
  // tables.
  EXPECT_EQ(ref.mag.ArticleCount, 4);
}

TEST(Magazine, ScreenLinesAreTakenByPosition) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Loaded l(dir.path());
  Console& con = l.ctx.con;
  ShowScreen(l.ctx, kHelpScreen);
  EXPECT_EQ(RowText(con.model(), 25).substr(0, 12), "help row 25 ");
  ShowScreen(l.ctx, {kHelpScreen.skip, 0});
  // With no lines taken, row 25 stays blank.
  EXPECT_EQ(RowText(con.model(), 25), std::string(80, ' '));
}

TEST(RecordFile, ErrorsAndPositions) {
  ScratchDir dir;
  RecordFile f(2);
  f.Create(dir / "R.DAT");
  f.Write("one");
  f.Write("two");
  EXPECT_EQ(f.Size(), 2);
  EXPECT_TRUE(f.AtEnd());
  f.Seek(1);
  Text t;
  t = f.Read();
  EXPECT_EQ(t, "two");
  f.Seek(7);  // beyond the end is accepted
  EXPECT_EQ(f.Position(), 7);
  // Each failure carries its code: reading past the end gives 100, closing twice 103, a missing
  // file 2 and a missing directory 3.
  try {
    t = f.Read();
    FAIL();
  } catch (const FileFailure& e) {
    EXPECT_EQ(e.code, 100);
  }
  f.Close();
  try {
    f.Close();
    FAIL();
  } catch (const FileFailure& e) {
    EXPECT_EQ(e.code, 103);
  }
  try {
    f.Open(dir / "MISSING.DAT");
    FAIL();
  } catch (const FileFailure& e) {
    EXPECT_EQ(e.code, 2);
  }
  try {
    f.Create(dir / "NO" / "R.DAT");
    FAIL();
  } catch (const FileFailure& e) {
    EXPECT_EQ(e.code, 3);
  }
}

}  // namespace
}  // namespace velmora
