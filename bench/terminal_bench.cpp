#include "terminal_bench.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/renderer.h"
#include "platform/terminal/terminal.h"
#include "reading/reading.h"
#include "screen/codes.h"
#include "screen/console.h"
#include "screen/palette.h"
#include "shell/program.h"
#include "support/palette_terminal.h"
#include "viewer/viewer.h"
#include "workdir/workdir.h"

namespace velmora::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The headless back end whose every shown screen goes through the terminal
// renderer; the bytes are counted, and noted at each key read.
class Wire : public Headless {
 public:
  explicit Wire(ColorDepth depth, PaletteControl palette = PaletteControl::kNone,
                bool scroll_regions = true) {
    options_.depth = depth;
    options_.palette = palette;
    options_.scroll_regions = scroll_regions;
  }
  void Present(const ScreenModel& model) override {
    bytes_ += static_cast<int64_t>(RenderFrame(term_, model, options_).size());
    Headless::Present(model);
  }
  uint8_t ReadKey() override {
    at_key_.push_back(bytes_);
    return Headless::ReadKey();
  }
  int64_t bytes_ = 0;
  std::vector<int64_t> at_key_;

 private:
  TermState term_;
  RenderOptions options_;
};

int64_t FadeBytes(ColorDepth depth, PaletteControl palette = PaletteControl::kNone) {
  Wire w(depth, palette);
  Console con(w.platform());
  Fader fader(con);
  fader.SavePalette();
  // A full screen of text in all sixteen colours.
  for (int i = 0; i < kScreenCols * kScreenRows - 1; ++i) {
    SetColors(con, 1 + i % 15, i / 80 % 8);
    con.PutChar(static_cast<uint8_t>('A' + i % 26));
  }
  con.Present();
  const int64_t before = w.bytes_;
  fader.FadeOut();
  return w.bytes_ - before;
}

// Drains a pseudo-terminal's output so the program never blocks on it;
// answers the palette questions as a terminal would, when told to (one
// whose palette can be set), or only the device attributes.
class Drain {
 public:
  explicit Drain(int fd, bool answer_palette = false)
      : fd_(fd), thread_([this, answer_palette] {
          testing::PaletteTerminal terminal(answer_palette
                                                ? testing::PaletteTerminal::Kind::kSettable
                                                : testing::PaletteTerminal::Kind::kAttributesOnly);
          char buf[65536];
          for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            bytes_ += n;
            const std::string reply = terminal.Take(std::string_view(buf, static_cast<size_t>(n)));
            if (!reply.empty() && ::write(fd_, reply.data(), reply.size()) < 0) break;
          }
        }) {}
  ~Drain() { thread_.join(); }
  int64_t bytes() const { return bytes_; }

 private:
  int fd_;
  std::atomic<int64_t> bytes_{0};
  std::thread thread_;
};

void Sleep(double s) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  // Fields from the state (3) on; utime and stime are 14 and 15.
  for (int i = 3; i < 14; ++i) rest >> field;
  long long utime = 0, stime = 0;
  rest >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int64_t PeakRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

}  // namespace

std::optional<WireBytes> MeasureWireBytes(const std::filesystem::path& dir, int32_t article,
                                          bool scroll_regions) {
  WireBytes out;
  {
    Wire w(ColorDepth::kTrueColor, PaletteControl::kNone, scroll_regions);
    Console con(w.platform());
    Fader fader(con);
    Magazine mag(dir);
    Reading reading{con, fader, mag};
    mag.work_dir.OpenBeside(dir);
    mag.Load(FindDataFile(dir));
    fader.HideCursor();  // as start-up does
    // Each key waits for the screen to be shown, as a person's would: the
    // first Down, 16 more to the page's last row, the one that scrolls,
    // then Page Down.
    for (int i = 0; i < 18; ++i) w.Down().Idle(1);
    w.Extended(81).Idle(1);
    try {
      ViewArticle(reading, article);
    } catch (const ProgramEnd&) {
    }
    mag.CloseFilesQuietly();
    mag.work_dir.ClearQuietly();
    // Two reads a key (0, then its scan code); a key's bytes run from its
    // scan code to the next key.
    const auto& k = w.at_key_;
    if (k.size() != 38) return std::nullopt;
    out.down = k[2] - k[1];
    out.scroll_down = k[36] - k[35];
    out.page_down = w.bytes_ - k[37];
  }
  if (!scroll_regions) return out;  // the richest article's other figure
  out.fade_true = FadeBytes(ColorDepth::kTrueColor);
  out.fade_256 = FadeBytes(ColorDepth::k256);
  out.fade_osc = FadeBytes(ColorDepth::kTrueColor, PaletteControl::kOsc);
  out.fade_linux = FadeBytes(ColorDepth::k16, PaletteControl::kLinuxConsole);
  return out;
}

std::optional<RichestArticle> MeasureRichestArticle(const std::filesystem::path& dir) {
  std::optional<RichestArticle> best;
  int32_t articles = 0;
  {
    Headless h;
    Console con(h.platform());
    Magazine mag(dir);
    mag.work_dir.OpenBeside(dir);
    mag.Load(FindDataFile(dir));
    articles = mag.ArticleCount;
    mag.CloseFilesQuietly();
    mag.work_dir.ClearQuietly();
  }
  for (int32_t article = 1; article <= articles; ++article) {
    const std::optional<WireBytes> repainted = MeasureWireBytes(dir, article, false);
    if (!repainted) continue;  // too short to scroll
    if (!best || repainted->scroll_down > best->repainted.scroll_down) {
      const std::optional<WireBytes> scrolled = MeasureWireBytes(dir, article, true);
      if (scrolled) best = RichestArticle{article, *repainted, *scrolled};
    }
  }
  return best;
}

std::optional<FadeRun> MeasureFade(bool palette_answered) {
  int master = -1, slave = -1;
  char name[256] = {};
  winsize ws{};
  ws.ws_col = kScreenCols;
  ws.ws_row = kScreenRows;
  if (::openpty(&master, &slave, name, nullptr, &ws) != 0) return std::nullopt;
  double seconds = -1;
  int64_t bytes = 0;
  {
    Drain drain(master, palette_answered);  // ends when the slave's last end is closed
    {
      // A terminal of 24-bit colour, whatever runs the bench.
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("COLORTERM", "truecolor", 1);
      std::string why;
      std::unique_ptr<Terminal> term = Terminal::Open(&why, name);
      if (term) {
        Console con(term->platform());
        Fader fader(con);
        term->Acquire();
        fader.SavePalette();
        for (int i = 0; i < 200; ++i) con.PutText("fade ");
        con.Present();
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
          // What the fade sent is read once the pseudo-terminal has passed it on.
          Sleep(0.2);
          const int64_t before = drain.bytes();
          const auto t0 = SteadyClock::now();
          fader.FadeOut();
          best = std::min(best, std::chrono::duration<double>(SteadyClock::now() - t0).count());
          Sleep(0.2);
          bytes = drain.bytes() - before;
          fader.FadeIn();
        }
        seconds = best;
        term->Release(con.model(), 1, 0);
      }
    }
    ::close(slave);
  }
  ::close(master);
  if (seconds < 0) return std::nullopt;
  return FadeRun{seconds, bytes};
}

std::optional<RealRun> MeasureRealRun(const std::filesystem::path& dir, const char* program) {
  int master = -1;
  winsize ws{};
  ws.ws_col = kScreenCols;
  ws.ws_row = kScreenRows;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    // Its kept place goes beside the magazines, not into the user's home.
    ::setenv("XDG_STATE_HOME", (dir.parent_path() / "state").c_str(), 1);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  RealRun run;
  {
    Drain drain(master);
    // Loading and two fades, then the title's key; the main menu; the first
    // division's list; its first article, with its fades.
    Sleep(3.0);
    auto type = [&](const char* keys) {
      if (::write(master, keys, std::strlen(keys)) < 0) return;
    };
    type("x");
    Sleep(2.5);
    type("\r");
    Sleep(1.0);
    type("\r");
    Sleep(3.0);
    const double before = CpuSeconds(pid);
    const auto t0 = SteadyClock::now();
    Sleep(5.0);
    const double after = CpuSeconds(pid);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    run.idle_cpu_percent = 100.0 * (after - before) / wall;
    run.peak_rss_kb = PeakRssKb(pid);
    run.in_viewer = std::filesystem::exists(dir / kWorkDirName / kViewFileName);
    type("\x03");
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      Sleep(0.1);
    }
    if (run.status < 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
  }
  ::close(master);
  return run;
}

}  // namespace velmora::bench
