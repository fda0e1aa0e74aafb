// The command line of the project's small programs (the benchmarks, the
// fuzz seeds' writer, the browser test's reference): `--help` prints the
// usage, an option the program does not know is an error with status 2, and
// so is a count of operands it does not take, so that no mistyped option is
// ever taken for a path to write into.  `--` ends the options; `-` alone is
// an operand.  Reading is pure; `ToolArgsOrExit` does the printing.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ToolArgs {
  enum class Result { kRun, kHelp, kError };
  Result result = Result::kRun;
  std::vector<std::string> options;   // the known options given, in order
  std::vector<std::string> operands;  // the rest, in order
  std::string error;                  // for kError: what was wrong
};

// `known` lists the options the program takes (each without a value: the
// program reads what follows it among the operands); `min` and `max` bound
// the operands.
inline ToolArgs ReadToolArgs(const std::vector<std::string>& args,
                             const std::vector<std::string_view>& known, size_t min, size_t max) {
  ToolArgs out;
  bool options_end = false;
  for (const std::string& a : args) {
    if (options_end || a == "-" || a.empty() || a[0] != '-') {
      out.operands.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--help" || a == "-h") {
      out.result = ToolArgs::Result::kHelp;
      return out;
    } else if (std::find(known.begin(), known.end(), a) != known.end()) {
      out.options.push_back(a);
    } else {
      out.result = ToolArgs::Result::kError;
      out.error = "unknown option '" + a + "'";
      return out;
    }
  }
  if (out.operands.size() < min || out.operands.size() > max) {
    out.result = ToolArgs::Result::kError;
    out.error = out.operands.size() < min ? "too few arguments" : "too many arguments";
  }
  return out;
}

// The program's arguments read as above; `--help` prints `usage` on
// standard output and ends with status 0, an error prints the program's name,
// the error and `usage` on standard error and ends with status 2.
inline ToolArgs ToolArgsOrExit(int argc, char** argv, const char* usage,
                               const std::vector<std::string_view>& known, size_t min, size_t max) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  ToolArgs read = ReadToolArgs(args, known, min, max);
  if (read.result == ToolArgs::Result::kHelp) {
    std::fputs(usage, stdout);
    std::exit(0);
  }
  if (read.result == ToolArgs::Result::kError) {
    std::fprintf(stderr, "%s: %s\n%s", argc > 0 ? argv[0] : "?", read.error.c_str(), usage);
    std::exit(2);
  }
  return read;
}

}  // namespace velmora
