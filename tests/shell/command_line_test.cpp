/*
 * Tests ParseCommandLine on a table of argument lists, checking the action, the optional path and
 * member, and the flags for each. The other tests check the wording of errors, options that may
 * stand anywhere, and the contents of HelpText and VersionText.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, Table) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    const char* path;    // nullptr: none
    const char* member;  // nullptr: none
    bool no_fades;
  };
  // From the table: options may come before or after the path, and "--" makes the next argument a
  // path. --help outranks --version and --list. An unknown option, a third positional or an option
  // with "=value" is a usage error, even when --help is given. --list takes at most one path.
  const Case cases[] = {
      {{}, Action::kRun, nullptr, nullptr, false},
      {{"issue.zip"}, Action::kRun, "issue.zip", nullptr, false},
      {{"issue.zip", "a/VELMORA.DAT"}, Action::kRun, "issue.zip", "a/VELMORA.DAT", false},
      {{"--no-fades"}, Action::kRun, nullptr, nullptr, true},
      {{"mag", "--no-fades"}, Action::kRun, "mag", nullptr, true},
      {{"--no-mouse", "mag"}, Action::kRun, "mag", nullptr, false},
      {{"--", "--help"}, Action::kRun, "--help", nullptr, false},  // a file of that name
      {{"-"}, Action::kRun, "-", nullptr, false},
      {{"--help"}, Action::kHelp, nullptr, nullptr, false},
      {{"--version"}, Action::kVersion, nullptr, nullptr, false},
      {{"--version", "--help"}, Action::kHelp, nullptr, nullptr, false},
      {{"--help", "--bogus"}, Action::kUsageError, nullptr, nullptr, false},
      {{"-x"}, Action::kUsageError, nullptr, nullptr, false},
      {{"--no-fades=1"}, Action::kUsageError, nullptr, nullptr, false},
      {{"a", "b", "c"}, Action::kUsageError, nullptr, nullptr, false},
      {{"--list", "shelf"}, Action::kList, "shelf", nullptr, false},
      {{"--list"}, Action::kList, nullptr, nullptr, false},
      {{"--list", "year.zip", "VELMORA.DAT"}, Action::kUsageError, nullptr, nullptr, false},
      {{"--list", "--help"}, Action::kHelp, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.action, c.action);
    // For usage errors only the message is checked: it must be non-empty and a single line.
    if (c.action == Action::kUsageError) {
      EXPECT_FALSE(cl.error.empty());
      EXPECT_EQ(cl.error.find('\n'), std::string::npos);
      continue;
    }
    EXPECT_EQ(cl.path.has_value(), c.path != nullptr);
    // Both sides map "no value" to "(none)", so a missing path and a wrong path both show readably
    // in a failure.
    EXPECT_EQ(cl.path.value_or("(none)"), c.path ? c.path : "(none)");
    EXPECT_EQ(cl.member.has_value(), c.member != nullptr);
    EXPECT_EQ(cl.member.value_or("(none)"), c.member ? c.member : "(none)");
    EXPECT_EQ(cl.no_fades, c.no_fades);
    // no_mouse is expected only in the table's one row that starts with "--no-mouse" and has two
    // arguments.
    EXPECT_EQ(cl.no_mouse, c.args.size() == 2 && c.args[0] == "--no-mouse");
  }
}

// The message quotes the option as given, except that each control is shown as one '?'. That holds
// for the escape byte, the two-byte UTF-8 sequence and the lone byte alike.
TEST(CommandLine, TheErrorNamesTheOptionSafely) {
  EXPECT_EQ(ParseCommandLine({"--colour"}).error,
            "velmora: unknown option '--colour' (velmora --help lists them)");
  // No control of an argument reaches the terminal: an escape, a C1 CSI
  // written in UTF-8, a lone CSI byte.
  EXPECT_EQ(ParseCommandLine({"--\x1b[2J\xC2\x9B"
                              "2J\x9B"
                              "2J"})
                .error,
            "velmora: unknown option '--?[2J?2J?2J' (velmora --help lists them)");
  // Too many arguments: the message names the first extra argument, with its trailing two-byte
  // control also shown as '?'.
  EXPECT_EQ(ParseCommandLine({"a", "b", "c\xC2\x85"}).error,
            "velmora: too many arguments from 'c?' on (velmora [OPTIONS] [PATH [MEMBER]])");
}

// --resume and --no-history are accepted on either side of the path, and the "=1" form of an
// option is rejected.
TEST(CommandLine, ResumeAndNoHistoryStandAnywhere) {
  const CommandLine cl = ParseCommandLine({"--resume", "mag", "--no-history"});
  EXPECT_EQ(cl.action, Action::kRun);
  EXPECT_TRUE(cl.resume);
  EXPECT_TRUE(cl.no_history);
  EXPECT_EQ(cl.path, "mag");
  const CommandLine plain = ParseCommandLine({"mag"});
  EXPECT_FALSE(plain.resume);
  EXPECT_FALSE(plain.no_history);
  EXPECT_EQ(ParseCommandLine({"--resume=1"}).action, Action::kUsageError);
}

// Each string only has to appear somewhere in the help text, not in a given place.
TEST(CommandLine, HelpNamesEveryOptionAndVersionTheBanners) {
  const std::string help = HelpText();
  for (const char* s :
       {"velmora [OPTIONS] [PATH [MEMBER]]", "--help", "--version", "--no-fades", "--resume",
        "--no-history", "--no-mouse", "F2", "Ctrl-C", "Escape", "/: ", "n, N"})
    EXPECT_NE(help.find(s), std::string::npos) << s;
  EXPECT_EQ(VersionText(), "velmora version 2.0b\n");
}

}  // namespace
}  // namespace velmora
