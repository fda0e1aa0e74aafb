#include "viewer/save_article.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/file_size_limit.h"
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
  std::string Head(const std::string& author, const std::string& subject, const std::string& date) {
    return "\n  [Auteur] " + author + "\n\n  [Sujet] " + subject + "\n  [Date] " + date + "\n\n";
  }
};

TEST(SavedText, HeadLines) {
  EXPECT_EQ(SavedHeadLines(Text("ann"), Text("`0Cnews"), Text("01/02/93")),
            (std::vector<std::string>{"", "  [Auteur] ann", "", "  [Sujet] `0Cnews",
                                      "  [Date] 01/02/93", ""}));
}

TEST_F(SaveTest, SavedInUtf8WithLineFeedsAndCodesKept) {
  MagazineSource source = TestIssue();
  source.articles[0].body = {Text("`0Cred|14yellow"), Text(""), Text("last \x82 \xDB\xB0")};
  source.articles[0].author = Text("Ren\x82");
  Load(source);
  Save("out.txt").Escape();
  View(1);
  EXPECT_EQ(ReadFile(dir / "OUT.TXT"),
            Head("René", "first news", "01/02/93") + "`0Cred|14yellow\n\nlast é █░\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

TEST_F(SaveTest, ArticleWithoutLinesGivesTheHeadAlone) {
  Load();
  Save("empty").Escape();
  View(4);
  EXPECT_EQ(ReadFile(dir / "EMPTY"), Head("dan", "a review", "04/02/93"));
}

TEST_F(SaveTest, SavingTwiceReplacesTheFile) {
  Load();
  Save("a.txt").Key('[').Extended(60).Keys("a.txt").Enter().Escape();
  View(2);  // 40 lines, then article 1 saved over them
  EXPECT_EQ(ReadFile(dir / "A.TXT"),
            Head("ann", "first news", "01/02/93") + "line 1\nline 2\nline 3\n");
}

TEST_F(SaveTest, ThePageAndTheStatusBarAreAsBefore) {
  Load();
  h().Down().Down().Snapshot("before").Extended(60).Keys("x").Snapshot("asking");
  h().Enter().Snapshot("after").Down().Snapshot("moved").Escape();
  View(2);
  const ScreenModel& before = h().SnapshotOf("before");
  const ScreenModel& after = h().SnapshotOf("after");
  EXPECT_TRUE(after.cells == before.cells);
  EXPECT_FALSE(after.cursor_visible);
  EXPECT_TRUE(h().SnapshotOf("asking").cursor_visible);
  EXPECT_EQ(RowText(h().SnapshotOf("asking"), kStatusRow).substr(0, 16), " [écrire cet ar");
  for (int r = 1; r < kStatusRow; ++r)
    EXPECT_EQ(RowText(h().SnapshotOf("asking"), r), RowText(before, r)) << r;
  // CurLine was 3: Down highlights line 4.
  EXPECT_EQ(RowColors(h().SnapshotOf("moved"), kPageArea.top + 3).substr(0, 2), "0F");
  EXPECT_TRUE(std::filesystem::exists(dir / "X"));
}

TEST_F(SaveTest, EscapeOrAnEmptyNameWritesNothing) {
  Load();
  const auto entries = DirEntries(dir.path());
  h().Extended(60).Keys("abc").Escape().Extended(60).Enter().Escape();
  View(1);
  EXPECT_EQ(DirEntries(dir.path()), entries);
  EXPECT_EQ(h().Beeps(), 0);
}

// Everything that the reader reads or works in, under any name, in any case:
// the save is refused with a beep, the files and the screen as they were.
TEST_F(SaveTest, NamesThatWouldReplaceOrShadowTheReadersFilesAreRefused) {
  Load();
  // The magazine as copies often have it: in lower case.
  std::filesystem::rename(dir / "VELMORA.DAT", dir / "velmora.dat");
  const std::string magazine = ReadFile(dir / "velmora.dat");
  std::filesystem::create_directory(dir / "SUB");
  h().Down().Snapshot("before");
  const char* refused[] = {"velmora.dat", "VeLmOrA.DaT",   "sub\\..\\temp", "temp",
                           "temp\\x",     ".\\temp\\lang", "..\\"};
  for (const char* name : refused) Save(name);
  h().Snapshot("after").Escape();
  const auto entries = DirEntries(dir.path());
  View(1);
  EXPECT_EQ(h().Beeps(), 7);
  EXPECT_EQ(ReadFile(dir / "velmora.dat"), magazine);
  EXPECT_EQ(DirEntries(dir.path()), entries);
  EXPECT_EQ(DirEntries(dir / "TEMP"), (std::vector<std::string>{"LANGUAGE.DAT", "VIEWFILE.DAT"}));
  EXPECT_EQ(ReadFile(dir / "TEMP" / "LANGUAGE.DAT").size(), 2u * 256);
  EXPECT_TRUE(h().SnapshotOf("after").cells == h().SnapshotOf("before").cells);
}

TEST(SavePlaces, WhereTheMagazineAndTheWorkFilesReallyAre) {
  ScratchDir save, mag;
  std::filesystem::create_directory(mag / "work");
  WriteIssue(mag.path(), TestIssue());
  std::filesystem::rename(mag / "VELMORA.DAT", mag / "issue-3.dat");
  const SavePlaces places{save.path(), mag / "issue-3.dat", mag / "work"};
  const std::string to_mag = "..\\" + mag.path().filename().string() + "\\";
  EXPECT_EQ(SaveTarget(places, Text("OUT")), save / "OUT");
  EXPECT_EQ(SaveTarget(places, Text("ISSUE-3.DAT")), save / "ISSUE-3.DAT");
  for (const std::string& name : std::vector<std::string>{
           "VELMORA.DAT", "TEMP", to_mag + "ISSUE-3.DAT", to_mag + "VELMORA.DAT",
           to_mag + "WORK\\X", "NODIR\\X", std::string()}) {
    EXPECT_EQ(SaveTarget(places, Text(name)), std::filesystem::path()) << name;
  }
  EXPECT_EQ(SaveTarget(places, Text(to_mag + "OTHER")),
            save / ".." / mag.path().filename() / "OTHER");
}

// A name held by something that is not a regular file, that the file
// system refuses, or of blanks alone: the save is refused, nothing is opened
// or left behind (a pipe without a reader would block for ever), and the
// reader goes on.
TEST_F(SaveTest, NamesThatCannotBeWrittenAreRefusedAndTheViewerGoesOn) {
  Load();
  ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "FOLDER");
  h().Down().Snapshot("before");
  for (const char* name :
       {"pipe", "folder", "nodir\\x", "\\dev\\null", "folder\\", "   ", "folder\\ "})
    Save(name);
  h().Snapshot("after").Down().Snapshot("moved").Escape();
  const auto entries = DirEntries(dir.path());
  View(2);
  EXPECT_EQ(h().Beeps(), 7);
  EXPECT_EQ(DirEntries(dir.path()), entries);
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "PIPE"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "FOLDER"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_TRUE(h().SnapshotOf("after").cells == h().SnapshotOf("before").cells);
  EXPECT_EQ(RowColors(h().SnapshotOf("moved"), kPageArea.top + 2).substr(0, 2), "0F");
}

// A link named as typed is replaced by the saved file; its target, outside
// the directory, stays byte for byte as it was.
TEST_F(SaveTest, ALinkNamedAsTypedIsReplacedNeverFollowed) {
  Load();
  ScratchDir elsewhere;
  const std::string victim = "#!/bin/sh\necho precious\n";
  std::ofstream(elsewhere / "victim.sh") << victim;
  std::filesystem::create_symlink(elsewhere / "victim.sh", dir / "OUT");
  std::filesystem::create_symlink(dir / "VELMORA.DAT", dir / "MAG");
  const std::string magazine = ReadFile(dir / "VELMORA.DAT");
  Save("out").Extended(60).Keys("mag").Enter().Escape();
  View(4);
  EXPECT_EQ(h().Beeps(), 0);
  EXPECT_EQ(ReadFile(elsewhere / "victim.sh"), victim);
  EXPECT_EQ(ReadFile(dir / "VELMORA.DAT"), magazine);
  for (const char* name : {"OUT", "MAG"}) {
    EXPECT_FALSE(std::filesystem::is_symlink(dir / name)) << name;
    EXPECT_EQ(ReadFile(dir / name), Head("dan", "a review", "04/02/93")) << name;
  }
}

// A save that fails half-way (here past the file size limit, as on a full
// disk) leaves the old file whole and nothing else behind.
TEST_F(SaveTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  MagazineSource source = TestIssue();
  // 100 lines of 255 block characters: 26 KB of records, 77 KB of UTF-8.
  source.articles[0].body.assign(100, Text(std::string(255, '\xDB')));
  Load(source);
  std::ofstream(dir / "OLD") << "the old file\n";
  ::chmod((dir / "OLD").c_str(), 0600);
  const auto entries = DirEntries(dir.path());
  h().Down().Snapshot("before");
  Save("old").Snapshot("after").Escape();
  {
    FileSizeLimit limit(40 * 1024);
    View(1);
  }
  EXPECT_EQ(h().Beeps(), 1);
  EXPECT_EQ(ReadFile(dir / "OLD"), "the old file\n");
  EXPECT_EQ(DirEntries(dir.path()), entries);
  EXPECT_TRUE(h().SnapshotOf("after").cells == h().SnapshotOf("before").cells);
  // Written whole, the replacement keeps the old file's permissions.
  Save("old").Escape();
  View(1);
  EXPECT_EQ(ReadFile(dir / "OLD").size(),
            Head("ann", "first news", "01/02/93").size() + 100 * (255 * 3 + 1));
  EXPECT_EQ(std::filesystem::status(dir / "OLD").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// In the whole program: the reader still answers keys after a refused save,
// and a break ends it as usual.
TEST(SaveInTheProgram, AfterARefusedSaveTheReaderGoesOnAndEndsOnABreak) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0644), 0);
  Headless h;
  // Title, news, its first article, F2 onto the pipe, Down, then a break.
  h.Keys("x").Enter().Enter().Extended(60).Keys("pipe").Enter().Down().Snapshot("moved").Break();
  const RunResult r = velmora::testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(h.Beeps(), 1);
  EXPECT_EQ(RowColors(h.SnapshotOf("moved"), kPageArea.top + 1).substr(0, 2), "0F");
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "PIPE"));
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
}

}  // namespace
}  // namespace velmora::testing
