// The reader's command line, `velmora [OPTIONS] [PATH [MEMBER]]`, read by a
// pure function so that every case is a table row in a test.  Nothing here
// looks at the file system or the terminal: a bad option is known, and
// reported, before the terminal is touched.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The status of a usage error (a bad option, too many arguments) and of a
// PATH that names no magazine.
inline constexpr int kUsageStatus = 2;

struct CommandLine {
  enum class Action { kRun, kList, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  bool no_fades = false;
  bool resume = false;      // --resume: the title's key opens the article last read
  bool no_history = false;  // --no-history: no place kept, read or written
  bool no_mouse = false;
  bool list = false;                  // --list: the issues below PATH, printed
  std::optional<std::string> path;    // the magazine: a file, a directory or an archive
  std::optional<std::string> member;  // which VELMORA.DAT of an archive
  std::string error;                  // kUsageError: one line for standard error, no line end
};

// `args` are the arguments after the program's name.  Options may stand
// before or after PATH; "--" ends them.  An unknown option wins over --help
// and --version, which win over running.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The texts of --help and --version, each ending with a line end.
std::string HelpText();
std::string VersionText();

}  // namespace velmora
