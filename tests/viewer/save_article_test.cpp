/*
 * Tests saving the viewed article to a file with F2. The name is typed in a field on the status
 * bar. The file holds a head of author, subject and date, then the body lines, each ended by CR LF
 * with colour codes and high bytes kept; names are upper-cased and a backslash separates
 * directories. Names that reach the files the program has open are refused with a beep, and a name
 * the file system rejects ends the program with a FileFailure. The fixture tests script keys, and
 * View runs the viewer, which consumes them.
 */
#include "viewer/save_article.h"

#include <algorithm>

#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace velmora::testing {
namespace {

class SaveTest : public ViewerTest {
 protected:
  // F2, the name, Enter.
  Headless& Save(const std::string& name) { return h().Extended(60).Keys(name).Enter(); }
  void View(int32_t n) {
    ViewArticle(ctx(), n);
    EXPECT_TRUE(h().ScriptDone());
  }
  // The six head lines ended by CR LF, matching what SavedHeadLines gives.
  std::string Head(const std::string& author, const std::string& subject, const std::string& date) {
    return "\r\n  [Auteur] " + author + "\r\n\r\n  [Sujet] " + subject + "\r\n  [Date] " + date +
           "\r\n\r\n";
  }
};

TEST(SavedText, HeadLines) {
  // The subject keeps its colour code in the head.
  EXPECT_EQ(SavedHeadLines(Text("ann"), Text("`0Cnews"), Text("01/02/93")),
            (std::vector<std::string>{"", "  [Auteur] ann", "", "  [Sujet] `0Cnews",
                                      "  [Date] 01/02/93", ""}));
}

TEST_F(SaveTest, SavedFileByteForByteWithCodesKept) {
  MagazineSource source = TestIssue();
  source.articles[0].body = {Text("`0Cred|14yellow"), Text(""), Text("last \x82")};
  Load(source);
  Save("out.txt").Escape();
  View(1);
  // The name is upper-cased, so "out.txt" is written as OUT.TXT.
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"),
            Head("ann", "first news", "01/02/93") + "`0Cred|14yellow\r\n\r\nlast \x82\r\n");
  // The name as it stands on the disk (a file system may ignore case).
  const std::vector<std::string> names = DirEntries(dir.path());
  EXPECT_EQ(std::count(names.begin(), names.end(), "OUT.TXT"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "out.txt"), 0);
}

TEST_F(SaveTest, ArticleWithoutLinesGivesTheHeadAlone) {
  Load();
  Save("empty").Escape();
  View(4);
  // Article 4 has no body, so its file is the head alone.
  EXPECT_EQ(ReadFile(dir / "EMPTY"), Head("dan", "a review", "04/02/93"));
}

TEST_F(SaveTest, SavingTwiceReplacesTheFile) {
  Load();
  Save("a.txt").Key('[').Extended(60).Keys("a.txt").Enter().Escape();
  View(2);  // 40 lines, then article 1 saved over them
  // The second save truncates the file, so none of article 2's 40 lines remain after article 1's
  // three.
  EXPECT_EQ(ReadFile(dir / "A.TXT"),
            Head("ann", "first news", "01/02/93") + "line 1\r\nline 2\r\nline 3\r\n");
}

TEST_F(SaveTest, ThePageAndTheStatusBarAreAsBefore) {
  Load();
  // "asking" is taken while the name field is open, and "after" once the save has finished.
  h().Down().Down().Snapshot("before").Extended(60).Keys("x").Snapshot("asking");
  h().Enter().Snapshot("after").Down().Snapshot("moved").Escape();
  View(2);
  const ScreenModel& before = h().SnapshotOf("before");
  const ScreenModel& after = h().SnapshotOf("after");
  // The whole screen comes back as it was and the cursor is hidden again.
  EXPECT_TRUE(after.cells == before.cells);
  EXPECT_FALSE(after.cursor_visible);
  EXPECT_TRUE(h().SnapshotOf("asking").cursor_visible);
  EXPECT_EQ(RowText(h().SnapshotOf("asking"), kStatusRow).substr(0, 16), " [écrire cet ar");
  for (int r = 1; r < kStatusRow; ++r)
    EXPECT_EQ(RowText(h().SnapshotOf("asking"), r), RowText(before, r)) << r;
  // CurLine was 3: Down highlights line 4.
  EXPECT_EQ(RowColors(h().SnapshotOf("moved"), kPageTop + 3).substr(0, 2), "0F");
  EXPECT_TRUE(std::filesystem::exists(dir / "X"));
}

TEST_F(SaveTest, EscapeOrAnEmptyNameWritesNothing) {
  Load();
  const auto entries = DirEntries(dir.path());
  // Escape on "abc" and Enter on an empty field both write nothing and do not beep.
  h().Extended(60).Keys("abc").Escape().Extended(60).Enter().Escape();
  View(1);
  EXPECT_EQ(DirEntries(dir.path()), entries);
  EXPECT_EQ(h().Beeps(), 0);
}

TEST_F(SaveTest, NamesOfTheFilesInUseAreRefused) {
  Load();
  const std::string magazine = ReadFile(dir / "VELMORA.DAT");
  std::error_code no_links;
  // The error_code overload reports a failure instead of throwing, so the test can skip where
  // links cannot be made.
  std::filesystem::create_symlink("VELMORA.DAT", dir / "LINK.DAT", no_links);
  // Windows without the privilege: tests/windows has the cases without links.
  if (no_links) GTEST_SKIP() << "no symbolic links here";
  std::filesystem::create_hard_link(dir / "VELMORA.DAT", dir / "HARD.DAT");
  std::filesystem::create_symlink("TEMP/VIEWFILE.DAT", dir / "VIEW");
  std::filesystem::create_symlink("TEMP/LANGUAGE.DAT", dir / "LANG");
  h().Down().Snapshot("before");
  // Five names are refused with a beep: the magazine named in lower case, a symbolic link and a
  // hard link to it, and links to the two files under TEMP.
  for (const char* name : {"velmora.dat", "./VELMORA.D", "link.dat", "hard.dat", "view", "lang"})
    Save(name);
  h().Snapshot("after").Escape();
  View(1);
  EXPECT_EQ(h().Beeps(), 5);  // "./VELMORA.D" is another file and is written
  EXPECT_TRUE(std::filesystem::exists(dir / "VELMORA.D"));
  EXPECT_EQ(ReadFile(dir / "VELMORA.DAT"), magazine);
  // The TEMP files keep their sizes, so the refused saves did not write to them.
  EXPECT_EQ(ReadFile(dir / "TEMP" / "LANGUAGE.DAT").size(), 2u * 256);
  EXPECT_EQ(ReadFile(dir / "TEMP" / "VIEWFILE.DAT").size(), 4u * 256);
  EXPECT_TRUE(h().SnapshotOf("after").cells == h().SnapshotOf("before").cells);
}

TEST_F(SaveTest, ABackslashSeparatesDirectories) {
  Load();
  std::filesystem::create_directory(dir / "SAVED");
  // "saved\x.txt" is written as X.TXT inside SAVED.
  Save("saved\\x.txt").Escape();
  View(3);
  EXPECT_EQ(ReadFile(dir / "SAVED" / "X.TXT"),
            Head("cat", "second news", "03/02/93") + "line 1\r\n");
}

TEST_F(SaveTest, ANameTheFileSystemRefusesEndsTheProgram) {
  Load();
  // The missing directory makes the save fail while View runs the script.
  Save("nodir\\x").Escape();
  try {
    View(1);
    FAIL() << "no failure";
  } catch (const FileFailure& f) {
    EXPECT_EQ(f.code, 3);  // path not found
    EXPECT_EQ(f.place.subsystem, 5);
  }
}

TEST(SaveInTheProgram, ARefusedNameEndsThroughTheExitHandlerWithTheReport) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  // Title, news, its first article, F2 and a name in a missing directory.
  h.Keys("x").Enter().Enter().Extended(60).Keys("nodir\\x").Enter();
  const RunResult r = velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 3);
  // The status matches the failure code 3, and the report gives the code and the place as numbers.
  EXPECT_EQ(r.report, "Runtime error 003 at 0005:0006.\n");
  // The TEMP directory is gone after the failed run, and the cursor is shown again.
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
  EXPECT_EQ(RowText(h.Screen(), 1).substr(0, 24), "[velmora version 2.0b] a");
  EXPECT_TRUE(h.Screen().cursor_visible);
}

}  // namespace
}  // namespace velmora::testing
