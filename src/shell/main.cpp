// Placeholder entry until the terminal back end exists: runs headless.
#include <cstdio>
#include <filesystem>

#include "platform/headless.h"
#include "shell/program.h"

int main() {
  velmora::Headless headless;
  velmora::RunResult r = velmora::RunProgram(headless.platform(), std::filesystem::current_path());
  std::fputs(r.report.c_str(), stdout);
  return r.status;
}
