// The cases where Windows differs from POSIX, on Windows (under Wine in
// `make test-windows`): names that differ only in case are one file, "\" and
// "/" both separate directories, a directory is locked by a named mutex, and
// a read-only file is an attribute, not a mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "os/file.h"
#include "support/fixture.h"
#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"
#include "workdir/workdir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

void MakeReadOnly(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

class WindowsSave : public ViewerTest {
 protected:
  Headless& Save(const std::string& name) { return h().Extended(60).Keys(name).Enter(); }
  void View(int32_t n) {
    ViewArticle(ctx(), n);
    EXPECT_TRUE(h().ScriptDone());
  }
};

TEST_F(WindowsSave, NamesThatDifferOnlyInCaseAreTheFilesInUse) {
  // The magazine under a lower-case name, and a hard link to it: each is the
  // file that the program reads, whatever the name typed.
  ASSERT_TRUE(LayOut(TestIssue()).WriteTo(dir / "velmora.dat"));
  loaded = std::make_unique<Loaded>(dir.path());
  const std::string magazine = ReadFile(dir / "velmora.dat");
  fs::create_hard_link(dir / "velmora.dat", dir / "HARD.DAT");
  for (const char* name : {"VELMORA.DAT", "velmora.dat", "Velmora.dAt", "hard.dat"}) Save(name);
  h().Escape();
  View(1);
  EXPECT_EQ(h().Beeps(), 4);
  EXPECT_EQ(ReadFile(dir / "velmora.dat"), magazine);
  const std::vector<std::string> names = DirEntries(dir.path());
  EXPECT_EQ(names, (std::vector<std::string>{"HARD.DAT", "TEMP", "velmora.dat"}));
}

TEST_F(WindowsSave, BackslashAndSlashBothSeparateDirectories) {
  Load();
  fs::create_directory(dir / "SAVED");
  Save("saved\\a.txt").Key('[');
  Save("saved/b.txt").Key('[');
  Save("saved\\..\\c").Escape();
  View(2);
  EXPECT_EQ(DirEntries(dir / "SAVED"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_TRUE(fs::is_regular_file(dir / "C"));
  EXPECT_EQ(h().Beeps(), 0);
}

TEST(WindowsReadOnly, AMagazineOnAReadOnlyFileIsReadAndLeftAsItWas) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  MakeReadOnly(dir / "VELMORA.DAT");
  const std::string magazine = ReadFile(dir / "VELMORA.DAT");
  Headless h;
  h.Snapshot("title").Key('x').Enter().Snapshot("list").Enter().Snapshot("article");
  h.Extended(60).Keys("VELMORA.DAT").Enter();
  const RunResult r = testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
  EXPECT_EQ(h.Beeps(), 1);  // the save over the magazine is refused
  EXPECT_EQ(ReadFile(dir / "VELMORA.DAT"), magazine);
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
}

TEST(WindowsReadOnly, AReadOnlyFileIsNotSavedOver) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  MagazineWriter().Record("keep").WriteTo(dir / "KEEP.TXT");
  MakeReadOnly(dir / "KEEP.TXT");
  Headless h;
  h.Key('x').Enter().Enter().Extended(60).Keys("keep.txt").Enter();
  const RunResult r = testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(h.Beeps(), 1);
  EXPECT_EQ(ReadFile(dir / "KEEP.TXT").size(), 256u);
  EXPECT_EQ(DirEntries(dir.path()), (std::vector<std::string>{"KEEP.TXT", "VELMORA.DAT"}));
}

TEST(WindowsLock, EveryNameOfTheDirectoryFindsTheSameLock) {
  ScratchDir dir;
  fs::create_directory(dir / "Mag");
  os::DirLock first;
  ASSERT_EQ(first.TryLock(dir / "Mag"), os::DirLock::kLocked);
  for (const fs::path& other : {dir / "MAG", dir / "mag\\", dir / "Mag" / ".." / "mag"}) {
    os::DirLock second;
    EXPECT_EQ(second.TryLock(other), os::DirLock::kHeldByAnother) << other;
  }
  // Another directory is free, and so is this one once let go.
  os::DirLock elsewhere;
  EXPECT_EQ(elsewhere.TryLock(dir.path()), os::DirLock::kLocked);
  first.Unlock();
  os::DirLock again;
  EXPECT_EQ(again.TryLock(dir / "MAG"), os::DirLock::kLocked);
}

}  // namespace
}  // namespace velmora::testing
