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

namespace velmora {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

const std::string kBinary = std::string(VELMORA_BINARY_DIR) + "/velmora";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command, returns its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
  }
  return out;
}

bool TmuxPresent() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// Polls until `done` holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

constexpr std::chrono::seconds kLimit{15};

// The program started in `dir` in a fresh tmux session; after it ends, the
// pane's shell writes its status to "status" and the terminal's modes to
// "stty" in the directory, then waits to be killed with the session.
class Session {
 public:
  Session(const std::filesystem::path& dir, int cols, int rows) : dir_(dir) {
    static std::atomic<int> count{0};
    socket_ = "velmora-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
    // With job control on, as in an interactive shell: the program runs in
    // a process group of its own, and when it stops the shell notes it and
    // continues it with "fg" once the test says so.
    const std::string script = "set -m; cd " + Quote(dir.string()) + " || exit; " + Quote(kBinary) +
                               "; st=$?; " + "if [ $st -eq 148 ]; then : > stopped; " +
                               "while [ ! -e go-on ]; do sleep 0.05; done; fg; st=$?; fi; " +
                               "echo $st > status.tmp; stty -a > stty; mv status.tmp status; " +
                               "exec sleep 600";
    const std::string command = Tmux() + " -f /dev/null new-session -d -x " + std::to_string(cols) +
                                " -y " + std::to_string(rows) + " " + Quote(script);
    started_ = std::system(command.c_str()) == 0;
  }
  ~Session() { KillServer(); }
  // Closes the terminal under the program, as closing its window does.
  void KillServer() { std::system((Tmux() + " kill-server >/dev/null 2>&1").c_str()); }

  bool started() const { return started_; }
  std::string Screen() { return Output(Tmux() + " capture-pane -p"); }
  void Keys(const std::string& keys) { std::system((Tmux() + " send-keys " + keys).c_str()); }
  void Resize(int cols, int rows) {
    std::system(
        (Tmux() + " resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows))
            .c_str());
  }
  bool WaitFor(const std::string& text) {
    return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, kLimit);
  }
  bool WaitGone(const std::string& text) {
    return WaitUntil([&] { return Screen().find(text) == std::string::npos; }, kLimit);
  }
  // The program's exit status, -1 when it has not ended in time.
  int Status() {
    const auto file = dir_ / "status";
    if (!WaitUntil([&] { return std::filesystem::exists(file); }, kLimit)) return -1;
    return std::stoi(ReadFile(file));
  }
  std::string Stty() { return ReadFile(dir_ / "stty"); }
  // The program stopped, with the shell waiting for ContinueStopped().
  bool WaitStopped() {
    return WaitUntil([&] { return std::filesystem::exists(dir_ / "stopped"); }, kLimit);
  }
  void ContinueStopped() { std::ofstream(dir_ / "go-on").put('\n'); }
  // The program's process id: the child of the pane's shell.
  pid_t ProgramPid() {
    const std::string shell = Output(Tmux() + " display -p '#{pane_pid}'");
    pid_t found = -1;
    WaitUntil(
        [&] {
          for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            const std::string stat = ReadFile(e.path() / "stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.find("(velmora)") == std::string::npos) continue;
            int ppid = 0;
            char state = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
                ppid == std::stoi(shell)) {
              found = std::stoi(e.path().filename().string());
              return true;
            }
          }
          return false;
        },
        kLimit);
    return found;
  }

 private:
  std::string Tmux() const { return "tmux -L " + socket_; }
  std::filesystem::path dir_;
  std::string socket_;
  bool started_ = false;
};

#define REQUIRE_TMUX()                                                                        \
  do {                                                                                        \
    if (!TmuxPresent()) GTEST_SKIP() << "tmux is not installed: no end-to-end terminal test"; \
  } while (0)

// Cooked mode again: line editing, echo and signal keys on (stty writes
// "-icanon" and so on when off).
void ExpectCooked(const std::string& stty) {
  std::istringstream words(stty);
  std::set<std::string> set;
  for (std::string w; words >> w;) set.insert(w);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_EQ(set.count(mode), 1u) << mode << " in\n" << stty;
  }
}

const char* kBanner = "[velmora version 2.0b]";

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
  ExpectCooked(s.Stty());
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
  EXPECT_NE(s.Screen().find(kBanner), std::string::npos);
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
  ExpectCooked(s.Stty());
  EXPECT_FALSE(std::filesystem::exists(dir / "TEMP"));
  EXPECT_NE(s.Screen().find(kBanner), std::string::npos);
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
  // Continued by the shell: taken over and drawn again.
  s.ContinueStopped();
  EXPECT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
  ExpectCooked(s.Stty());
}

TEST(TerminalEndToEnd, TooSmallThenLargeEnough) {
  REQUIRE_TMUX();
  ScratchDir dir;
  testing::WriteIssue(dir.path(), testing::TestIssue());
  Session s(dir.path(), 70, 20);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("at least 80x25")) << s.Screen();
  EXPECT_EQ(s.Screen().find("title row"), std::string::npos);
  s.Resize(90, 26);
  ASSERT_TRUE(s.WaitFor("title row 25")) << s.Screen();
  EXPECT_EQ(s.Screen().find("at least 80x25"), std::string::npos);
  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 255);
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

}  // namespace
}  // namespace velmora
