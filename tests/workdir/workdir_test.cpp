/*
 * Tests the work-directory helpers on a scratch directory. They check how files and directories
 * are told apart by name, which entries ClearWorkDir removes from TEMP and when it removes TEMP
 * itself, that MakeWorkDir fails where a file named TEMP stands, and that LocalPath treats a
 * backslash as a directory separator.
 */
#include "workdir/workdir.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "magazine/writer.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using testing::DirEntries;
using testing::ScratchDir;

TEST(WorkDir, ExistenceChecks) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "TEMP");
  MagazineWriter().Record("x").WriteTo(dir / "FILE.DAT");
  EXPECT_TRUE(FileExists(dir.path(), "FILE.DAT"));
  EXPECT_FALSE(FileExists(dir.path(), ""));
  EXPECT_FALSE(FileExists(dir.path(), "NONE.DAT"));
  EXPECT_FALSE(FileExists(dir.path(), "TEMP"));  // a directory is no file
  // A trailing separator of either kind still names the directory.
  for (const char* p : {"TEMP", "TEMP\\", "TEMP/"}) EXPECT_TRUE(DirExists(dir.path(), p)) << p;
  EXPECT_FALSE(DirExists(dir.path(), "FILE.DAT"));
  EXPECT_FALSE(DirExists(dir.path(), "NONE"));
  // Only the first 67 characters are looked at.
  EXPECT_TRUE(DirExists(dir.path(), "TEMP/" + std::string(62, '/') + "XYZ"));
}

TEST(WorkDir, ClearRemovesOnlyTheWorkFiles) {
  ScratchDir dir;
  // Clearing where there is no TEMP must neither throw nor create anything.
  ClearWorkDir(dir.path());  // no TEMP: nothing happens
  MakeWorkDir(dir.path());
  MagazineWriter().Record("l").WriteTo(dir / "TEMP" / "LANGUAGE.DAT");
  MagazineWriter().Record("v").WriteTo(dir / "TEMP" / "VIEWFILE.DAT");
  ClearWorkDir(dir.path());
  // The root is empty afterwards, so TEMP went too once it held only work files.
  EXPECT_TRUE(DirEntries(dir.path()).empty());

  MakeWorkDir(dir.path());
  MagazineWriter().Record("l").WriteTo(dir / "TEMP" / "LANGUAGE.DAT");
  std::filesystem::create_directory(dir / "TEMP" / "SUB");
  // With a subdirectory inside, TEMP and the subdirectory stay and only the file goes.
  ClearWorkDir(dir.path());
  EXPECT_EQ(DirEntries(dir / "TEMP"), std::vector<std::string>{"SUB"});
}

TEST(WorkDir, MakeFailsWhereAFileStands) {
  ScratchDir dir;
  MagazineWriter().Record("x").WriteTo(dir / "TEMP");
  try {
    // A file standing where TEMP should be is reported by throwing FileFailure, so reaching the
    // next line fails the test.
    MakeWorkDir(dir.path());
    FAIL();
  } catch (const FileFailure& f) {
    EXPECT_EQ(f.code, 5);
  }
}

TEST(WorkDir, BackslashIsASeparator) {
  EXPECT_EQ(LocalPath("/base", "SUB\\NAME.TXT"), std::filesystem::path("/base/SUB/NAME.TXT"));
}

}  // namespace
}  // namespace velmora
