// The signals that the terminal back end answers.  A handler only sets its
// flag and writes one byte to a wake-up pipe, so that a wait in poll()
// returns; the main thread does the work when it looks at the flags.
//
// Every signal whose default would end the process ends it through the exit
// handler instead (kTerminate), so the terminal, the palette and the work
// directory are always given back.  The signals of a fault in the program
// itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) cannot
// wait for the main thread: their handler gives the terminal back and
// removes the work directory's files (os::CrashCleanup) with
// async-signal-safe calls only, and lets the process die of the signal.
#pragma once

#include <termios.h>

#include <cstddef>

namespace velmora::signals {

enum Flag : unsigned {
  kInterrupt = 1u << 0,  // SIGINT: a keyboard break
  kTerminate = 1u << 1,  // SIGTERM, SIGHUP, SIGQUIT, SIGUSR1... : end now
  kResize = 1u << 2,     // SIGWINCH
  kStop = 1u << 3,       // SIGTSTP: give the terminal back, then stop
  kContinue = 1u << 4,   // SIGCONT
};

// SIGPIPE and SIGXFSZ are ignored for the whole run, from the program's
// first line on: a write to a closed pipe or past the file size limit then
// fails as every failed write does, with its error.
void IgnoreWriteSignals();

// Installs the handlers; `wake_fd` is the write end of a non-blocking pipe.
void Install(int wake_fd);
// Puts back the dispositions that Install found.
void Uninstall();

// What a fault's handler writes to `fd` and the modes it sets there, while
// the terminal is held; Disarm when it is given back.  At most 2048 bytes.
void ArmCrashRestore(int fd, const termios& saved, const char* bytes, size_t size);
void DisarmCrashRestore();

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
