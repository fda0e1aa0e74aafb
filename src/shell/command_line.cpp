/*
 * Turns the argument list into a CommandLine in one pass: options set flags, and any other
 * argument, or every argument after "--", is an operand. The first unknown option returns a usage
 * error at once. After the pass, the operand count is checked, then the action is chosen: --help
 * before --version before --list, with kRun when none is given. The first two operands become PATH
 * and MEMBER. VersionText and HelpText return the fixed texts for --version and --help.
 */
#include "shell/command_line.h"

#include "base/printable.h"
#include "base/version.h"

namespace velmora {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool help = false, version = false, options_done = false;
  std::vector<std::string> operands;
  for (const std::string& a : args) {
    // Only the first "--" ends the options; a later "--" is taken as an operand.
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      if (a == "--help") {
        help = true;
      } else if (a == "--version") {
        version = true;
      } else if (a == "--no-fades") {
        cl.no_fades = true;
      } else if (a == "--resume") {
        cl.resume = true;
      } else if (a == "--no-history") {
        cl.no_history = true;
      } else if (a == "--no-mouse") {
        cl.no_mouse = true;
      } else if (a == "--list") {
        cl.list = true;
      } else {
        // Returning here leaves later arguments unread: "--help --bogus" is a usage error, not
        // help.
        cl.action = CommandLine::Action::kUsageError;
        cl.error = "velmora: unknown option '" + Printable(a) + "' (velmora --help lists them)";
        return cl;
      }
    } else {
      operands.push_back(a);
    }
  }
  // The error names the first extra operand: "a b c d" reports 'c'. This check comes before help,
  // so "--help a b c" is a usage error.
  if (operands.size() > 2) {
    cl.action = CommandLine::Action::kUsageError;
    cl.error = "velmora: too many arguments from '" + Printable(operands[2]) +
               "' on (velmora [OPTIONS] [PATH [MEMBER]])";
    return cl;
  }
  // "--list a b" is refused even alongside --help, since this check also comes first.
  if (cl.list && operands.size() > 1) {
    cl.action = CommandLine::Action::kUsageError;
    cl.error = "velmora: --list takes one PATH (velmora --list [PATH])";
    return cl;
  }
  // Flags such as no_fades stay set whatever action is chosen.
  if (help) {
    cl.action = CommandLine::Action::kHelp;
  } else if (version) {
    cl.action = CommandLine::Action::kVersion;
  } else if (cl.list) {
    cl.action = CommandLine::Action::kList;
  }
  // Without an operand, path stays empty; member is set only when there are two.
  if (!operands.empty()) cl.path = operands[0];
  if (operands.size() == 2) cl.member = operands[1];
  return cl;
}

std::string VersionText() {
  // VELMORA_VERSION is joined by string-literal concatenation, so it must expand to a string
  // literal.
  return "velmora version " VELMORA_VERSION "\n";
}

// Lists the same seven options ParseCommandLine recognizes, along with the keys and the exit
// statuses.
std::string HelpText() {
  return "usage: velmora [OPTIONS] [PATH [MEMBER]]\n"
         "       velmora --list [PATH]\n"
         "\n"
         "Reads one issue of a text-mode magazine full-screen in the terminal.\n"
         "\n"
         "  PATH      the magazine: a data file of any name, a directory holding\n"
         "            VELMORA.DAT (any case), or an archive (ZIP, 7-Zip, LHA, tar...)\n"
         "            holding a VELMORA.DAT in any folder; without PATH, the\n"
         "            VELMORA.DAT of the current directory\n"
         "            A folder of issues, or an archive of several, opens as a shelf.\n"
         "  MEMBER    which VELMORA.DAT of an archive that holds several (as listed)\n"
         "\n"
         "  --list      the issues below PATH (the current directory without one),\n"
         "              one a line: PATH, MEMBER and label, tab-separated\n"
         "  --help      this text\n"
         "  --version   the version\n"
         "  --no-fades  every fade to black and back becomes an instant change\n"
         "  --resume    the key that leaves the title opens the article last read\n"
         "  --no-history  the place read in each issue (the division, the last\n"
         "              article, its line), kept in $XDG_STATE_HOME/velmora/places\n"
         "              (~/.local/state/velmora/places), is not read or written\n"
         "  --no-mouse  the mouse is left to the terminal, to select text with\n"
         "\n"
         "Keys:\n"
         "  title screen    any key: the main menu\n"
         "  division menu   Up, Down: move; Enter: open (the last item ends);\n"
         "                  ': the article last read, at its line\n"
         "  article list    Up, Down: move; Enter: read; Escape: back\n"
         "  both menus      /: a word in every article: the lines found, as a list\n"
         "  viewer          Up, Down, Enter: a line; Page Up, Page Down: 17 lines;\n"
         "                  Home, End: first line, last page; [ ]: previous, next\n"
         "                  article; F1 or ?: help; F2: save as text in the current\n"
         "                  directory; /: search the article for a word; n, N:\n"
         "                  the next, previous match; Escape: back to the main menu\n"
         "  shelf           Up, Down, Page Up, Page Down, Home, End: move; Enter:\n"
         "                  read; ': the issue read last; /: words in every issue;\n"
         "                  Escape: end\n"
         "  anywhere        Ctrl-C: end (status 255)\n"
         "  mouse           the wheel: Up, Down (viewer: 3 lines); a click: picks\n"
         "\n"
         "Exit status: 0 normal end, 2 usage error or no magazine at PATH,\n"
         "255 Ctrl-C or a signal to end,\n"
         "1 no terminal, otherwise the error number of a failed file operation.\n";
}

}  // namespace velmora
