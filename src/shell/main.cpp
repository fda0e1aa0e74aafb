// The program's entry: reads the command line, runs the reader on the
// terminal, then prints what the run leaves to print (the failure report,
// an archive's list of magazines) and ends with the program's status.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/printable.h"
#include "os/file.h"
#include "platform/host/host.h"
#include "platform/host/line_display.h"
#include "shelf/discovery.h"
#include "shelf/listing.h"
#include "shelf/shelf_index.h"
#include "shell/command_line.h"
#include "shell/places.h"
#include "shell/program.h"

namespace {

// Whatever ends the process through std::terminate gives the terminal back
// first.
[[noreturn]] void OnTerminate() {
  velmora::RestoreHostScreen();
  std::fputs("velmora: internal error\n", stderr);
  std::abort();
}

// `--list`: the issues below PATH, without the terminal.
int List(const velmora::CommandLine& cl) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::current_path(ec);
  if (ec) base = ".";
  const fs::path given = cl.path ? velmora::os::PathOf(*cl.path) : fs::path(".");
  const fs::path root = base / given;
  if (!fs::exists(root, ec)) {
    velmora::os::WriteText(
        stderr, "velmora: " + velmora::Printable(velmora::os::NameOf(given)) + ": nothing there\n");
    return velmora::kUsageStatus;
  }
  const std::vector<velmora::ShelfEntry> found = velmora::FindIssues(root);
  velmora::os::WriteText(
      stdout, velmora::ShelfListing(base, given, found, velmora::os::StandardOutputIsTerminal()));
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  velmora::PrepareProcess();
  std::set_terminate(OnTerminate);
  const velmora::CommandLine cl = velmora::ParseCommandLine(velmora::os::Arguments(argc, argv));
  switch (cl.action) {
    case velmora::CommandLine::Action::kUsageError:
      velmora::os::WriteText(stderr, cl.error + "\n");
      return velmora::kUsageStatus;
    case velmora::CommandLine::Action::kHelp:
      velmora::os::WriteText(stdout, velmora::HelpText());
      return std::fflush(stdout) == 0 ? 0 : 1;
    case velmora::CommandLine::Action::kVersion:
      velmora::os::WriteText(stdout, velmora::VersionText());
      return std::fflush(stdout) == 0 ? 0 : 1;
    case velmora::CommandLine::Action::kList:
      return List(cl);
    case velmora::CommandLine::Action::kRun:
      break;
  }

  std::string why;
  std::unique_ptr<velmora::HostScreen> terminal = velmora::OpenHostScreen(&why, !cl.no_mouse);
  // Without a terminal the program still finds out whether the data file is
  // there; it fails only when it would take the screen over.
  velmora::LineDisplay no_terminal(why);
  const velmora::Platform platform = terminal ? terminal->platform() : no_terminal.platform();

  velmora::RunOptions options;
  std::error_code ec;
  options.base_dir = std::filesystem::current_path(ec);
  if (ec) options.base_dir = ".";
  options.path = cl.path;
  options.member = cl.member;
  options.no_fades = cl.no_fades;
  options.resume = cl.resume;
  std::optional<velmora::PlaceFile> places;
  if (!cl.no_history) {
    if (const auto dir = velmora::StateDir(velmora::os::Environment)) places.emplace(*dir);
  }
  options.places = places ? &*places : nullptr;
  options.cache_dir = velmora::CacheDir(velmora::os::Environment);

  velmora::RunResult result;
  try {
    result = velmora::RunProgram(platform, options);
  } catch (const std::exception& e) {
    if (terminal) terminal->Restore();
    velmora::os::WriteText(stderr,
                           "velmora: internal error: " + velmora::Printable(e.what()) + "\n");
    return 1;
  } catch (...) {
    if (terminal) terminal->Restore();
    std::fputs("velmora: internal error\n", stderr);
    return 1;
  }
  terminal.reset();
  velmora::os::WriteText(stdout, result.listing);
  velmora::os::WriteText(stdout, result.report);
  std::fflush(stdout);
  velmora::os::WriteText(stderr, result.notice);
  return result.status;
}
