// The terminal back end on a pseudo-terminal of the test's own: the test
// types into the master side and reads what the program sends.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/signals.h"

namespace velmora {
namespace {

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      slave_path_ = ::ptsname(master_);
    }
    SetSize(100, 30);
    reader_ = std::thread([this] { Drain(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    ::close(master_);
  }
  bool ok() const { return !slave_path_.empty(); }
  const char* slave() const { return slave_path_.c_str(); }

  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void SetSize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Everything the program has sent, once `text` is among it (or after a
  // time-out), emptying the record.
  std::string TakeOutput(const std::string& text = "") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (output_.find(text) != std::string::npos ||
            std::chrono::steady_clock::now() > deadline) {
          std::string out;
          out.swap(output_);
          return out;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  void Drain() {
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          output_.append(buf, static_cast<size_t>(n));
        }
      }
    }
  }

  int master_ = -1;
  std::string slave_path_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    // Set wherever the tests run (a CI job may have no TERM).
    ::setenv("TERM", "xterm-256color", 1);
    std::string error;
    term = Terminal::Open(&error, pty.slave());
    ASSERT_NE(term, nullptr) << error;
    ::tcgetattr(Fd(), &before);
  }
  void TearDown() override {
    term.reset();
    signals::Reset();
  }
  int Fd() {
    if (probe < 0) probe = ::open(pty.slave(), O_RDWR | O_NOCTTY);
    return probe;
  }
  ~TerminalTest() override {
    if (probe >= 0) ::close(probe);
  }

  // The keys that the next wait delivers.
  std::string Keys() {
    std::string keys;
    if (term->WaitKey(2000)) {
      while (term->KeyReady()) keys += static_cast<char>(term->ReadKey());
    }
    return keys;
  }

  Pty pty;
  std::unique_ptr<Terminal> term;
  termios before{};
  int probe = -1;
};

TEST_F(TerminalTest, TakesOverAndGivesBackTheModes) {
  term->Acquire();
  EXPECT_NE(pty.TakeOutput("\x1b[?1049h").find("\x1b[?1049h"), std::string::npos);
  termios raw{};
  ::tcgetattr(Fd(), &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

  ScreenModel m;
  m.at(1, 1).ch = 'h';
  m.at(2, 1).ch = 'i';
  term->Present(m);
  EXPECT_NE(pty.TakeOutput("hi").find("hi"), std::string::npos);

  m.at(1, 2).ch = 'X';
  term->Release(m, 2, 2);
  const std::string out = pty.TakeOutput("X");
  // The alternate screen left, then the row printed on the normal screen.
  const size_t left = out.find("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(out.find('X'), left);
  termios after{};
  ::tcgetattr(Fd(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(TerminalTest, KeysArriveDecoded) {
  term->Acquire();
  pty.Type("a\x1b[A\r");
  EXPECT_EQ(Keys(), std::string("a\0\x48\r", 4));
  // A sequence cut in two reads.
  pty.Type("\x1b[");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pty.Type("6~");
  EXPECT_EQ(Keys(), std::string("\0\x51", 2));
  // Ctrl-@ is the extended key 3, not a Ctrl-C.
  pty.Type(std::string("\0", 1));
  EXPECT_EQ(Keys(), std::string("\0\x03", 2));
  EXPECT_EQ(term->TakeBreak(), BreakKind::kNone);
}

// The pseudo-terminal is 100x30: the screen's cell (1, 1) is the
// terminal's (11, 3).  Reports in the margin are dropped; the others come
// in their turn among the keys.
TEST_F(TerminalTest, MouseReportsArriveAsPointerEventsOnTheScreensCells) {
  term->Acquire();
  EXPECT_NE(pty.TakeOutput(kMouseOnBytes).find(kMouseOnBytes), std::string::npos);
  pty.Type("\x1b[<0;5;5Ma\x1b[<0;11;3M\x1b[<0;90;27m\x1b[<65;12;4Mb");
  std::vector<std::optional<PointerEvent>> events;
  std::string keys;
  ASSERT_TRUE(term->WaitKey(2000));
  while (term->KeyReady()) {
    keys += static_cast<char>(term->ReadKey());
    events.push_back(term->LastPointer());
  }
  const std::string ptr = std::string(1, '\0') + static_cast<char>(scan::kPointer);
  EXPECT_EQ(keys, "a" + ptr + ptr + ptr + "b");
  using Kind = PointerEvent::Kind;
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0], std::nullopt);
  EXPECT_EQ(events[1], (PointerEvent{Kind::kPress, 1, 1}));
  EXPECT_EQ(events[2], (PointerEvent{Kind::kPress, 1, 1}));
  EXPECT_EQ(events[4], (PointerEvent{Kind::kRelease, 80, 25}));
  EXPECT_EQ(events[6], (PointerEvent{Kind::kWheelDown, 2, 2}));
  EXPECT_EQ(events[7], std::nullopt);

  ScreenModel m;
  term->Release(m, 1, 0);
  const std::string out = pty.TakeOutput("\x1b[?1049l");
  const size_t off = out.find(kMouseOffBytes);
  ASSERT_NE(off, std::string::npos) << out;
  EXPECT_LT(off, out.find("\x1b[?1049l"));
}

TEST(TerminalNoMouse, AsksForNoReports) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  std::string error;
  std::unique_ptr<Terminal> term = Terminal::Open(&error, pty.slave(), false);
  ASSERT_NE(term, nullptr) << error;
  term->Acquire();
  ScreenModel m;
  m.at(1, 1).ch = 'Q';
  term->Present(m);
  term->Release(m, 1, 0);
  const std::string out = pty.TakeOutput("\x1b[?1049l");
  EXPECT_EQ(out.find("\x1b[?1000"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[?1006"), std::string::npos) << out;
  term.reset();
  signals::Reset();
}

// The terminal's answers come whole or not at all, also when one is cut
// across two reads after the palette's wait is over.
TEST_F(TerminalTest, AnAnswerCutAcrossReadsIsNoKey) {
  term->Acquire();
  pty.Type("\x1b[?6");
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  EXPECT_FALSE(term->KeyReady());
  pty.Type("4;1c");
  pty.Type("\x1b]4;1;rgb:00");
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  pty.Type("00/0000/0000\x1b\\x");
  EXPECT_EQ(Keys(), "x");
  term->Release(ScreenModel{}, 1, 0);
}

TEST_F(TerminalTest, LoneEscapeAfterTheWait) {
  term->Acquire();
  const auto start = std::chrono::steady_clock::now();
  pty.Type("\x1b");
  ASSERT_TRUE(term->WaitKey(-1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kEscapeWaitMs));
  EXPECT_EQ(term->ReadKey(), 27);
  EXPECT_FALSE(term->KeyReady());
}

TEST_F(TerminalTest, CtrlCAndSignalsAreBreaks) {
  term->Acquire();
  EXPECT_EQ(term->TakeBreak(), BreakKind::kNone);
  pty.Type("x\x03");
  term->WaitKey(1000);
  EXPECT_EQ(term->TakeBreak(), BreakKind::kBreak);
  EXPECT_EQ(term->TakeBreak(), BreakKind::kNone);  // taken once
  term->FlushKeys();
  EXPECT_FALSE(term->KeyReady());

  ::raise(SIGINT);
  EXPECT_FALSE(term->WaitKey(-1));  // the wait ends without a key
  EXPECT_EQ(term->TakeBreak(), BreakKind::kBreak);
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT}) {
    ::raise(signo);
    EXPECT_FALSE(term->WaitKey(-1));
    EXPECT_EQ(term->TakeBreak(), BreakKind::kTerminate) << signo;
  }
}

TEST_F(TerminalTest, WaitWithoutKeysTimesOut) {
  term->Acquire();
  EXPECT_FALSE(term->WaitKey(0));
  EXPECT_FALSE(term->WaitKey(20));
  EXPECT_EQ(term->TakeBreak(), BreakKind::kNone);
}

// The pseudo-terminal is 100x30: the screen stands at column 11, row 3, and
// every resize draws it again, centred anew, with the margin painted.
TEST_F(TerminalTest, CentredAndRedrawnOnEveryResize) {
  term->Acquire();
  ScreenModel m;
  m.at(1, 1).ch = 'Q';
  term->Present(m);
  std::string out = pty.TakeOutput("Q");
  const size_t origin = out.find("\x1b[3;11H");
  ASSERT_NE(origin, std::string::npos) << out;
  EXPECT_GT(out.find('Q', origin), origin);
  EXPECT_NE(out.find("\x1b[H" + std::string(100, ' ')), std::string::npos);  // the top margin

  pty.SetSize(90, 27);
  ::raise(SIGWINCH);
  term->WaitKey(0);
  out = pty.TakeOutput("Q");
  EXPECT_NE(out.find("\x1b[H" + std::string(90, ' ')), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[2;6H"), std::string::npos) << out;
}

// Too small: a short French notice, redrawn for each size; keys typed
// while the screen is hidden are dropped, never acted on unseen, but Ctrl-C
// is still the break.
TEST_F(TerminalTest, TooSmallShowsTheNoticeAndDropsKeys) {
  term->Acquire();
  ScreenModel m;
  m.at(1, 1).ch = 'Q';
  term->Present(m);
  pty.TakeOutput("Q");

  pty.SetSize(60, 20);
  ::raise(SIGWINCH);
  term->WaitKey(0);
  EXPECT_NE(pty.TakeOutput("80x25").find("Terminal trop petit (60x20) : il faut au moins 80x25"),
            std::string::npos);
  pty.Type("x\x1b[B\r");
  EXPECT_FALSE(term->WaitKey(300));
  EXPECT_FALSE(term->KeyReady());

  pty.SetSize(20, 5);
  ::raise(SIGWINCH);
  term->WaitKey(0);
  EXPECT_NE(pty.TakeOutput("Il faut").find("Il faut 80x25"), std::string::npos);
  pty.Type("\x03");
  EXPECT_FALSE(term->WaitKey(2000));
  EXPECT_EQ(term->TakeBreak(), BreakKind::kBreak);

  pty.SetSize(80, 25);
  ::raise(SIGWINCH);
  term->WaitKey(0);
  EXPECT_NE(pty.TakeOutput("Q").find('Q'), std::string::npos);
  pty.Type("y");
  EXPECT_EQ(Keys(), "y");
}

}  // namespace
}  // namespace velmora
