// The signals that the terminal back end answers.  A handler only sets its
// flag and writes one byte to a wake-up pipe, so that a wait in poll()
// returns; the main thread does the work when it looks at the flags.
#pragma once

namespace velmora::signals {

enum Flag : unsigned {
  kInterrupt = 1u << 0,  // SIGINT: a keyboard break
  kTerminate = 1u << 1,  // SIGTERM, SIGHUP, SIGQUIT: end now
  kResize = 1u << 2,     // SIGWINCH
  kStop = 1u << 3,       // SIGTSTP: give the terminal back, then stop
  kContinue = 1u << 4,   // SIGCONT
};

// Installs the handlers; `wake_fd` is the write end of a non-blocking pipe.
void Install(int wake_fd);
// Puts back the dispositions that Install found.
void Uninstall();

// The flags raised and not yet taken: one atomic load, no system call.
unsigned Pending();
// Clears the flags of `mask` and returns those of them that were set.
unsigned Take(unsigned mask);
// Raises flags as the handlers do (tests; a terminal found gone).
void Raise(unsigned flags);
// Clears every flag.
void Reset();

// Stops the process as SIGTSTP does by default, returning once it is
// continued.
void StopProcess();

}  // namespace velmora::signals
