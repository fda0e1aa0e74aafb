// Start-up, the main loop and the end of a run: however the run ends (the
// quit item returns from the main loop; a break, a signal or a failure
// unwinds to here), the exit handler runs once.  The run owns the console,
// the fades and the magazine, and hands the screens a Reading of them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "screen/backend.h"
#include "shell/places.h"

namespace velmora {

// What a run is asked to read, from the command line.
struct RunOptions {
  std::filesystem::path base_dir;     // the current directory: saved articles go there
  std::optional<std::string> path;    // PATH as given: a file, a directory or an archive
  std::optional<std::string> member;  // MEMBER as given: which magazine of an archive
  bool no_fades = false;
  // Where the reader's place in each issue is kept; null: nothing is read
  // or written.
  PlaceStore* places = nullptr;
  // Where the shelf's index is kept; none: a shelf is read whole each time
  // and searched by reading every issue.
  std::optional<std::filesystem::path> cache_dir;
  // The key that leaves the title screen opens the article last read, at
  // its line (when one is kept).
  bool resume = false;
  // An article (1 to the count) and its line to open at once, the title
  // screen skipped; one out of range is ignored.
  std::optional<KeptPlace> open_at;
  // Told the reader's place: `kept` when an article is opened or left,
  // otherwise after each key in the viewer.  Only while places are kept.
  std::function<void(int32_t article, int32_t line, bool kept)> follow;
};

struct RunResult {
  int status = 0;
  std::string report;  // the failure report, empty when the end is no failure
  // Lines for standard output and standard error after the end: the
  // magazines of an archive that holds several, and what to do about it.
  std::string listing;
  std::string notice;
};

// Runs the reader on the given platform until it ends.  The exit handler
// has run (when it was installed), the work directory is gone (when it was
// a private one) and the display has been released when this returns; the
// caller prints the report and exits.
RunResult RunProgram(Platform platform, const RunOptions& options);
// Without a PATH: the magazine in `base_dir`.
RunResult RunProgram(Platform platform, const std::filesystem::path& base_dir);

}  // namespace velmora
