/*
 * Records each handled signal as a bit in one atomic word and writes a byte to the wake descriptor
 * so that a poll() returns; the main thread reads or clears the bits with Pending, Take, Raise and
 * Reset. Only the first Install saves the dispositions that Uninstall puts back; later calls just
 * change the wake descriptor.
 */
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace velmora::signals {
namespace {

std::atomic<unsigned> g_pending{0};
std::atomic<int> g_wake_fd{-1};
// The handler touches both atomics, which is only sound inside a signal handler when they are
// lock-free.
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

struct Handled {
  int signo;
  unsigned flag;
};
constexpr Handled kHandled[] = {
    {SIGINT, kInterrupt}, {SIGTERM, kTerminate}, {SIGHUP, kTerminate}, {SIGQUIT, kTerminate},
    {SIGWINCH, kResize},  {SIGTSTP, kStop},      {SIGCONT, kContinue},
};
constexpr int kCount = sizeof(kHandled) / sizeof(kHandled[0]);

struct sigaction g_previous[kCount];
bool g_installed = false;

extern "C" void OnSignal(int signo) {
  // write() may set errno, which the interrupted code could be reading.
  const int saved_errno = errno;
  for (const Handled& h : kHandled) {
    if (h.signo == signo) g_pending.fetch_or(h.flag);
  }
  const int fd = g_wake_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);  // a full pipe wakes too
  }
  errno = saved_errno;
}

void SetHandler(int index) {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a write blocked on a terminal that no longer reads must
  // come back when the program is told to end.
  sa.sa_flags = 0;
  ::sigaction(kHandled[index].signo, &sa, nullptr);
}

}  // namespace

void Install(int wake_fd) {
  g_wake_fd.store(wake_fd);
  if (g_installed) return;
  for (int i = 0; i < kCount; ++i) {
    ::sigaction(kHandled[i].signo, nullptr, &g_previous[i]);
    SetHandler(i);
  }
  g_installed = true;
}

void Uninstall() {
  if (g_installed) {
    for (int i = 0; i < kCount; ++i) ::sigaction(kHandled[i].signo, &g_previous[i], nullptr);
    g_installed = false;
  }
  g_wake_fd.store(-1);
}

unsigned Pending() {
  return g_pending.load(std::memory_order_relaxed);
}

unsigned Take(unsigned mask) {
  // Skips the read-modify-write when none of the mask's bits are set.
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
