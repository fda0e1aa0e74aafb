// The program in a real terminal: a tmux session of its own (a private
// server socket) runs build/velmora in a directory; the test types with
// send-keys and reads the screen with capture-pane.  Shared by the terminal
// tests and the end-to-end walks.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/fixture.h"

namespace velmora::testing::tmux {

inline const std::string kBinary = std::string(VELMORA_BINARY_DIR) + "/velmora";

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command, returns its standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
  }
  return out;
}

inline bool TmuxPresent() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// Polls until `done` holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

inline constexpr std::chrono::seconds kLimit{15};

// The program started in `dir` in a fresh tmux session; after it ends, the
// pane's shell writes its status to "status" and the terminal's modes to
// "stty" in the directory, then waits to be killed with the session.
class Session {
 public:
  // `limits` (shell commands such as "ulimit -f 1") apply to the program
  // alone; `args` follow the program's name on its command line (already
  // quoted); `prefix` stands before it (env, setpriv...).
  Session(const std::filesystem::path& dir, int cols, int rows,
          const std::filesystem::path& run_in = {}, const std::string& limits = {},
          const std::string& args = {}, const std::string& prefix = {})
      : dir_(dir) {
    static std::atomic<int> count{0};
    socket_ = "velmora-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
    // With job control on, as in an interactive shell: the program runs in
    // a process group of its own, and when it stops the shell notes it and
    // continues it with "fg" once the test says so.
    // The session's own files ("status", "stty", "stty.before", "stopped",
    // "go-on") are in `dir`; the program runs in `run_in` (by default `dir`).
    const std::string f = Quote(dir.string()) + "/";
    const std::string program =
        (prefix.empty() ? "" : prefix + " ") + Quote(kBinary) + (args.empty() ? "" : " " + args);
    // The reader's kept places go nowhere (a directory that cannot be
    // made), so no run depends on the one before it nor writes into the
    // home of the user running the tests; a test that wants them names a
    // directory in `prefix`.
    const std::string script =
        "set -m; export XDG_STATE_HOME=/proc/velmora-tests-keep-nothing; cd " +
        Quote(run_in.empty() ? dir.string() : run_in.string()) + " || exit; " + "stty -a > " + f +
        "stty.before; " + (limits.empty() ? program : "(" + limits + "; exec " + program + ")") +
        "; st=$?; " + "if [ $st -eq 148 ]; then : > " + f + "stopped; " + "while [ ! -e " + f +
        "go-on ]; do sleep 0.05; done; fg; st=$?; fi; " + "echo $st > " + f + "status.tmp; " +
        "stty -a > " + f + "stty; mv " + f + "status.tmp " + f + "status; exec sleep 600";
    const std::string command = Tmux() + " -f /dev/null new-session -d -x " + std::to_string(cols) +
                                " -y " + std::to_string(rows) + " " + Quote(script);
    started_ = std::system(command.c_str()) == 0;
  }
  ~Session() { KillServer(); }
  // Closes the terminal under the program, as closing its window does.
  void KillServer() { std::system((Tmux() + " kill-server >/dev/null 2>&1").c_str()); }

  bool started() const { return started_; }
  std::string Screen() { return Output(Tmux() + " capture-pane -p"); }
  // The same with the cells' colours as escape sequences.
  std::string ScreenInColour() { return Output(Tmux() + " capture-pane -p -e"); }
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
  // The mouse reports that the pane's program has asked for: "1" or "0"
  // for any reports (1000 and its kin), then for the SGR form (1006).
  std::string MouseModes() {
    std::string out = Output(Tmux() + " display -p '#{mouse_any_flag}#{mouse_sgr_flag}'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string SttyBefore() { return ReadFile(dir_ / "stty.before"); }
  // What the program has read so far, in bytes (from any file: a mark to
  // wait from, before keys are typed).
  static uint64_t BytesRead(pid_t pid) {
    std::istringstream io(ReadFile("/proc/" + std::to_string(pid) + "/io"));
    for (std::string key; io >> key;) {
      uint64_t n = 0;
      io >> n;
      if (key == "rchar:") return n;
    }
    return 0;
  }
  // Waits until the program has read `count` bytes more than at `mark`:
  // keys typed have been taken, whatever it did with them.
  static bool WaitRead(pid_t pid, uint64_t mark, uint64_t count) {
    return WaitUntil([&] { return BytesRead(pid) >= mark + count; }, kLimit);
  }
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

// The reader started on the test issue (or `issue`) in a session of its own,
// by default without fades (they cost real time here, and the headless
// tests cover them), waiting at its title screen once Ready().
class AtTitle {
 public:
  explicit AtTitle(const std::string& args = "--no-fades",
                   const MagazineSource& issue = testing::TestIssue(), int cols = 100,
                   int rows = 30) {
    testing::WriteIssue(dir_.path(), issue);
    session_.emplace(dir_.path(), cols, rows, std::filesystem::path{}, std::string{}, args);
  }
  // Waits for the title screen and finds the program's process.
  bool Ready() {
    return s().started() && s().WaitFor("title row 1") && (pid_ = s().ProgramPid()) > 0;
  }
  Session& s() { return *session_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  pid_t pid() const { return pid_; }
  bool Signal(int signo) { return ::kill(pid_, signo) == 0; }
  // Ended with `status`, the terminal's modes as before the start (the
  // mouse's too), TEMP gone.
  void ExpectGivenBack(int status) {
    EXPECT_EQ(s().Status(), status);
    EXPECT_EQ(s().Stty(), s().SttyBefore());
    EXPECT_EQ(s().MouseModes(), "00");
    EXPECT_FALSE(std::filesystem::exists(dir() / "TEMP"));
  }

 private:
  testing::ScratchDir dir_;
  std::optional<Session> session_;
  pid_t pid_ = -1;
};

#define REQUIRE_TMUX()                                                                        \
  do {                                                                                        \
    if (!TmuxPresent()) GTEST_SKIP() << "tmux is not installed: no end-to-end terminal test"; \
  } while (0)

// Cooked mode again: line editing, echo and signal keys on (stty writes
// "-icanon" and so on when off).
inline void ExpectCooked(const std::string& stty) {
  std::istringstream words(stty);
  std::set<std::string> set;
  for (std::string w; words >> w;) set.insert(w);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_EQ(set.count(mode), 1u) << mode << " in\n" << stty;
  }
}

}  // namespace velmora::testing::tmux
