// The whole program in a real terminal (tmux), on the test issue: a walk
// through every screen and the ways it can end.  Each run must leave the
// terminal's modes exactly as they were, and no TEMP.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/fixture.h"
#include "support/tmux_session.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScratchDir;
using testing::TestIssue;
using namespace testing::tmux;

constexpr const char* kBannerStart = "[velmora version 2.0b]";

// What the run leaves: the modes of the terminal as before, no TEMP.
void ExpectCleanEnd(Session& s, const fs::path& dir) {
  const std::string before = s.SttyBefore();
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(s.Stty(), before);
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
}

TEST(EndToEnd, WalkThroughEveryScreenAndQuit) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), TestIssue());
  Session s(dir.path(), 80, 25, {}, {}, "--no-fades");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 25")) << s.Screen();
  s.Keys("-l x");
  ASSERT_TRUE(s.WaitFor("quitter")) << s.Screen();
  EXPECT_NE(s.Screen().find("menu row 1"), std::string::npos);

  // The first division's first article, then the next of the magazine,
  // which has 40 lines.
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitFor("second news")) << s.Screen();
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitFor("header row 1")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("line 3")) << s.Screen();
  s.Keys("-l ]");
  ASSERT_TRUE(s.WaitFor("line 18")) << s.Screen();
  EXPECT_NE(s.Screen().find("a feature"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.Screen().find("line 19"), std::string::npos) << s.Screen();
  s.Keys("Down");
  s.Keys("NPage");
  ASSERT_TRUE(s.WaitFor("line 35")) << s.Screen();
  s.Keys("End");
  ASSERT_TRUE(s.WaitFor("line 40")) << s.Screen();
  s.Keys("Home");
  ASSERT_TRUE(s.WaitGone("line 40")) << s.Screen();

  // Help, and back.
  s.Keys("F1");
  ASSERT_TRUE(s.WaitFor("help row 25")) << s.Screen();
  s.Keys("-l x");
  ASSERT_TRUE(s.WaitFor("line 18")) << s.Screen();
  EXPECT_TRUE(s.WaitGone("help row")) << s.Screen();

  // Saving: the prompt on row 25, a name typed in small letters.
  s.Keys("F2");
  ASSERT_TRUE(s.WaitFor("cet article dans quel fichier")) << s.Screen();
  s.Keys("-l saved");
  s.Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir / "SAVED"); }, kLimit));
  ASSERT_TRUE(s.WaitGone("cet article dans quel fichier")) << s.Screen();
  const std::string saved = ReadFile(dir / "SAVED");
  EXPECT_NE(saved.find("  [Sujet] a feature\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("line 40\n"), std::string::npos) << saved;

  // The previous article of the magazine, and back to the menu, which kept
  // its place: three down is the quit item.
  s.Keys("-l [");
  ASSERT_TRUE(s.WaitFor("first news")) << s.Screen();
  EXPECT_TRUE(s.WaitGone("line 18")) << s.Screen();
  s.Keys("Escape");
  ASSERT_TRUE(s.WaitFor("menu row 1")) << s.Screen();
  EXPECT_TRUE(s.WaitGone("line 1")) << s.Screen();
  s.Keys("Down Down Down Enter");
  EXPECT_EQ(s.Status(), 0);
  ExpectCleanEnd(s, dir.path());
  EXPECT_NE(s.Screen().find(kBannerStart), std::string::npos) << s.Screen();
}

// Ends from deep inside, and a malformed file, each in a session of its own.
struct Ending {
  const char* name;
  std::function<void(const fs::path&)> issue;
  std::function<void(Session&)> reach;  // from the title screen to the point of the end
  std::function<void(Session&)> end;
  int status;  // -1: the terminal is gone, no status to read
  const char* shown;
};

void Valid(const fs::path& dir) {
  testing::WriteIssue(dir, TestIssue());
}

void IntoArticle(Session& s) {
  s.Keys("-l x");
  ASSERT_TRUE(s.WaitFor("quitter")) << s.Screen();
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitFor("first news")) << s.Screen();
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitFor("header row 1")) << s.Screen();
}

std::function<void(Session&)> SendSignal(int sig) {
  return [sig](Session& s) {
    const pid_t pid = s.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
  };
}

const Ending kEndings[] = {
    {"CtrlCInTheViewer", Valid, IntoArticle, [](Session& s) { s.Keys("C-c"); }, 255, kBannerStart},
    {"SigtermOnTheHelpScreen", Valid,
     [](Session& s) {
       IntoArticle(s);
       s.Keys("F1");
       ASSERT_TRUE(s.WaitFor("help row 25")) << s.Screen();
     },
     SendSignal(SIGTERM), 255, kBannerStart},
    {"TerminalClosedAtTheSavePrompt", Valid,
     [](Session& s) {
       IntoArticle(s);
       s.Keys("F2");
       ASSERT_TRUE(s.WaitFor("cet article dans quel fichier")) << s.Screen();
       s.Keys("-l ab");
     },
     [](Session& s) { s.KillServer(); }, -1, ""},
    {"DataFileCutShort",
     [](const fs::path& dir) {
       testing::WriteIssue(dir, MagazineWriter(LayOut(TestIssue())).RawBytes("x"));
     },
     [](Session&) {}, [](Session&) {}, 100, "Runtime error 100 at 0002:0003."},
};

class EndsFromDeepInside : public ::testing::TestWithParam<Ending> {};

TEST_P(EndsFromDeepInside, LeavesTheTerminalAndNoWorkFiles) {
  REQUIRE_TMUX();
  const Ending& e = GetParam();
  ScratchDir dir;
  e.issue(dir.path());
  Session s(dir.path(), 80, 25, {}, {}, "--no-fades");
  ASSERT_TRUE(s.started());
  if (e.status != 100) {
    ASSERT_TRUE(s.WaitFor("title row 25")) << s.Screen();
  }
  ASSERT_NO_FATAL_FAILURE(e.reach(s));
  e.end(s);
  if (e.status < 0) {
    // Gone with its terminal: nothing to read, but the work files went.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(dir / "TEMP"); }, kLimit));
    EXPECT_FALSE(fs::exists(dir / "AB"));
    return;
  }
  EXPECT_EQ(s.Status(), e.status);
  ExpectCleanEnd(s, dir.path());
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find(kBannerStart), std::string::npos) << screen;
  EXPECT_NE(screen.find(e.shown), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndsFromDeepInside, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmora
