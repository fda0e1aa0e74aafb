#include "platform/terminal/terminal.h"

#include <fcntl.h>
#ifdef __linux__
#include <linux/kd.h>
#endif
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/terminal/signals.h"

namespace velmora {
namespace {

int MillisUntil(std::chrono::steady_clock::time_point t) {
  const auto left = t - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  // Rounded up: waking early would only mean waiting again.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool StartsWith(const char* s, const char* prefix) {
  return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A virtual console of the Linux kernel: it has a keyboard type.
bool IsVirtualConsole(int fd) {
#ifdef __linux__
  char type = 0;
  return ::ioctl(fd, KDGKBTYPE, &type) == 0;
#else
  (void)fd;
  return false;
#endif
}

}  // namespace

Terminal* Terminal::active_ = nullptr;

TimeOfDay LocalTimeOfDay() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.hour = static_cast<uint16_t>(local.tm_hour);
  t.minute = static_cast<uint16_t>(local.tm_min);
  t.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  t.hundredths = static_cast<uint16_t>(ts.tv_nsec / 10000000);
  return t;
}

bool FullScreenTerm(const char* term) {
  return term && *term && std::strcmp(term, "dumb") != 0;
}

std::unique_ptr<Terminal> Terminal::Open(std::string* error, const char* device, bool mouse) {
  const char* term = std::getenv("TERM");
  if (!FullScreenTerm(term)) {
    if (error) {
      *error = std::string(term == nullptr ? "TERM is not set"
                           : *term == 0    ? "TERM is empty"
                                           : "TERM is dumb") +
               ": a full-screen terminal is needed";
    }
    return nullptr;
  }
  const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::string("cannot open ") + device + ": " + std::strerror(errno);
    return nullptr;
  }
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    if (error) *error = std::string(device) + " is not a terminal: " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  int wake[2];
  if (::pipe(wake) != 0) {
    if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  for (int end : wake) {
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  RenderOptions options;
  options.depth = DetectColorDepth();
  // Scrolling margins are VT100's: every terminal of TERM's kind has them.
  options.scroll_regions = true;
  const bool linux_term = StartsWith(std::getenv("TERM"), "linux");
  options.cursor_shape = !linux_term;
  options.mouse = mouse;
  // The Linux console prints a question it does not know, so it is never
  // asked; TERM=linux elsewhere (a console's session over SSH) is left as
  // it is.
  bool ask = false;
  if (linux_term) {
    if (IsVirtualConsole(fd)) options.palette = PaletteControl::kLinuxConsole;
  } else {
    ask = true;
  }
  return std::unique_ptr<Terminal>(new Terminal(fd, wake[0], wake[1], saved, options, ask));
}

Terminal::Terminal(int fd, int wake_read, int wake_write, const termios& saved,
                   RenderOptions options, bool ask_palette)
    : fd_(fd),
      wake_read_(wake_read),
      wake_write_(wake_write),
      saved_(saved),
      options_(options),
      ask_palette_(ask_palette) {}

Terminal::~Terminal() {
  Restore();
  ::close(fd_);
  ::close(wake_read_);
  ::close(wake_write_);
}

void Terminal::Restore() noexcept {
  GiveBack(true);
  if (installed_) {
    signals::Uninstall();
    installed_ = false;
  }
  if (active_ == this) active_ = nullptr;
}

void Terminal::RestoreActive() noexcept {
  if (active_) active_->Restore();
}

// ---- Taking the terminal over and giving it back ----

void Terminal::Acquire() {
  signals::Reset();
  signals::Install(wake_write_);
  installed_ = true;
  active_ = this;
  TakeOver();
}

void Terminal::TakeOver() {
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  // Without ISIG, Ctrl-C, Ctrl-Z and Ctrl-\ arrive as the keys 3, 26, 28.
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSADRAIN, &raw) != 0 && errno == EIO) Gone();
  held_ = true;
  const auto arm_crash_restore = [this] {
    const std::string restore = RestoreBytes(options_);
    signals::ArmCrashRestore(fd_, saved_, restore.data(), restore.size());
  };
  arm_crash_restore();
  if (ask_palette_) {
    AskPalette();
    // A fault from now on gives the palette back too.
    arm_crash_restore();
  }
  WriteAll(TakeOverBytes(options_, term_));
  too_small_shown_ = false;
  clear_first_ = true;
  ReadSize();
}

void Terminal::AskPalette() {
  ask_palette_ = false;
  // Keys typed meanwhile are kept; a break is acted on once the screen is
  // taken over.  No answer in time, or one not understood, counts as no
  // palette; a late answer is still taken out of the input and changes
  // nothing.
  KeptPalette kept;
  if (!AskRound(EntriesQuestion()) || !ReadEntries(answers_.colors(), kept)) return;
  if (AskRound(ProbeQuestion()) && ProbeTook(answers_.colors())) {
    options_.palette = PaletteControl::kOsc;
    options_.kept = kept;
  } else {
    WriteAll(EntryResetBytes(kProbeEntry, kept));
  }
}

bool Terminal::AskRound(const std::string& question) {
  answers_.ClearAnswers();
  WriteAll(question);
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kPaletteAnswerMs);
  while (answers_.attributes() == 0 && !gone_ && !(signals::Pending() & signals::kTerminate)) {
    const int left = MillisUntil(deadline);
    if (left <= 0) break;
    WaitIo(left);
  }
  return answers_.attributes() > 0;
}

void Terminal::GiveBack(bool flush_input) noexcept {
  if (!held_) return;
  held_ = false;
  signals::DisarmCrashRestore();
  WriteAll(RestoreBytes(options_));
  // Bytes the program did not read (the rest of a key's sequence) would
  // land in the shell.
  ::tcsetattr(fd_, flush_input ? TCSAFLUSH : TCSADRAIN, &saved_);
  term_.Invalidate();
}

void Terminal::Release(const ScreenModel& model, int first_row, int last_row) {
  Restore();
  if (first_row <= last_row && !gone_) {
    WriteAll(RenderLines(model, first_row, last_row, options_));
  }
}

void Terminal::Suspend() {
  GiveBack(false);
  signals::StopProcess();
  // Continued: the shell has had the terminal in between.
  signals::Take(signals::kContinue);
  TakeOver();
  if (have_last_) Draw();
}

void Terminal::Gone() {
  gone_ = true;
  pending_break_ = BreakKind::kTerminate;
}

void Terminal::ReadSize() {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
  } else {
    cols_ = kScreenCols;
    rows_ = kScreenRows;
  }
  options_.terminal_cols = cols_;
  options_.left = CentredLeft(cols_);
  options_.top = CentredTop(rows_);
}

// ---- Output ----

void Terminal::WriteAll(const std::string& bytes) noexcept {
  if (gone_) return;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      // Told to end while the terminal does not take output: what it shows
      // is unknown now, and the rest is dropped.
      if (signals::Pending() & signals::kTerminate) {
        term_.Invalidate();
        return;
      }
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      Gone();  // EIO: the terminal hung up
      return;
    }
  }
}

void Terminal::Draw() {
  if (!held_ || gone_ || !have_last_) return;
  if (Hidden()) {
    if (!too_small_shown_) {
      WriteAll(RenderTooSmall(cols_, rows_, options_));
      too_small_shown_ = true;
      term_.Invalidate();
    }
    // The notice is drawn through the palette too, and fades with it.
    WriteAll(PaletteBytes(term_.palette, last_, options_.palette));
    return;
  }
  std::string bytes;
  if (clear_first_ || too_small_shown_) {
    bytes = RenderMargin(cols_, rows_, options_);
    term_.Invalidate();
    clear_first_ = false;
    too_small_shown_ = false;
  }
  bytes += RenderFrame(term_, last_, options_);
  WriteAll(bytes);
}

void Terminal::Present(const ScreenModel& model) {
  last_ = model;
  have_last_ = true;
  if (skip_present_) {
    skip_present_ = false;
    return;
  }
  Draw();
}

void Terminal::Beep() {
  if (held_) WriteAll("\a");
}

// ---- Input and signals ----

void Terminal::WaitIo(int timeout_ms) {
  pollfd fds[2] = {{gone_ ? -1 : fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  const int r = ::poll(fds, 2, timeout_ms);
  if (r <= 0) return;  // time-out, or a signal (its flag is looked at next)
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (::read(wake_read_, drain, sizeof drain) > 0) {
    }
  }
  if (gone_) return;
  if (fds[0].revents & POLLIN) {
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      std::string not_answers;
      answers_.Feed(std::string_view(buf, static_cast<size_t>(n)), not_answers);
      std::string keys;
      decoder_.Feed(not_answers, keys);
      TakeKeys(keys);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      Gone();
    }
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    Gone();
  }
}

void Terminal::TakeKeys(const std::string& keys) {
  if (InputPending()) {
    escape_deadline_ = SteadyClock::now() + std::chrono::milliseconds(kEscapeWaitMs);
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    // An extended key is 0 and its scan code: the scan code 3 (Ctrl-@) is
    // no Ctrl-C.
    const bool extended = keys[i] == 0 && i + 1 < keys.size();
    if (extended && static_cast<uint8_t>(keys[i + 1]) == scan::kPointer) {
      PointerEvent e = PointerInKeys(keys, i);
      e.col -= options_.left;
      e.row -= options_.top;
      const bool on_screen =
          e.col >= 1 && e.col <= kScreenCols && e.row >= 1 && e.row <= kScreenRows;
      if (on_screen && !(held_ && Hidden())) keys_.PushPointer(e);
      i += kPointerBytes - 1;
      continue;
    }
    const size_t length = extended ? 2 : 1;
    if (length == 1 && keys[i] == 3) {
      if (pending_break_ == BreakKind::kNone) pending_break_ = BreakKind::kBreak;
    } else if (!(held_ && Hidden())) {
      keys_.Push(std::string_view(keys).substr(i, length));
    }
    i += length - 1;
  }
}

void Terminal::Service() {
  if (InputPending() && SteadyClock::now() >= escape_deadline_) {
    std::string keys;
    decoder_.Feed(answers_.Expire(), keys);
    decoder_.Expire(keys);
    TakeKeys(keys);
  }
  const unsigned flags = signals::Take(signals::kStop | signals::kContinue | signals::kResize);
  if (!held_) return;
  if (flags & signals::kStop) {
    Suspend();
  } else if (flags & signals::kContinue) {
    // Stopped by a signal that cannot be caught: the shell may have set
    // the terminal its way meanwhile.
    TakeOver();
    if (have_last_) Draw();
  }
  if (flags & signals::kResize) {
    ReadSize();
    clear_first_ = true;
    too_small_shown_ = false;  // a notice is drawn again for the new size
    term_.Invalidate();
    Draw();
  }
}

bool Terminal::KeyReady() {
  if (keys_.Empty()) {
    WaitIo(0);
    Service();
  }
  return !keys_.Empty();
}

bool Terminal::WaitKey(int timeout_ms) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  int wait = 0;
  for (;;) {
    WaitIo(wait);
    Service();
    if (!keys_.Empty()) return true;
    if (pending_break_ != BreakKind::kNone ||
        (signals::Pending() & (signals::kInterrupt | signals::kTerminate))) {
      return false;
    }
    if (timeout_ms >= 0 && SteadyClock::now() >= deadline) return false;
    wait = timeout_ms < 0 ? -1 : MillisUntil(deadline);
    if (InputPending()) {
      const int escape_wait = MillisUntil(escape_deadline_);
      if (wait < 0 || escape_wait < wait) wait = escape_wait;
    }
  }
}

uint8_t Terminal::ReadKey() {
  if (keys_.Empty() && !KeyReady()) throw std::logic_error("ReadKey without a key");
  return keys_.Pop();
}

BreakKind Terminal::TakeBreak() {
  if (gone_) return BreakKind::kTerminate;  // every check ends the program
  if (signals::Pending() & (signals::kInterrupt | signals::kTerminate)) {
    const unsigned flags = signals::Take(signals::kInterrupt | signals::kTerminate);
    if (flags & signals::kTerminate) {
      pending_break_ = BreakKind::kTerminate;
    } else if (pending_break_ == BreakKind::kNone) {
      pending_break_ = BreakKind::kBreak;
    }
  }
  const BreakKind b = pending_break_;
  pending_break_ = BreakKind::kNone;
  return b;
}

void Terminal::FlushKeys() {
  WaitIo(0);  // what the terminal has sent so far goes too
  keys_.Clear();
  decoder_.Reset();
}

// ---- Clock ----

void Terminal::WaitFrame() {
  // Late by a whole frame (a slow terminal): this frame is not sent, so the
  // fade keeps its length.
  const FrameSchedule::Frame frame = frames_.Next(SteadyClock::now());
  const auto deadline = frame.deadline;
  skip_present_ = frame.late;
  for (;;) {
    if (gone_ || (signals::Pending() & signals::kTerminate)) {
      skip_present_ = true;  // nothing more is drawn on the way out
      return;
    }
    if (SteadyClock::now() >= deadline) return;
    // Keys and Ctrl-C are read while waiting, so a break is seen as soon as
    // the fade is over.
    WaitIo(MillisUntil(deadline));
    Service();
  }
}

TimeOfDay Terminal::Now() {
  return LocalTimeOfDay();
}

}  // namespace velmora
