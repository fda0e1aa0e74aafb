// The operating system's file calls behave the same on every system: the
// same errno values for the same failures (so the same report numbers), the
// same identity for every name of a file, links never followed where the
// program asks so.
#include "os/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "base/failure.h"
#include "magazine/record_file.h"
#include "support/fixture.h"

namespace velmora::os {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScratchDir;

TEST(OsFile, WritesAndReadsAtOffsetsInBinary) {
  ScratchDir dir;
  File f;
  ASSERT_EQ(Open(dir / "a", Mode::kCreateRead, f), 0);
  Error e = 0;
  // Writing 5 bytes at offset 3 of an empty file makes it 8 bytes long, with zeros in the 3 bytes
  // before the write.
  EXPECT_EQ(WriteAt(f, "x\r\ny\n", 5, 3, e), 5);
  char buf[16] = {};
  // From offset 2, 8 - 2 = 6 bytes remain: one zero from the gap, then the five written bytes with
  // "\r\n" unchanged, so no newline translation takes place.
  EXPECT_EQ(ReadAt(f, buf, sizeof buf, 2, e), 6);
  EXPECT_EQ(std::string(buf, 6), std::string("\0x\r\ny\n", 6));
  // A read starting exactly at the end returns 0 bytes, not an error.
  EXPECT_EQ(ReadAt(f, buf, sizeof buf, 8, e), 0);  // the end
  // Truncating to 4 keeps the three zero bytes and the 'x', which the read after Close confirms.
  EXPECT_EQ(Truncate(f, 4), 0);
  Info info;
  ASSERT_EQ(Stat(f, info), 0);
  EXPECT_EQ(info.kind, Kind::kRegular);
  EXPECT_EQ(info.size, 4);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(ReadFile(dir / "a"), std::string("\0\0\0x", 4));

  File w;
  ASSERT_EQ(Open(dir / "b", Mode::kCreate, w), 0);
  // Plain Write calls continue from the file position, so the second line follows the first.
  EXPECT_EQ(Write(w, "one\n", 4, e), 4);
  EXPECT_EQ(Write(w, "two\n", 4, e), 4);
  EXPECT_EQ(Sync(w), 0);
  w.Close();
  EXPECT_EQ(ReadFile(dir / "b"), "one\ntwo\n");
}

TEST(OsFile, ANewFileTakesNoNameThatExistsAndRenameReplaces) {
  ScratchDir dir;
  std::ofstream(dir / "old") << "old";
  File f;
  // kCreateNew refuses an existing name with EEXIST instead of reusing or truncating that file.
  EXPECT_EQ(Open(dir / "old", Mode::kCreateNew, f), EEXIST);
  ASSERT_EQ(Open(dir / "new", Mode::kCreateNew, f), 0);
  Error e = 0;
  EXPECT_EQ(Write(f, "new", 3, e), 3);
  EXPECT_EQ(f.Close(), 0);
  // Renaming onto an existing name replaces it, and the source name is gone afterwards.
  EXPECT_EQ(Rename(dir / "new", dir / "old"), 0);
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  EXPECT_FALSE(fs::exists(dir / "new"));
  EXPECT_EQ(Rename(dir / "none", dir / "old"), ENOENT);
}

TEST(OsFile, FailuresGiveTheSameReportNumbersEverywhere) {
  ScratchDir dir;
  fs::create_directory(dir / "sub");
  File f;
  struct Case {
    const char* what;
    fs::path path;
    Mode mode;
    int report;
  };
  // Each raw errno goes through ErrorForPath with its path, so that a missing file and a missing
  // directory on the way give different report numbers.
  const Case cases[] = {
      {"a missing file", dir / "none", Mode::kRead, err::kFileNotFound},
      {"a missing directory on the way", dir / "none" / "x", Mode::kRead, err::kPathNotFound},
      {"creating in a missing directory", dir / "none" / "x", Mode::kCreate, err::kPathNotFound},
      {"a directory opened as a file", dir / "sub", Mode::kCreate, err::kAccessDenied},
  };
  for (const Case& c : cases) {
    const Error e = Open(c.path, c.mode, f);
    EXPECT_NE(e, 0) << c.what;
    EXPECT_EQ(ErrorForPath(e, c.path), c.report) << c.what;
  }
  // Making an existing directory gives EEXIST, and removing a non-empty one gives ENOTEMPTY.
  EXPECT_EQ(MakeDir(dir / "sub"), EEXIST);
  std::ofstream(dir / "sub" / "f") << "x";
  EXPECT_EQ(RemoveDir(dir / "sub"), ENOTEMPTY);
  EXPECT_EQ(RemoveFile(dir / "none"), ENOENT);
}

TEST(OsFile, EveryNameOfAFileHasOneIdentity) {
  ScratchDir dir;
  std::ofstream(dir / "A.DAT") << "a";
  std::ofstream(dir / "B.DAT") << "b";
  fs::create_hard_link(dir / "A.DAT", dir / "HARD.DAT");
  Info a, hard, b, again;
  ASSERT_EQ(Stat(dir / "A.DAT", a), 0);
  ASSERT_EQ(Stat(dir / "HARD.DAT", hard), 0);
  ASSERT_EQ(Stat(dir / "B.DAT", b), 0);
  // A hard link and a path through "." name the same file, so they carry the same id; a different
  // file gets a different id.
  ASSERT_EQ(Stat(dir / "." / "A.DAT", again), 0);
  EXPECT_EQ(a.id, hard.id);
  EXPECT_EQ(a.id, again.id);
  EXPECT_NE(a.id, b.id);
  Info d;
  ASSERT_EQ(Stat(dir.path(), d), 0);
  EXPECT_EQ(d.kind, Kind::kDirectory);
}

TEST(OsDir, CallsRelativeToADirectory) {
  ScratchDir scratch;
  Dir base;
  // Later calls name entries relative to these open directory handles, not by full paths.
  ASSERT_EQ(OpenDir(scratch.path(), base), 0);
  EXPECT_TRUE(CanWrite(base));
  ASSERT_EQ(MakeDirAt(base, "W"), 0);
  EXPECT_EQ(MakeDirAt(base, "W"), EEXIST);
  Dir w;
  ASSERT_EQ(OpenDirAt(base, "W", w), 0);
  File f;
  ASSERT_EQ(OpenAt(w, "F", AtMode::kCreateNew, f), 0);
  // The second kCreateNew on the same name fails with EEXIST, as Open does.
  EXPECT_EQ(OpenAt(w, "F", AtMode::kCreateNew, f), EEXIST);
  f.Close();
  ASSERT_EQ(OpenAt(w, "F", AtMode::kReadWrite, f), 0);
  f.Close();
  EXPECT_EQ(OpenAt(w, "G", AtMode::kRead, f), ENOENT);
  Info info;
  ASSERT_EQ(StatAt(w, "F", info), 0);
  EXPECT_EQ(info.kind, Kind::kRegular);
  std::vector<std::string> names;
  ASSERT_EQ(ListDir(w.path(), names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"F"});
  // The last argument selects directory removal; it fails while F is still inside.
  EXPECT_EQ(RemoveAt(base, "W", true), ENOTEMPTY);
  EXPECT_EQ(RemoveAt(w, "F", false), 0);
  // w is closed before its directory is removed.
  w.Close();
  EXPECT_EQ(RemoveAt(base, "W", true), 0);
  EXPECT_EQ(StatAt(base, "W", info), ENOENT);
}

TEST(OsDir, ALinkIsNeverFollowed) {
  ScratchDir scratch;
  fs::create_directory(scratch / "real");
  std::ofstream(scratch / "real" / "f") << "x";
  std::error_code no_links;
  fs::create_directory_symlink("real", scratch / "dirlink", no_links);
  // Skipped where the system or its permissions do not allow symbolic links.
  if (no_links) GTEST_SKIP() << "no symbolic links here";
  fs::create_symlink("real/f", scratch / "filelink");
  Dir base, d;
  ASSERT_EQ(OpenDir(scratch.path(), base), 0);
  // Opening through a link fails for a directory and for a file.
  EXPECT_NE(OpenDirAt(base, "dirlink", d), 0);
  File f;
  EXPECT_NE(OpenAt(base, "filelink", AtMode::kRead, f), 0);
  // kCreateNew treats the link itself as an existing name.
  EXPECT_EQ(OpenAt(base, "filelink", AtMode::kCreateNew, f), EEXIST);
  Info info;
  // StatAt describes the link, not its target.
  ASSERT_EQ(StatAt(base, "filelink", info), 0);
  EXPECT_EQ(info.kind, Kind::kLink);
  // Removing the link leaves the file it points to in place.
  EXPECT_EQ(RemoveAt(base, "filelink", false), 0);
  EXPECT_TRUE(fs::exists(scratch / "real" / "f"));
}

TEST(OsDir, UniqueDirectoriesAreNew) {
  ScratchDir scratch;
  // Two calls with the same prefix give two different new directories directly under the given
  // parent.
  const fs::path a = MakeUniqueDir(scratch.path(), "x-");
  const fs::path b = MakeUniqueDir(scratch.path(), "x-");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::is_directory(a));
  EXPECT_EQ(a.parent_path(), scratch.path());
  EXPECT_FALSE(TempDir().empty());
}

}  // namespace
}  // namespace velmora::os
