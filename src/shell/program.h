// Start-up, the main loop and the one way the program ends.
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
