// Every way a signal can end the program, in a real terminal (a tmux session
// of its own, as in terminal_e2e_test.cpp): the terminal's modes after the
// end are those before the start, and the work directory is gone.  Skipped
// without tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "os/file.h"
#include "platform/terminal/signals.h"
#include "support/archives.h"
#include "support/fixture.h"
#include "support/tmux_session.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using namespace testing::tmux;

struct SignalCase {
  int signo;
  const char* name;
};

std::string CaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  return info.param.name;
}

// The test issue's reader at its title screen, in a session of its own.
class AtTitle {
 public:
  AtTitle() {
    testing::WriteIssue(dir_.path(), testing::TestIssue());
    session_.emplace(dir_.path(), 100, 30);
  }
  // Waits for the title screen and finds the program's process.
  bool Ready() {
    return s().started() && s().WaitFor("title row 1") && (pid_ = s().ProgramPid()) > 0;
  }
  Session& s() { return *session_; }
  const fs::path& dir() const { return dir_.path(); }
  bool Signal(int signo) { return ::kill(pid_, signo) == 0; }
  // Ended with `status`, the terminal's modes as before the start (the
  // mouse's too), TEMP gone.
  void ExpectGivenBack(int status) {
    EXPECT_EQ(s().Status(), status);
    EXPECT_EQ(s().Stty(), s().SttyBefore());
    EXPECT_EQ(s().MouseModes(), "00");
    EXPECT_FALSE(fs::exists(dir() / "TEMP"));
  }

 private:
  ScratchDir dir_;
  std::optional<Session> session_;
  pid_t pid_ = -1;
};

// Signals whose default ends the process: the end runs through the exit
// handler, as on SIGTERM.
class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, EndsThroughTheExitHandler) {
  REQUIRE_TMUX();
  AtTitle r;
  ASSERT_TRUE(r.Ready()) << r.s().Screen();
  ASSERT_TRUE(r.Signal(GetParam().signo));
  r.ExpectGivenBack(255);
  EXPECT_NE(r.s().Screen().find("[velmora version 2.0b]"), std::string::npos) << r.s().Screen();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SignalCase{SIGUSR1, "USR1"}, SignalCase{SIGUSR2, "USR2"},
                                           SignalCase{SIGALRM, "ALRM"},
                                           SignalCase{SIGVTALRM, "VTALRM"},
                                           SignalCase{SIGPROF, "PROF"}, SignalCase{SIGIO, "IO"},
                                           SignalCase{SIGXCPU, "XCPU"},
                                           SignalCase{SIGRTMIN + 3, "RTMIN3"}),
                         CaseName);

// SIGPIPE and SIGXFSZ are ignored: the reader goes on.
TEST(IgnoredSignal, PipeAndFileSizeChangeNothing) {
  REQUIRE_TMUX();
  AtTitle r;
  ASSERT_TRUE(r.Ready()) << r.s().Screen();
  ASSERT_TRUE(r.Signal(SIGPIPE));
  ASSERT_TRUE(r.Signal(SIGXFSZ));
  r.s().Keys("-l x");
  ASSERT_TRUE(r.s().WaitFor("menu row 1")) << r.s().Screen();
  r.s().Keys("Down Down Down Enter");  // the quit item
  r.ExpectGivenBack(0);
}

// A file size limit (ulimit -f) that the language work file goes past: the
// write fails as on a full disk, with its report and status, instead of the
// signal killing the reader with the terminal raw.
TEST(IgnoredSignal, AFileSizeLimitIsAFailedWrite) {
  REQUIRE_TMUX();
  ScratchDir dir;
  MagazineSource issue = testing::TestIssue();
  for (int i = 0; i < 20; ++i) issue.language.push_back(Text("more"));  // 5 KB of work file
  testing::WriteIssue(dir.path(), issue);
  Session s(dir.path(), 100, 30, {}, "ulimit -f 2");
  ASSERT_TRUE(s.started());
  EXPECT_EQ(s.Status(), 101);
  EXPECT_EQ(s.Stty(), s.SttyBefore());
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
  EXPECT_NE(s.Screen().find("Runtime error 101 at 0002:0004."), std::string::npos) << s.Screen();
}

// Standard output a pipe that nobody reads any more: the lines are simply
// not printed, and the status is the documented one (not a death by
// SIGPIPE).  Without a terminal, so no tmux is needed.
TEST(IgnoredSignal, AClosedPipeOnStandardOutputKeepsTheStatus) {
  ScratchDir dir;
  const std::string run = "cd " + Quote(dir.path().string()) + " && (sleep 0.3; setsid -w " +
                          Quote(kBinary) + " </dev/null 2>/dev/null; echo $? > status) | true";
  ASSERT_EQ(std::system(run.c_str()), 0);
  // No data file: the banner and the missing-file message would be printed.
  EXPECT_EQ(testing::ReadFile(dir / "status"), "0\n");
}

// A fault of the program itself: the terminal is given back from the
// signal handler, then the process dies of the signal.
class FaultSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(FaultSignal, GivesTheTerminalBackAndDiesOfIt) {
  REQUIRE_TMUX();
  AtTitle r;
  ASSERT_TRUE(r.Ready()) << r.s().Screen();
  EXPECT_EQ(r.s().MouseModes(), "11");
  ASSERT_TRUE(r.Signal(GetParam().signo));
  EXPECT_EQ(r.s().Status(), 128 + GetParam().signo);
  EXPECT_EQ(r.s().Stty(), r.s().SttyBefore());
  EXPECT_EQ(r.s().MouseModes(), "00");
  // The shell's own screen again, not the program's.
  EXPECT_TRUE(r.s().WaitGone("title row 1")) << r.s().Screen();
  // The work files went with it, and TEMP with them.
  EXPECT_FALSE(fs::exists(r.dir() / "TEMP"));
}

// A crash while the magazine of an archive is open: the private work
// directory, which holds the unpacked magazine, goes too.
TEST(FaultSignal, RemovesThePrivateWorkDirectory) {
  REQUIRE_TMUX();
  ScratchDir dir, tmp;
  ASSERT_TRUE(testing::WriteArchive(dir / "i.zip", "zip",
                                    {{"VELMORA.DAT", LayOut(testing::TestIssue()).Bytes()}}));
  Session s(dir.path(), 100, 30, {}, {}, "i.zip", "env TMPDIR=" + Quote(tmp.path().string()));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
  ASSERT_EQ(testing::DirEntries(tmp.path()).size(), 1u);
  const pid_t pid = s.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSEGV), 0);
  EXPECT_EQ(s.Status(), 128 + SIGSEGV);
  EXPECT_EQ(s.Stty(), s.SttyBefore());
  EXPECT_TRUE(testing::DirEntries(tmp.path()).empty());
}

// A call that a signal to end interrupts is not made again: an open that
// waits for ever (a FIFO with no reader) gives up, and the end can come.
TEST(EndingSignal, AnInterruptedCallIsNotRetried) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  signals::Reset();
  signals::Install(wake[1]);
  itimerval in_a_while{};
  in_a_while.it_value.tv_usec = 100 * 1000;
  ASSERT_EQ(::setitimer(ITIMER_REAL, &in_a_while, nullptr), 0);  // SIGALRM: end
  os::File f;
  EXPECT_EQ(os::Open(dir / "fifo", os::Mode::kCreate, f), EINTR);
  EXPECT_TRUE(signals::Pending() & signals::kTerminate);
  signals::Uninstall();
  signals::Reset();
  ::close(wake[0]);
  ::close(wake[1]);
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignal,
                         ::testing::Values(SignalCase{SIGSEGV, "SEGV"}, SignalCase{SIGBUS, "BUS"},
                                           SignalCase{SIGFPE, "FPE"}, SignalCase{SIGILL, "ILL"},
                                           SignalCase{SIGABRT, "ABRT"}),
                         CaseName);

// A data file that takes minutes to scan (a sparse file of 20 GB; a link to
// an endless file of the system): a break or a signal during start-up's
// scan ends the program at once, as it does anywhere else.
struct ScanCase {
  const char* name;
  bool endless;    // a link to /proc/self/pagemap instead of a sparse file
  bool terminate;  // SIGTERM instead of Ctrl-C
};

class LongScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(LongScan, ABreakOrASignalEndsItAtOnce) {
  REQUIRE_TMUX();
  ScratchDir dir;
  if (GetParam().endless) {
    fs::create_symlink("/proc/self/pagemap", dir / "VELMORA.DAT");
  } else {
    testing::WriteIssue(dir.path(), testing::TestIssue());
    fs::resize_file(dir / "VELMORA.DAT", 20ull << 30);
  }
  Session s(dir.path(), 100, 30);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("chargement en cours")) << s.Screen();
  // Well into the scan.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(fs::exists(dir / "TEMP"));
  const auto start = std::chrono::steady_clock::now();
  if (GetParam().terminate) {
    const pid_t pid = s.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
  } else {
    s.Keys("C-c");
  }
  EXPECT_EQ(s.Status(), 255);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // The scan alone would take minutes; the end, with its fade, a second
  // (most of it the session's own polling).
  EXPECT_LT(took.count(), 5000);
  EXPECT_EQ(s.Stty(), s.SttyBefore());
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("[velmora version 2.0b]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Runtime error"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Scan, LongScan,
                         ::testing::Values(ScanCase{"SparseBreak", false, false},
                                           ScanCase{"SparseTerminate", false, true},
                                           ScanCase{"EndlessBreak", true, false},
                                           ScanCase{"EndlessTerminate", true, true}),
                         [](const ::testing::TestParamInfo<ScanCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmora
