// This system's own screen, whichever it is: the terminal back end on POSIX
// (host_posix.cpp), the console back end on Windows (host_windows.cpp).  The
// program's entry asks for it here and never names either.
#pragma once

#include <memory>
#include <string>

#include "screen/backend.h"

namespace velmora {

class HostScreen {
 public:
  virtual ~HostScreen() = default;
  virtual Platform platform() = 0;
  // Gives the screen back now, if it is held (an exception on its way out of
  // the program).
  virtual void Restore() noexcept = 0;
};

// Sets the process up as each of the programs wants it from its first line:
// on POSIX, SIGPIPE and SIGXFSZ ignored, so that a write into a closed pipe
// or past the file size limit fails with its error instead of killing the
// program half-way; on Windows, no dialog box of the system's for a drive
// without its disk.
void PrepareProcess();

// Null, with the reason in `error`, when the process has no screen of its
// own (no terminal, no console).  With `pointer`, the screen reports the
// mouse to the program (which then has it rather than the terminal's own
// selection, save with Shift in most terminals).
std::unique_ptr<HostScreen> OpenHostScreen(std::string* error, bool pointer = true);

// Gives back the screen that is held, if any (std::terminate).
void RestoreHostScreen() noexcept;

// The local time of day.
TimeOfDay LocalTimeOfDay();

}  // namespace velmora
