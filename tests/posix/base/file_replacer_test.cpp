// Which permission bits a replaced file hands on to its replacement: the
// user's own file keeps its bits less set-user-ID, set-group-ID and sticky;
// another user's file hands on nothing.
#include "base/file_replacer.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fixture.h"

namespace velmora {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

struct Stated {
  mode_t mode = 0;
  uid_t owner = 0;
};

Stated StatOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid};
}

// The bits a file made from nothing gets here (the umask applied).
mode_t NewFileMode(const ScratchDir& dir) {
  EXPECT_EQ(ReplaceFile(dir / "fresh", "x"), 0);
  return StatOf(dir / "fresh").mode;
}

TEST(FileReplacer, TheUsersOwnFileKeepsItsBitsButNoSpecialOnes) {
  ScratchDir dir;
  struct Case {
    mode_t before, after;
  };
  for (const Case c : {Case{0600, 0600}, Case{0751, 0751}, Case{04755, 0755}, Case{02775, 0775},
                       Case{07777, 0777}, Case{01644, 0644}}) {
    SCOPED_TRACE(c.before);
    const auto old = dir / "OLD";
    ASSERT_EQ(ReplaceFile(old, "old"), 0);
    ASSERT_EQ(::chmod(old.c_str(), c.before), 0);
    ASSERT_EQ(StatOf(old).mode, c.before);  // the file system took every bit
    ASSERT_EQ(ReplaceFile(old, "new"), 0);
    EXPECT_EQ(ReadFile(old), "new");
    EXPECT_EQ(StatOf(old).mode, c.after);
  }
}

// Root writing over a set-user-ID file of another user: the new file is
// root's and must not be anyone's way to root.
TEST(FileReplacer, AnotherUsersFileHandsOnNoBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  ScratchDir dir;
  const mode_t fresh = NewFileMode(dir);
  const auto old = dir / "OLD";
  ASSERT_EQ(ReplaceFile(old, "theirs"), 0);
  ASSERT_EQ(::chown(old.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(old.c_str(), 06777), 0);
  ASSERT_EQ(ReplaceFile(old, "mine"), 0);
  EXPECT_EQ(ReadFile(old), "mine");
  const Stated now = StatOf(old);
  EXPECT_EQ(now.owner, 0u);
  EXPECT_EQ(now.mode, fresh);
}

TEST(FileBatch, NoTargetChangesBeforeTheCommitAndNothingIsLeftBehind) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "sub");
  ASSERT_EQ(ReplaceFile(dir / "old", "before"), 0);
  {
    FileBatch batch;
    ASSERT_EQ(batch.Add(dir / "old", "after"), 0);
    ASSERT_EQ(batch.Add(dir / "sub/new", "made"), 0);
    EXPECT_EQ(ReadFile(dir / "old"), "before");
    EXPECT_FALSE(std::filesystem::exists(dir / "sub/new"));
    ASSERT_EQ(batch.Commit(), 0);
  }
  EXPECT_EQ(ReadFile(dir / "old"), "after");
  EXPECT_EQ(ReadFile(dir / "sub/new"), "made");
  EXPECT_EQ(testing::DirEntries(dir.path()), (std::vector<std::string>{"old", "sub"}));
  EXPECT_EQ(testing::DirEntries(dir / "sub"), (std::vector<std::string>{"new"}));
  // Not committed: the hidden files go, the targets stay.
  {
    FileBatch batch;
    ASSERT_EQ(batch.Add(dir / "old", "lost"), 0);
    ASSERT_EQ(batch.Add(dir / "other", "lost"), 0);
  }
  EXPECT_EQ(ReadFile(dir / "old"), "after");
  EXPECT_EQ(testing::DirEntries(dir.path()), (std::vector<std::string>{"old", "sub"}));
  // A directory is never a target.
  FileBatch batch;
  EXPECT_EQ(batch.Add(dir / "sub", "x"), EISDIR);
}

}  // namespace
}  // namespace velmora
