#include "platform/terminal/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/file.h"

namespace velmora::signals {
namespace {

std::atomic<unsigned> g_pending{0};
std::atomic<int> g_wake_fd{-1};
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

struct Handled {
  int signo;
  unsigned flag;
};
constexpr Handled kHandled[] = {
    {SIGINT, kInterrupt},    {SIGTERM, kTerminate}, {SIGHUP, kTerminate},  {SIGQUIT, kTerminate},
    {SIGUSR1, kTerminate},   {SIGUSR2, kTerminate}, {SIGALRM, kTerminate}, {SIGVTALRM, kTerminate},
    {SIGPROF, kTerminate},   {SIGXCPU, kTerminate}, {SIGIO, kTerminate},
#ifdef SIGSTKFLT
    {SIGSTKFLT, kTerminate},
#endif
#ifdef SIGPWR
    {SIGPWR, kTerminate},
#endif
    {SIGWINCH, kResize},     {SIGTSTP, kStop},      {SIGCONT, kContinue},
};
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

struct Installed {
  int signo;
  struct sigaction previous;
};
std::vector<Installed> g_installed;
// The real-time signals, whose default is to end the process (read once:
// the handler makes no call to learn them).
int g_rt_min = 0, g_rt_max = -1;

// What a fault's handler gives back.
std::atomic<bool> g_crash_armed{false};
int g_crash_fd = -1;
termios g_crash_modes{};
char g_crash_bytes[2048];
size_t g_crash_size = 0;

unsigned FlagOf(int signo) {
  for (const Handled& h : kHandled) {
    if (h.signo == signo) return h.flag;
  }
  return signo >= g_rt_min && signo <= g_rt_max ? unsigned{kTerminate} : 0u;
}

extern "C" void OnSignal(int signo) {
  const int saved_errno = errno;
  g_pending.fetch_or(FlagOf(signo));
  const int fd = g_wake_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);  // a full pipe wakes too
  }
  errno = saved_errno;
}

extern "C" void OnFault(int signo) {
  // write, tcsetattr, fstatat, unlinkat, sigaction, sigprocmask and raise
  // are async-signal-safe.
  if (g_crash_armed.exchange(false)) {
    size_t done = 0;
    while (done < g_crash_size) {
      const ssize_t n = ::write(g_crash_fd, g_crash_bytes + done, g_crash_size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::tcsetattr(g_crash_fd, TCSAFLUSH, &g_crash_modes);
  }
  // The work directory's files, which may hold an unpacked magazine.
  os::CrashCleanup();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signo, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signo);
}

void SetHandler(int signo, void (*handler)(int)) {
  Installed entry{signo, {}};
  if (::sigaction(signo, nullptr, &entry.previous) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a write blocked on a terminal that no longer reads must
  // come back when the program is told to end.
  sa.sa_flags = 0;
  if (::sigaction(signo, &sa, nullptr) == 0) g_installed.push_back(entry);
}

}  // namespace

void IgnoreWriteSignals() {
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  ::sigaction(SIGPIPE, &ign, nullptr);
  ::sigaction(SIGXFSZ, &ign, nullptr);
}

namespace {
// For the file layer: a call interrupted by a signal is not made again once
// a break or a signal to end is pending.
bool EndPending() {
  return (g_pending.load() & (kInterrupt | kTerminate)) != 0;
}
}  // namespace

void Install(int wake_fd) {
  g_wake_fd.store(wake_fd);
  os::SetEndPending(EndPending);
  if (!g_installed.empty()) return;
  for (const Handled& h : kHandled) SetHandler(h.signo, OnSignal);
  g_rt_min = SIGRTMIN;
  g_rt_max = SIGRTMAX;
  for (int s = g_rt_min; s <= g_rt_max; ++s) SetHandler(s, OnSignal);
  for (int s : kFaults) SetHandler(s, OnFault);
}

void Uninstall() {
  DisarmCrashRestore();
  for (const Installed& i : g_installed) ::sigaction(i.signo, &i.previous, nullptr);
  g_installed.clear();
  g_wake_fd.store(-1);
  os::SetEndPending(nullptr);
}

void ArmCrashRestore(int fd, const termios& saved, const char* bytes, size_t size) {
  g_crash_armed.store(false);
  g_crash_fd = fd;
  g_crash_modes = saved;
  g_crash_size = size < sizeof g_crash_bytes ? size : sizeof g_crash_bytes;
  std::memcpy(g_crash_bytes, bytes, g_crash_size);
  g_crash_armed.store(true);
}

void DisarmCrashRestore() {
  g_crash_armed.store(false);
}

unsigned Pending() {
  return g_pending.load(std::memory_order_relaxed);
}

unsigned Take(unsigned mask) {
  if ((Pending() & mask) == 0) return 0;
  return g_pending.fetch_and(~mask) & mask;
}

void Raise(unsigned flags) {
  g_pending.fetch_or(flags);
}

void Reset() {
  g_pending.store(0);
}

void StopProcess() {
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, &old);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace velmora::signals
