// The command line of the real program, in a terminal where it matters:
// --help, --version and a bad option before the terminal is touched; a
// magazine out of an archive; a read-only directory read by a user who
// cannot write it; two readers in one directory at once; no descriptor
// left to look for the data file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/archives.h"
#include "support/fixture.h"
#include "support/tmux_session.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::DirEntries;
using testing::ReadFile;
using testing::ScratchDir;
using namespace testing::tmux;

constexpr uid_t kNobody = 65534;

TEST(CommandLineEndToEnd, HelpVersionAndABadOptionLeaveTheTerminalAlone) {
  REQUIRE_TMUX();
  struct Case {
    const char* args;
    int status;
    const char* shown;
  };
  const Case cases[] = {
      {"--help", 0, "usage: velmora [OPTIONS] [PATH [MEMBER]]"},
      {"--version", 0, "velmora version 2.0b"},
      {"--fade-slowly", 2, "velmora: unknown option '--fade-slowly' (velmora --help lists them)"},
      {"a b c", 2, "velmora: too many arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir dir;
    testing::WriteIssue(dir.path(), testing::TestIssue());
    Session s(dir.path(), 100, 50, {}, {}, c.args);
    ASSERT_TRUE(s.started());
    EXPECT_EQ(s.Status(), c.status);
    EXPECT_NE(s.Screen().find(c.shown), std::string::npos) << s.Screen();
    EXPECT_EQ(s.Stty(), s.SttyBefore());
    EXPECT_FALSE(fs::exists(dir / "TEMP"));
  }
  // Standard output and standard error as a script sees them.
  EXPECT_EQ(Output(Quote(kBinary) + " --version"), "velmora version 2.0b\n");
  EXPECT_EQ(Output(Quote(kBinary) + " --bogus 2>&1 >/dev/null; echo $?"),
            "velmora: unknown option '--bogus' (velmora --help lists them)\n2\n");
}

TEST(CommandLineEndToEnd, AnArchiveOpensAndItsWorkDirectoryGoes) {
  REQUIRE_TMUX();
  ScratchDir dir, tmp;
  ASSERT_TRUE(testing::WriteArchive(dir / "issue.zip", "zip",
                                    {{"1993/VELMORA.DAT", LayOut(testing::TestIssue()).Bytes()}}));
  Session s(dir.path(), 100, 30, {}, {}, "--no-fades issue.zip", "env TMPDIR=" + Quote(tmp.path()));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  EXPECT_EQ(DirEntries(tmp.path()).size(), 1u);
  s.Keys("-l x");
  ASSERT_TRUE(s.WaitFor("menu row 1")) << s.Screen();
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
  ExpectCooked(s.Stty());
  EXPECT_TRUE(DirEntries(tmp.path()).empty());
  for (const std::string& e : DirEntries(dir.path()))
    EXPECT_TRUE(e == "issue.zip" || e.rfind("stty", 0) == 0 || e == "status") << e;
}

TEST(CommandLineEndToEnd, ListPrintsTheShelfForScripts) {
  ScratchDir dir;
  const std::string issue = LayOut(testing::TestIssue()).Bytes();
  fs::create_directories(dir / "shelf" / "caf\xe9");
  testing::WriteIssue(dir / "shelf" / "caf\xe9", testing::TestIssue());
  ASSERT_TRUE(testing::WriteArchive(dir / "shelf" / "two.zip", "zip",
                                    {{"a/VELMORA.DAT", issue}, {"b/VELMORA.DAT", issue}}));
  const std::string cd = "cd " + Quote(dir.path()) + " && " + Quote(kBinary);
  EXPECT_EQ(Output(cd + " --list shelf; echo $?"),
            "shelf/caf\xe9\t\tT1\n"
            "shelf/two.zip\ta/VELMORA.DAT\tT1\n"
            "shelf/two.zip\tb/VELMORA.DAT\tT1\n0\n");
  // An archive of several is a shelf too, and a folder with no issue an
  // empty one; only a PATH that is not there is an error.
  EXPECT_EQ(Output(cd + " --list shelf/two.zip | cut -f2"), "a/VELMORA.DAT\nb/VELMORA.DAT\n");
  EXPECT_EQ(Output(cd + " --list shelf/caf\xe9/.. >/dev/null; echo $?"), "0\n");
  fs::create_directory(dir / "empty");
  EXPECT_EQ(Output(cd + " --list empty; echo $?"), "0\n");
  EXPECT_EQ(Output(cd + " --list nowhere 2>&1; echo $?"), "velmora: nowhere: nothing there\n2\n");
}

// The tests run as root; the reader here runs as nobody, who may read the
// magazine's directory but not write it.
TEST(CommandLineEndToEnd, AReadOnlyDirectoryIsReadByAUserWhoCannotWriteIt) {
  REQUIRE_TMUX();
  if (::geteuid() != 0) GTEST_SKIP() << "not root: no other user to become";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (std::system((as_nobody + " " + Quote(kBinary) + " --version >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "nobody cannot run " << kBinary;
  ScratchDir dir, tmp;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "VELMORA.DAT").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(tmp.path().c_str(), kNobody, 65534), 0);
  // The session's own files go elsewhere; the reader starts in `dir`.
  ScratchDir session;
  Session s(session.path(), 100, 30, dir.path(), {}, "--no-fades",
            "env TMPDIR=" + Quote(tmp.path()) + " " + as_nobody);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
  const auto work = DirEntries(tmp.path());
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(DirEntries(tmp / work[0]), std::vector<std::string>{"LANGUAGE.DAT"});
  s.Keys("-l x");
  ASSERT_TRUE(s.WaitFor("menu row 1")) << s.Screen();
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
  EXPECT_TRUE(DirEntries(tmp.path()).empty());
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
}

TEST(CommandLineEndToEnd, TwoReadersInOneDirectoryAtOnce) {
  REQUIRE_TMUX();
  ScratchDir dir, tmp, first_files, second_files;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  const std::string env = "env TMPDIR=" + Quote(tmp.path());
  Session first(first_files.path(), 100, 30, dir.path(), {}, "--no-fades", env);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.WaitFor("title row 1")) << first.Screen();
  ASSERT_TRUE(fs::exists(dir / "TEMP" / "LANGUAGE.DAT"));
  const std::string language = ReadFile(dir / "TEMP" / "LANGUAGE.DAT");
  Session second(second_files.path(), 100, 30, dir.path(), {}, "--no-fades", env);
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(second.WaitFor("title row 1")) << second.Screen();
  EXPECT_EQ(DirEntries(tmp.path()).size(), 1u);  // the second's own
  // Both read an article; the second ends first, then the first.
  for (Session* s : {&first, &second}) {
    s->Keys("-l x");
    ASSERT_TRUE(s->WaitFor("quitter")) << s->Screen();
    s->Keys("Enter Enter");
    ASSERT_TRUE(s->WaitFor("line 1")) << s->Screen();
  }
  second.Keys("C-c");
  EXPECT_EQ(second.Status(), 255);
  EXPECT_TRUE(DirEntries(tmp.path()).empty());
  EXPECT_EQ(ReadFile(dir / "TEMP" / "LANGUAGE.DAT"), language);
  EXPECT_TRUE(fs::exists(dir / "TEMP" / "VIEWFILE.DAT"));
  first.Keys("Escape");
  ASSERT_TRUE(first.WaitFor("quitter")) << first.Screen();
  first.Keys("Down Down Down Enter");
  EXPECT_EQ(first.Status(), 0);
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
}

// Only a missing data file is "not found": with no descriptor left to look
// for it (the terminal and its wake-up pipe take the last three), the
// failure is reported as what it is.
TEST(CommandLineEndToEnd, NoDescriptorLeftIsNoMissingFile) {
  REQUIRE_TMUX();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' run-time takes descriptors of its own: the count that
  // leaves none for the data file is another (the unit test of the look-up
  // covers this build).
  GTEST_SKIP() << "descriptor counts differ under the sanitizers";
#endif
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 100, 30, {}, "ulimit -n 6");
  ASSERT_TRUE(s.started());
  EXPECT_EQ(s.Status(), 4);
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("Runtime error 004 at 0007:0004."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("non trouve"), std::string::npos) << screen;
  EXPECT_EQ(s.Stty(), s.SttyBefore());
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
}

}  // namespace
}  // namespace velmora
