// The terminal back end asks about the palette on a pseudo-terminal whose
// other side answers as a terminal would (or does not), and fades through
// the palette only when the answer came.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/palette_control.h"
#include "platform/renderer.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal.h"
#include "screen/codes.h"
#include "screen/console.h"
#include "screen/palette.h"
#include "support/palette_terminal.h"

namespace velmora {
namespace {

using Kind = testing::PaletteTerminal::Kind;

// The terminal's side of a pseudo-terminal: keeps what the program sends
// and answers as a terminal of the given kind would.
class AnsweringPty {
 public:
  explicit AnsweringPty(Kind kind) : palette_(kind) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      slave_ = ::ptsname(master_);
    }
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ::ioctl(master_, TIOCSWINSZ, &ws);
    thread_ = std::thread([this] { Serve(); });
  }
  ~AnsweringPty() {
    stop_ = true;
    thread_.join();
    ::close(master_);
  }
  const char* slave() const { return slave_.c_str(); }
  bool ok() const { return !slave_.empty(); }
  // Everything sent so far, once the program has been quiet a while.
  std::string Output() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  testing::PaletteTerminal Palette() {
    std::lock_guard<std::mutex> lock(mutex_);
    return palette_;
  }
  // A program had set an entry before this one started.
  void SetEntry(int n, uint32_t rgb) {
    std::lock_guard<std::mutex> lock(mutex_);
    palette_.current[n] = rgb;
  }

 private:
  void Serve() {
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, static_cast<size_t>(n));
      const std::string reply = palette_.Take(std::string_view(buf, static_cast<size_t>(n)));
      if (!reply.empty() && ::write(master_, reply.data(), reply.size()) < 0) break;
    }
  }

  testing::PaletteTerminal palette_;
  int master_ = -1;
  std::string slave_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

// A run of the back end: take over, draw a screen, fade out and in (when
// `fade`), give back.  Returns what was sent; `palette` is the terminal's at
// the end.
std::string RunBackEnd(Kind kind, testing::PaletteTerminal* palette = nullptr, bool preset = false,
                       bool fade = true) {
  AnsweringPty pty(kind);
  EXPECT_TRUE(pty.ok());
  if (preset) pty.SetEntry(5, 0xABCDEF);
  std::string why;
  std::unique_ptr<Terminal> term = Terminal::Open(&why, pty.slave());
  EXPECT_NE(term, nullptr) << why;
  if (!term) return "";
  Console con(term->platform());
  Fader fader(con);
  term->Acquire();
  fader.SavePalette();
  SetColors(con, 14, 1);
  con.PutText("palette");
  con.Present();
  if (fade) {
    fader.FadeOut();
    fader.FadeIn();
  }
  EXPECT_FALSE(term->KeyReady()) << "the answers are no keys";
  term->Release(con.model(), 1, 0);
  term.reset();
  signals::Reset();
  const std::string out = pty.Output();
  if (palette) *palette = pty.Palette();
  return out;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

class TerminalPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* term = std::getenv("TERM");
    saved_term_ = term ? term : "";
    had_term_ = term != nullptr;
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("COLORTERM", "truecolor", 1);
  }
  void TearDown() override {
    if (had_term_) {
      ::setenv("TERM", saved_term_.c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
    ::unsetenv("COLORTERM");
  }
  std::string saved_term_;
  bool had_term_ = false;
};

TEST_F(TerminalPalette, WhereSetsTakeTheFadesGoThroughThePalette) {
  const std::string out = RunBackEnd(Kind::kSettable);
  ASSERT_EQ(out.rfind(EntriesQuestion() + ProbeQuestion(), 0), 0u) << "asked first";
  const size_t taken = out.find("\x1b[?1049h");
  const size_t set = out.find("\x1b]4;7;rgb:aa/aa/aa\x1b\\");
  const size_t reset = out.find("\x1b]104;");
  ASSERT_NE(taken, std::string::npos);
  EXPECT_GT(set, taken) << "the text screen's colours set when taken over";
  EXPECT_GT(reset, set) << "and given back at the end";
  EXPECT_LT(reset, out.find("\x1b[?1049l"));
  // Each step sets the entries again (a frame made late on a loaded machine
  // is dropped); no cell is drawn in 24-bit colour.
  EXPECT_GT(Count(out, "\x1b]4;14;rgb"), static_cast<size_t>(kFadeSteps));
  EXPECT_EQ(out.find("38;2;"), std::string::npos);
  EXPECT_NE(out.find("\x1b[93;44mp"), std::string::npos);
}

// Whatever the terminal does with sets and resets, and whatever a program
// had set before, its 16 entries end as they began.
TEST_F(TerminalPalette, TheUsersPaletteComesBackExactly) {
  const struct {
    Kind kind;
    const char* what;
    bool fades_through_palette;
  } kinds[] = {
      {Kind::kSettable, "every reset works", true},
      {Kind::kFirstOfList, "a list resets only its first entry", true},
      {Kind::kBareEscape, "answers end with a bare ESC, resets ignored", true},
      {Kind::kIgnoresSets, "answers, ignores every set", false},
      {Kind::kAttributesOnly, "answers no palette query", false},
  };
  for (const auto& k : kinds) {
    for (bool preset : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (preset ? ", an entry set before" : ""));
      testing::PaletteTerminal before(k.kind);
      if (preset) before.current[5] = 0xABCDEF;
      testing::PaletteTerminal after(k.kind);
      const std::string out = RunBackEnd(k.kind, &after, preset, false);
      EXPECT_EQ(after.current, before.current);
      EXPECT_EQ(out.find("\x1b]4;14;rgb") != std::string::npos, k.fades_through_palette);
      EXPECT_EQ(out.find("38;2;") == std::string::npos, k.fades_through_palette);
    }
  }
}

TEST_F(TerminalPalette, WithoutThePaletteTheOutputIsAsBefore) {
  for (Kind kind : {Kind::kAttributesOnly, Kind::kNone}) {
    const std::string out = RunBackEnd(kind);
    ASSERT_EQ(out.rfind(EntriesQuestion(), 0), 0u);
    const std::string rest = out.substr(EntriesQuestion().size());
    RenderOptions today;
    today.depth = ColorDepth::kTrueColor;
    today.mouse = true;
    EXPECT_EQ(rest.rfind(TakeOverBytes(today), 0), 0u);
    EXPECT_EQ(rest.find("\x1b]"), std::string::npos) << "nothing of the palette";
    // The fade goes through the cells, in 24-bit colour.
    EXPECT_GT(Count(rest, "38;2;"), static_cast<size_t>(kFadeSteps));
  }
  // A terminal that answers and ignores sets is tried, then its entry is
  // written back at once; nothing else of the palette is sent.
  const std::string out = RunBackEnd(Kind::kIgnoresSets);
  const std::string asked = EntriesQuestion() + ProbeQuestion();
  ASSERT_EQ(out.rfind(asked, 0), 0u);
  std::string rest = out.substr(asked.size());
  const std::string back = "\x1b]104;0\x1b\\\x1b]4;0;rgb:0303/0202/0101\x1b\\";
  ASSERT_EQ(rest.rfind(back, 0), 0u) << rest.substr(0, 80);
  rest = rest.substr(back.size());
  EXPECT_EQ(rest.find("\x1b]"), std::string::npos);
  EXPECT_GT(Count(rest, "38;2;"), static_cast<size_t>(kFadeSteps));
}

TEST_F(TerminalPalette, TermLinuxIsNeverAskedAndOffAConsoleKeepsTheCells) {
  // The Linux console would print the question; a pseudo-terminal with
  // TERM=linux (a console's session elsewhere) is no virtual console.
  ::setenv("TERM", "linux", 1);
  const std::string out = RunBackEnd(Kind::kSettable);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.rfind("\x1b[?1049h", 0), 0u);
}

}  // namespace
}  // namespace velmora
