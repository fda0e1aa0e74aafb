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

struct Context;
// Start-up's loading: opens the data file, reads the label, counts the
// articles, copies the language section to its work file (TEMP must exist),
// builds the index and loads the divisions.  Tests use it to reach a menu or
// the viewer without running the program from its start.
void LoadMagazine(Context& ctx, const std::filesystem::path& data);

}  // namespace velmora
