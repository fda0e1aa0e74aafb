// The cases where Windows differs from POSIX, on Windows (under Wine in
// `make test-windows`): names that differ only in case are one file, "\" and
// "/" both separate directories, names are UTF-16 to the system and UTF-8 to
// the program, a saved article is laid out for Windows' editors, a directory
// is locked by a named mutex, and a read-only file is an attribute, not a
// mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "os/file.h"
#include "shell/places.h"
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

TEST_F(WindowsSave, ANameOutsideAsciiIsSavedAsTypedInUtf8WithAMarkAndCrLf) {
  Load();
  // "résumé.txt" as typed: é is byte 0x82 of code page 437.
  Save("r\x82sum\x82.txt").Escape();
  View(1);
  EXPECT_EQ(h().Beeps(), 0);
  const fs::path saved = dir.path() / fs::path(L"R\u00e9SUM\u00e9.TXT");
  ASSERT_TRUE(fs::is_regular_file(saved));
  const std::string text = ReadFile(saved);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(text.substr(3, 2), "\r\n");  // the blank first line
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
}

TEST(WindowsNames, Utf8NamesReachTheSystemWholeAndComeBack) {
  ScratchDir dir;
  const std::string folder = "\xC5\x92uvres", file = "\xE2\x82\xACuro.dat";  // Œuvres, €uro.dat
  ASSERT_EQ(os::MakeDir(dir.path() / os::PathOf(folder)), 0);
  os::File f;
  ASSERT_EQ(os::Open(dir.path() / os::PathOf(folder + "/" + file), os::Mode::kCreate, f), 0);
  f.Close();
  EXPECT_TRUE(fs::is_regular_file(dir.path() / fs::path(L"\u0152uvres\\\u20acuro.dat")));
  std::vector<std::string> names;
  ASSERT_EQ(os::ListDir(dir.path() / os::PathOf(folder), names), 0);
  EXPECT_EQ(names, std::vector<std::string>{file});
  EXPECT_EQ(os::NameOf(os::PathOf(folder)), folder);
  // A directory opened by name, then a file in it by its name.
  os::Dir d;
  ASSERT_EQ(os::OpenDir(dir.path(), d), 0);
  os::Dir inner;
  ASSERT_EQ(os::OpenDirAt(d, folder, inner), 0);
  os::Info info;
  EXPECT_EQ(os::StatAt(inner, file, info), 0);
  EXPECT_EQ(info.kind, os::Kind::kRegular);
}

TEST(WindowsNames, TheStateDirectoryIsReadInUtf16) {
  // A profile outside the ANSI code page: the value as the system keeps it.
  const wchar_t* const name = L"XDG_STATE_HOME";
  ASSERT_TRUE(::SetEnvironmentVariableW(name, L"C:\\\u0152uvres\\\u20ac"));
  const std::optional<fs::path> dir = StateDir(os::Environment);
  ::SetEnvironmentVariableW(name, nullptr);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->native(), L"C:\\\u0152uvres\\\u20ac\\velmora");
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
