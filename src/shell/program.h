// Start-up, the main loop and the end of a run: however the run ends (the
// quit item returns from the main loop; a break, a signal or a failure
// unwinds to here), the exit handler runs once.  The run owns the console,
// the fades and the magazine, and hands the screens a Reading of them.
#pragma once

#include <filesystem>
#include <string>

#include "screen/backend.h"

namespace velmora {

struct RunResult {
  int status = 0;
  std::string report;  // the failure report, empty when the end is no failure
};

// Runs the reader in `base_dir` on the given platform until it ends.  The
// exit handler has run (when it was installed) and the display has been
// released when this returns; the caller prints the report and exits.
RunResult RunProgram(Platform platform, const std::filesystem::path& base_dir);

}  // namespace velmora
