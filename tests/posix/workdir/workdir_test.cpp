#include "workdir/workdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "base/failure.h"
#include "magazine/writer.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::DirEntries;
using testing::ReadFile;
using testing::ScratchDir;

using testing::PrivateTmp;

void Write(const fs::path& file, const std::string& bytes) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Makes a work file of the directory and writes one byte into it.
void MakeFile(WorkDir& w, const char* name) {
  const os::File file = w.CreateFile(name, Place{7, 5});
  os::Error e = 0;
  ASSERT_EQ(os::Write(file, "x", 1, e), 1);
}

TEST(WorkDir, ExistenceChecks) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "TEMP");
  MagazineWriter().Record("x").WriteTo(dir / "FILE.DAT");
  EXPECT_TRUE(FileExists(dir.path(), "FILE.DAT"));
  EXPECT_FALSE(FileExists(dir.path(), ""));
  EXPECT_FALSE(FileExists(dir.path(), "NONE.DAT"));
  EXPECT_FALSE(FileExists(dir.path(), "TEMP"));  // a directory is no file
  for (const char* p : {"TEMP", "TEMP\\", "TEMP/"}) EXPECT_TRUE(DirExists(dir.path(), p)) << p;
  EXPECT_FALSE(DirExists(dir.path(), "FILE.DAT"));
  EXPECT_FALSE(DirExists(dir.path(), "NONE"));
  // Only the first 67 characters are looked at.
  EXPECT_TRUE(DirExists(dir.path(), "TEMP/" + std::string(62, '/') + "XYZ"));
}

TEST(WorkDir, BackslashIsASeparator) {
  EXPECT_EQ(LocalPath("/base", "SUB\\NAME.TXT"), std::filesystem::path("/base/SUB/NAME.TXT"));
}

TEST(WorkDir, TempBesideHoldsTheWorkFilesAndGoesWithThem) {
  ScratchDir dir;
  {
    WorkDir w;
    w.OpenBeside(dir.path());
    EXPECT_FALSE(w.IsPrivate());
    EXPECT_EQ(w.path(), dir / "TEMP");
    MakeFile(w, kLanguageFileName);
    MakeFile(w, kViewFileName);
    MakeFile(w, kViewFileName);  // made again: emptied, the same file
    EXPECT_EQ(ReadFile(dir / "TEMP" / kViewFileName), "x");
    EXPECT_TRUE(w.Holds(dir / "TEMP" / kLanguageFileName));
    EXPECT_FALSE(w.Holds(dir / "TEMP"));
    w.Clear();
    EXPECT_TRUE(DirEntries(dir.path()).empty());
  }
  // The user's own files in a TEMP that was there stay, and TEMP with them.
  fs::create_directory(dir / "TEMP");
  Write(dir / "TEMP" / "NOTES.TXT", "mine");
  WorkDir w;
  w.OpenBeside(dir.path());
  EXPECT_FALSE(w.IsPrivate());
  MakeFile(w, kLanguageFileName);
  w.Clear();
  EXPECT_EQ(DirEntries(dir / "TEMP"), std::vector<std::string>{"NOTES.TXT"});
}

// Every way TEMP or a work file name can be held by something that is not
// the reader's: a link (to a directory, to a victim file, dangling), a file
// left by someone else, a directory, a pipe.  The run takes a private
// directory; what was there stays as it was, and nothing outside changes.
// The user "nobody", to whom root gives files away.
constexpr uid_t kNobody = 65534;

TEST(WorkDir, ANameHeldByAnythingElseIsNeverUsedNorDeleted) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& victim)> plant;
    bool as_root_only = false;
  };
  const std::vector<Case> cases = {
      {"TEMP a link to a directory",
       [](const fs::path& d, const fs::path& v) {
         fs::create_directory_symlink(v.parent_path(), d / "TEMP");
       }},
      {"TEMP a file", [](const fs::path& d, const fs::path&) { Write(d / "TEMP", "file"); }},
      {"TEMP/LANGUAGE.DAT a link to a file",
       [](const fs::path& d, const fs::path& v) {
         fs::create_directory(d / "TEMP");
         fs::create_symlink(v, d / "TEMP" / kLanguageFileName);
       }},
      {"TEMP/VIEWFILE.DAT a link to a file",
       [](const fs::path& d, const fs::path& v) {
         fs::create_directory(d / "TEMP");
         fs::create_symlink(v, d / "TEMP" / kViewFileName);
       }},
      {"TEMP/VIEWFILE.DAT a dangling link",
       [](const fs::path& d, const fs::path& v) {
         fs::create_directory(d / "TEMP");
         fs::create_symlink(v.parent_path() / "NEW.SH", d / "TEMP" / kViewFileName);
       }},
      {"TEMP/LANGUAGE.DAT a hard link to a file",
       [](const fs::path& d, const fs::path& v) {
         fs::create_directory(d / "TEMP");
         fs::create_hard_link(v, d / "TEMP" / kLanguageFileName);
       }},
      {"TEMP/LANGUAGE.DAT a directory",
       [](const fs::path& d, const fs::path&) {
         fs::create_directories(d / "TEMP" / kLanguageFileName);
       }},
      {"TEMP/VIEWFILE.DAT a pipe",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory(d / "TEMP");
         ::mkfifo((d / "TEMP" / kViewFileName).c_str(), 0600);
       }},
      // Not the user's own: anyone may swap its files under the reader.
      {"TEMP writable by everyone",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory(d / "TEMP");
         fs::permissions(d / "TEMP", fs::perms::all);
       }},
      {"TEMP writable by the group",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory(d / "TEMP");
         fs::permissions(d / "TEMP", fs::perms::owner_all | fs::perms::group_all);
       }},
      // Another user (root gives them away; skipped otherwise).
      {"TEMP of another user",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory(d / "TEMP");
         ASSERT_EQ(::chown((d / "TEMP").c_str(), kNobody, kNobody), 0);
       },
       true},
      {"TEMP holding a file of another user",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory(d / "TEMP");
         Write(d / "TEMP" / "NOTES.TXT", "theirs");
         ASSERT_EQ(::chown((d / "TEMP" / "NOTES.TXT").c_str(), kNobody, kNobody), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_root_only && ::geteuid() != 0) continue;
    ScratchDir dir, outside;
    PrivateTmp tmp;
    const fs::path victim = outside / "victim.sh";
    Write(victim, "#!/bin/sh\necho mine\n");
    c.plant(dir.path(), victim);
    const auto before = DirEntries(dir.path());
    std::vector<std::string> temp_before;
    if (fs::is_directory(fs::symlink_status(dir / "TEMP"))) temp_before = DirEntries(dir / "TEMP");
    {
      WorkDir w;
      w.OpenBeside(dir.path());
      EXPECT_TRUE(w.IsPrivate());
      EXPECT_EQ(w.path().parent_path(), tmp.path());
      MakeFile(w, kLanguageFileName);
      MakeFile(w, kViewFileName);
      w.Clear();
    }
    EXPECT_EQ(ReadFile(victim), "#!/bin/sh\necho mine\n");
    EXPECT_EQ(DirEntries(outside.path()), std::vector<std::string>{"victim.sh"});
    EXPECT_EQ(DirEntries(dir.path()), before);
    if (!temp_before.empty()) {
      EXPECT_EQ(DirEntries(dir / "TEMP"), temp_before);
    }
    EXPECT_TRUE(DirEntries(tmp.path()).empty());
  }
}

// A work file swapped for a link while the reader runs is neither emptied
// through the link nor deleted.
TEST(WorkDir, AWorkFileSwappedForALinkIsLeftAlone) {
  ScratchDir dir, outside;
  const fs::path victim = outside / "victim";
  Write(victim, "precious");
  WorkDir w;
  w.OpenBeside(dir.path());
  MakeFile(w, kViewFileName);
  fs::remove(dir / "TEMP" / kViewFileName);
  fs::create_symlink(victim, dir / "TEMP" / kViewFileName);
  try {
    w.CreateFile(kViewFileName, Place{5, 2});
    ADD_FAILURE() << "a link was opened";
  } catch (const FileFailure& f) {
    EXPECT_EQ(f.code, err::kPathNotFound);  // the link refused (ELOOP)
  }
  try {
    w.OpenFile(kViewFileName, Place{5, 1});
    ADD_FAILURE() << "a link was opened";
  } catch (const FileFailure&) {
  }
  EXPECT_FALSE(w.IsPrivate());
  w.Clear();
  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(dir / "TEMP" / kViewFileName));
}

TEST(WorkDir, ASecondReaderInTheDirectoryTakesAPrivateOne) {
  ScratchDir dir;
  PrivateTmp tmp;
  WorkDir first, second;
  first.OpenBeside(dir.path());
  second.OpenBeside(dir.path());
  EXPECT_FALSE(first.IsPrivate());
  EXPECT_TRUE(second.IsPrivate());
  MakeFile(first, kLanguageFileName);
  MakeFile(second, kLanguageFileName);
  second.Clear();
  EXPECT_EQ(DirEntries(dir / "TEMP"), std::vector<std::string>{kLanguageFileName});
  first.Clear();
  EXPECT_TRUE(DirEntries(dir.path()).empty());
  EXPECT_TRUE(DirEntries(tmp.path()).empty());
  // Once the first is done, the next reader has TEMP again.
  WorkDir third;
  third.OpenBeside(dir.path());
  EXPECT_FALSE(third.IsPrivate());
  third.Clear();
}

TEST(WorkDir, PrivateDirectoriesAreFreshOwnAndRemoved) {
  PrivateTmp tmp;
  fs::path first_path;
  {
    WorkDir a, b;
    a.OpenPrivate();
    b.OpenPrivate();
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().parent_path(), tmp.path());
    struct stat st {};
    ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    MakeFile(a, kLanguageFileName);
    MakeFile(b, kLanguageFileName);
    a.Clear();
    EXPECT_EQ(DirEntries(tmp.path()).size(), 1u);
    // b is dropped without Clear (a fault of the program): it goes too.
  }
  EXPECT_TRUE(DirEntries(tmp.path()).empty());
}

TEST(WorkDir, OnlyAMissingDataFileIsNotFound) {
  ScratchDir dir;
  EXPECT_EQ(LookForDataFile(dir.path()).error, 0);
  EXPECT_TRUE(LookForDataFile(dir.path()).file.empty());
  fs::create_directory(dir / "VELMORA.DAT");  // no regular file: missing
  EXPECT_TRUE(LookForDataFile(dir.path()).file.empty());
  EXPECT_EQ(LookForDataFile(dir.path()).error, 0);
  fs::remove(dir / "VELMORA.DAT");
  Write(dir / "velmora.dat", "x");
  EXPECT_EQ(LookForDataFile(dir.path()).file, dir / "velmora.dat");

  // No descriptor left: a failure, not a missing file.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fds;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fds.push_back(fd);
  const Lookup l = LookForDataFile(dir.path());
  for (int fd : fds) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(l.error, EMFILE);
  EXPECT_TRUE(l.file.empty());
}

}  // namespace
}  // namespace velmora
