// The files the tool reads and writes: only regular files are read as data
// files, and every file it writes takes its name only once it is whole,
// replacing a link of that name instead of writing through it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/printable.h"
#include "build.h"
#include "support/file_size_limit.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

namespace fs = std::filesystem;
using velmora::testing::DirEntries;
using velmora::testing::ReadFile;
using velmora::testing::ScratchDir;

// A directory, an endless device and a pipe without a writer: each verb
// fails at once with its message (check with 2), nothing written.
TEST(ToolFiles, InputsThatAreNoRegularFileAreRefused) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  for (const std::string& input :
       {dir.path().string(), std::string("/dev/zero"), (dir / "pipe").string()}) {
    SCOPED_TRACE(input);
    std::string out, err;
    EXPECT_EQ(testing::RunCli({"check", input}, &out, &err), 2);
    EXPECT_EQ(err, "velmora-mag: " + input + " is not a regular file\n");
    EXPECT_EQ(testing::RunCli({"unpack", input, (dir / "src").string()}, &out, &err), 1);
    EXPECT_EQ(err, "velmora-mag: " + input + " is not a regular file\n");
    EXPECT_EQ(testing::RunCli({"export", input, "--text", (dir / "txt").string()}, &out, &err), 1);
    EXPECT_EQ(err, "velmora-mag: " + input + " is not a regular file\n");
  }
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"pipe"});
}

// Links planted where build, unpack and export write: each is replaced by
// the new file, and the victim it pointed to stays byte for byte.
TEST(ToolFiles, WritesReplaceLinksAndNeverFollowThem) {
  ScratchDir dir, elsewhere;
  const std::string victim = "#!/bin/sh\necho precious\n";
  std::ofstream(elsewhere / "victim") << victim;
  testing::WriteTree(dir / "src", testing::SmallSources());
  fs::create_symlink(elsewhere / "victim", dir / "OUT.DAT");
  ASSERT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", (dir / "OUT.DAT").string()}),
            0);
  EXPECT_FALSE(fs::is_symlink(dir / "OUT.DAT"));
  EXPECT_EQ(ReadFile(dir / "OUT.DAT"), BuildMagazine(testing::SmallSources()).data.Bytes());

  fs::create_directory(dir / "txt");
  fs::create_symlink(elsewhere / "victim", dir / "txt" / "article-0001.txt");
  ASSERT_EQ(
      testing::RunCli({"export", (dir / "OUT.DAT").string(), "--text", (dir / "txt").string()}), 0);
  EXPECT_FALSE(fs::is_symlink(dir / "txt" / "article-0001.txt"));
  EXPECT_NE(ReadFile(dir / "txt" / "article-0001.txt").find("[Auteur]"), std::string::npos);

  ASSERT_EQ(testing::RunCli({"unpack", (dir / "OUT.DAT").string(), (dir / "again").string()}), 0);
  EXPECT_EQ(ReadFile(elsewhere / "victim"), victim);
  // Nothing half-written left anywhere.
  for (const fs::path& d : {dir.path(), dir / "txt", dir / "again"}) {
    for (const std::string& name : DirEntries(d)) EXPECT_NE(name[0], '.') << d / name;
  }
}

// A build that cannot be written whole (here past the file size limit, as
// on a full disk) fails with its message and leaves the previous issue of
// that name as it was, with nothing else beside it.
TEST(ToolFiles, AFailedBuildKeepsThePreviousIssue) {
  ScratchDir dir;
  testing::WriteTree(dir / "src", testing::SmallSources());
  const std::string previous(4096, 'p');
  std::ofstream(dir / "ISSUE.DAT") << previous;
  std::string err;
  int status;
  {
    velmora::testing::FileSizeLimit limit(8192);  // the build is larger (140 records at least)
    status = testing::RunCli({"build", (dir / "src").string(), "-o", (dir / "ISSUE.DAT").string()},
                             nullptr, &err);
  }
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("cannot write " + (dir / "ISSUE.DAT").string()), std::string::npos) << err;
  EXPECT_EQ(ReadFile(dir / "ISSUE.DAT"), previous);
  EXPECT_EQ(DirEntries(dir.path()), (std::vector<std::string>{"ISSUE.DAT", "src"}));
}

// Names from outside (paths, source files' texts) never reach the terminal
// as they are: controls, C1 controls in UTF-8 and malformed UTF-8 print as
// "?" in every message and listing, on either output.
TEST(ToolFiles, NamesFromOutsideAreMaskedInEveryMessage) {
  ScratchDir dir;
  const std::string odd =
      "odd\xC2\x9B"
      "2J\x1b\xFF";  // shown as odd?2J??
  MemorySourceFiles bad = testing::SmallSources();
  bad.files["articles/01-first.txt"] +=
      "a CSI \xC2\x9B"
      "2J\n";
  testing::WriteTree(dir / "bad", bad);
  testing::WriteTree(dir / "src", testing::SmallSources());
  const std::string issue = (dir / ("issue-" + odd)).string();
  ASSERT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", issue}), 0);
  const std::string shown = (dir / "issue-odd?2J??").string();
  struct Case {
    std::vector<std::string> args;
    std::string out, err;  // a line each holds
  };
  const Case cases[] = {
      {{"check", (dir / odd).string()},
       "",
       "velmora-mag: cannot read " + (dir / "odd?2J??").string()},
      {{"check", issue}, shown + ": 0 error(s)", ""},
      {{"check", "--json", issue}, "{\"file\": \"" + shown + "\"", ""},
      {{"build", (dir / "bad").string(), "-o", issue}, "", "the character \"?\" (U+009B"},
      {{"export", issue, "--text", (dir / odd).string()},
       (dir / "odd?2J??").string() + ": 3 texts",
       ""},
      {{"unpack", issue, (dir / ("src-" + odd)).string()},
       (dir / "src-odd?2J??").string() + ": ",
       ""},
      {{"check", issue, odd}, "", "check: unexpected argument \"odd?2J??\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::string out, err;
    testing::RunCli(c.args, &out, &err);
    std::string all = out + err;
    std::erase(all, '\n');
    EXPECT_EQ(Printable(all), all);  // nothing left to mask
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace velmora::tool
