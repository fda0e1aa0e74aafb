// The program in a real terminal: each test starts build/velmora in a tmux
// session of its own (a private server socket), types into it with
// send-keys and reads the screen with capture-pane.  Skipped without tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/fixture.h"
#include "support/tmux_session.h"

namespace velmora {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using namespace testing::tmux;

const char* kBanner = "[velmora version 2.0b]";

// After the end: the terminal in cooked mode again, no mouse reports, TEMP
// gone and the banner left on the normal screen.
void ExpectGivenBack(Session& s, const std::filesystem::path& dir) {
  ExpectCooked(s.Stty());
  EXPECT_EQ(s.MouseModes(), "00");
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
  EXPECT_NE(s.Screen().find(kBanner), std::string::npos) << s.Screen();
}

TEST(TerminalEndToEnd, TitleKeyMainMenuThenCtrlC) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  EXPECT_NE(s.Screen().find("title row 25"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "TEMP"));
  s.Keys("-l x");
  ASSERT_TRUE(s.WaitFor("menu row 1")) << s.Screen();
  EXPECT_TRUE(s.WaitGone("title row"));
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
  ExpectCooked(s.Stty());
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
  // The normal screen again, with the banner left on it.
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find(kBanner), std::string::npos) << screen;
  EXPECT_EQ(screen.find("menu row"), std::string::npos) << screen;
}

// The keys as a terminal sends them: arrows, Enter, a lone Escape.
TEST(TerminalEndToEnd, KeysDriveTheMenusAndTheViewer) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  s.Keys("-l x");
  ASSERT_TRUE(s.WaitFor("quitter")) << s.Screen();
  s.Keys("Enter");  // the first division
  ASSERT_TRUE(s.WaitFor("second news")) << s.Screen();
  s.Keys("Down Enter");  // its second article
  ASSERT_TRUE(s.WaitFor("header row 4")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("line 1")) << s.Screen();
  EXPECT_NE(s.Screen().find("second news"), std::string::npos);
  s.Keys("Escape");
  ASSERT_TRUE(s.WaitFor("quitter")) << s.Screen();
  EXPECT_TRUE(s.WaitGone("line 1")) << s.Screen();
  s.Keys("Down Down Down Enter");  // the quit item
  EXPECT_EQ(s.Status(), 0);
  ExpectGivenBack(s, dir.path());
}

TEST(TerminalEndToEnd, SigtermEndsThroughTheExitHandler) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  const pid_t pid = s.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(s.Status(), 255);
  ExpectGivenBack(s, dir.path());
}

TEST(TerminalEndToEnd, HangUpStillCleansTheWorkDirectory) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  const pid_t pid = s.ProgramPid();
  ASSERT_GT(pid, 0);
  s.KillServer();
  // Ended: gone, or a zombie that nobody has reaped yet.
  const auto ended = [&] {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
  };
  EXPECT_TRUE(WaitUntil(ended, kLimit)) << "still running";
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
}

TEST(TerminalEndToEnd, StoppedAndContinued) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  const pid_t pid = s.ProgramPid();
  ASSERT_GT(pid, 0);
  // Stopped: the terminal is given back, so the shell's screen shows, in
  // cooked mode.
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(s.WaitStopped());
  EXPECT_TRUE(s.WaitGone("title row 1")) << s.Screen();
  EXPECT_EQ(s.MouseModes(), "00");
  // Continued by the shell: taken over and drawn again.
  s.ContinueStopped();
  EXPECT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  EXPECT_EQ(s.MouseModes(), "11");
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
  ExpectCooked(s.Stty());
  EXPECT_EQ(s.MouseModes(), "00");
}

// Mouse reports as the terminal sends them, typed into the pane byte by
// byte: `count` SGR presses (or releases) of a button (0 the main one, 65 a
// notch of the wheel down) at a column and row of the terminal.
std::string MouseReport(int col, int row, bool release = false, int button = 0, int count = 1) {
  const std::string report = "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
                             std::to_string(row) + (release ? "m" : "M");
  std::string hex = "-H";
  char byte[4];
  for (int i = 0; i < count; ++i) {
    for (unsigned char c : report) {
      std::snprintf(byte, sizeof byte, " %02x", c);
      hex += byte;
    }
  }
  return hex;
}

// The mouse in a real terminal of 100x30, where the screen stands at column
// 11, row 3: reports on, clicks and the wheel drive the reader, and
// reports are off again at the end.
TEST(TerminalEndToEnd, TheMouseDrivesTheMenusAndTheViewer) {
  REQUIRE_TMUX();
  ScratchDir dir;
  MagazineSource issue = testing::TestIssue();
  issue.divisions[1] = "features";  // so that it lists its long article
  testing::WriteIssue(dir.path(), issue);
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  EXPECT_EQ(s.MouseModes(), "11");
  s.Keys(MouseReport(5, 5));  // in the margin: nothing
  s.Keys(MouseReport(50, 15));
  ASSERT_TRUE(s.WaitFor("quitter")) << s.Screen();
  s.Keys(MouseReport(50, 15, true));
  // "features" on the menu's second row (screen row 5), its one article on
  // the list's first row (screen row 20).
  s.Keys(MouseReport(10 + 60, 2 + 5));
  ASSERT_TRUE(s.WaitFor("a feature")) << s.Screen();
  s.Keys(MouseReport(10 + 30, 2 + 20));
  ASSERT_TRUE(s.WaitFor("line 18")) << s.Screen();
  s.Keys(MouseReport(40, 20, false, 65, 7));
  ASSERT_TRUE(s.WaitFor("line 22")) << s.Screen();  // 21 lines down: line 22 on the last row
  s.Keys("Escape");
  ASSERT_TRUE(s.WaitFor("quitter")) << s.Screen();
  s.Keys(MouseReport(10 + 60, 2 + 7));  // the quit item
  EXPECT_EQ(s.Status(), 0);
  ExpectGivenBack(s, dir.path());
}

// With --no-mouse the terminal keeps its mouse: no reports are asked for.
TEST(TerminalEndToEnd, NoMouseLeavesTheMouseToTheTerminal) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 100, 30, {}, {}, "--no-mouse");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  EXPECT_EQ(s.MouseModes(), "00");
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
}

// The lines of a screen capture.
std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Too small: the notice, and keys typed meanwhile are dropped (the title
// screen would otherwise give way to the menu unseen).  Larger: the screen
// centred, with every cell around it black, after each resize.  Ctrl-C
// ends the program while the notice shows.
TEST(TerminalEndToEnd, TooSmallThenLargerThenTooSmall) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 70, 20);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("Terminal trop petit (70x20) : il faut au moins 80x25")) << s.Screen();
  EXPECT_EQ(s.Screen().find("title row"), std::string::npos);
  s.Keys("x Down Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  s.Resize(90, 27);
  ASSERT_TRUE(s.WaitFor("title row 25")) << s.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<std::string> lines = Lines(s.Screen());
  ASSERT_GE(lines.size(), 26u);
  EXPECT_EQ(lines[1].substr(0, 16), "     title row 1") << s.Screen();
  EXPECT_EQ(lines[25].substr(0, 17), "     title row 25") << s.Screen();
  EXPECT_EQ(s.Screen().find("menu row"), std::string::npos) << s.Screen();
  // No cell in the terminal's default background (the margin included).
  const std::string colours = s.ScreenInColour();
  for (const char* reset : {"\x1b[49m", "\x1b[0m", "\x1b[m", ";49m"}) {
    EXPECT_EQ(colours.find(reset), std::string::npos) << reset;
  }
  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitFor("Terminal trop petit (60x20)")) << s.Screen();
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
  ExpectGivenBack(s, dir.path());
}

TEST(TerminalEndToEnd, MissingFilePrintsTwoLines) {
  REQUIRE_TMUX();
  ScratchDir dir;
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  EXPECT_EQ(s.Status(), 0);
  const std::string screen = s.Screen();
  const size_t banner = screen.find(kBanner);
  ASSERT_NE(banner, std::string::npos) << screen;
  const size_t message = screen.find("\n[erreur] velmora.dat non trouve\n");
  EXPECT_NE(message, std::string::npos) << screen;
  EXPECT_GT(message, banner);
  ExpectCooked(s.Stty());
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
}

// Without a terminal at all (no controlling terminal, as under a service
// manager): one line on standard error and a failure status, except that the
// missing-file lines are still printed.
TEST(TerminalEndToEnd, NoTerminal) {
  ScratchDir dir;
  const std::string run =
      "cd " + Quote(dir.path().string()) + " && setsid -w " + Quote(kBinary) + " </dev/null 2>err";
  // Missing file first.
  std::string out = Output("(" + run + "; echo status=$?)");
  EXPECT_NE(out.find(kBanner), std::string::npos) << out;
  EXPECT_NE(out.find("[erreur] velmora.dat non trouve"), std::string::npos) << out;
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  out = Output("(" + run + "; echo status=$?)");
  EXPECT_EQ(out, "status=1\n");
  const std::string err = ReadFile(dir / "err");
  EXPECT_NE(err.find("velmora: no terminal"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
}

// TERM unset, empty or "dumb" names no terminal that can show a screen:
// one line on standard error, status 1, and nothing sent to the terminal.
TEST(TerminalEndToEnd, NoFullScreenTerm) {
  REQUIRE_TMUX();
  for (const char* env : {"env -u TERM", "env TERM=", "env TERM=dumb"}) {
    SCOPED_TRACE(env);
    ScratchDir dir;
    testing::WriteIssue(dir.path(), testing::TestIssue());
    Session s(dir.path(), 80, 25, {}, {}, "2>" + Quote((dir / "err").string()), env);
    ASSERT_TRUE(s.started());
    EXPECT_EQ(s.Status(), 1);
    std::string screen = s.Screen();
    screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
    EXPECT_EQ(screen, "") << "nothing on the terminal";
    const std::string err = ReadFile(dir / "err");
    EXPECT_NE(err.find("a full-screen terminal is needed"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(s.Stty(), s.SttyBefore());
    EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
  }
}

}  // namespace
}  // namespace velmora
