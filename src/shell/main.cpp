// The program's entry: runs the reader in the current directory on the
// terminal, then prints the failure report, if any, and ends with the
// program's status.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/line_display.h"
#include "shell/program.h"

namespace {

// Whatever ends the process through std::terminate gives the terminal back
// first.
[[noreturn]] void OnTerminate() {
  velmora::RestoreHostScreen();
  std::fputs("velmora: internal error\n", stderr);
  std::abort();
}

}  // namespace

int main() {
  velmora::PrepareProcess();
  std::set_terminate(OnTerminate);
  std::string why;
  std::unique_ptr<velmora::HostScreen> terminal = velmora::OpenHostScreen(&why);
  // Without a terminal the program still finds out whether the data file is
  // there; it fails only when it would take the screen over.
  velmora::LineDisplay no_terminal(why);
  const velmora::Platform platform = terminal ? terminal->platform() : no_terminal.platform();

  velmora::RunResult result;
  try {
    result = velmora::RunProgram(platform, std::filesystem::current_path());
  } catch (const std::exception& e) {
    if (terminal) terminal->Restore();
    std::fprintf(stderr, "velmora: internal error: %s\n", e.what());
    return 1;
  } catch (...) {
    if (terminal) terminal->Restore();
    std::fputs("velmora: internal error\n", stderr);
    return 1;
  }
  terminal.reset();
  std::fputs(result.report.c_str(), stdout);
  return result.status;
}
