/*
 * Serves a process with no terminal: Acquire prints the reason on standard error and ends the
 * program with kNoTerminalStatus, Release prints the rows given as UTF-8 text with trailing blanks
 * cut, and a wait for a key ends the program too.
 */
#include "platform/host/line_display.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/cp437.h"
#include "base/failure.h"
#include "platform/host/host.h"

namespace velmora {

void LineDisplay::Acquire() {
  std::fprintf(stderr, "velmora: no terminal to show the magazine in (%s)\n", reason_.c_str());
  throw ProgramEnd{kNoTerminalStatus, true};
}

void LineDisplay::Release(const ScreenModel& model, int first_row, int last_row) {
  // The range is clamped to 1..kScreenRows, so rows 0 to 30 print rows 1 to 25; with first_row
  // above last_row nothing is printed, but stdout is still flushed.
  for (int row = std::max(first_row, 1); row <= std::min(last_row, kScreenRows); ++row) {
    std::string bytes;
    for (int col = 1; col <= kScreenCols; ++col) bytes += static_cast<char>(model.at(col, row).ch);
    std::string line = Cp437ToUtf8(bytes);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    std::fputs(line.c_str(), stdout);
  }
  std::fflush(stdout);
}

bool LineDisplay::WaitKey(int) {
  throw ProgramEnd{kNoTerminalStatus, true};
}

uint8_t LineDisplay::ReadKey() {
  throw std::logic_error("no keys without a terminal");
}

TimeOfDay LineDisplay::Now() {
  return LocalTimeOfDay();
}

}  // namespace velmora
