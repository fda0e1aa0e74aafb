/*
 * Parses the `build` verb's arguments, checks that the source path is a directory, then runs
 * BuildMagazine into one of two sinks. With `--check-only` the sink only counts bytes; otherwise a
 * FileRecordSink streams the records to a hidden file that replaces OUTPUT only when the build
 * reported no error. Each diagnostic is printed to `err` as it is raised, through the Diagnostics
 * callback, and the one-line summary goes to `out` last. Say masks every line with Printable, and
 * UsageError gives status 2.
 */
#include <ostream>
#include <system_error>

#include "base/printable.h"
#include "build.h"
#include "os/file.h"
#include "source_files.h"

namespace velmora::tool {

// One line of a report; the paths and names it quotes come from outside
// and are masked, whatever they hold.
void Say(std::ostream& to, const std::string& line) {
  to << Printable(line) << "\n";
}

// The problem line goes through Say and is masked; the hint after it quotes no outside text and is
// written as it stands.
int UsageError(std::ostream& err, const std::string& problem) {
  Say(err, "velmora-mag: " + problem);
  err << "Try \"velmora-mag --help\".\n";
  return 2;
}

// Reads `e` as a POSIX errno value through std::generic_category, so the wording is the standard
// library's text for that code.
std::string Reason(int e) {
  return std::generic_category().message(e);
}

// A sink that only counts: build --check-only.
struct CountingSink : RecordSink {
  int64_t bytes = 0;
  void Write(const std::string& b) override { bytes += static_cast<int64_t>(b.size()); }
};

int BuildVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string dir, output;
  bool check_only = false;
  BuildOptions options;
  // Arguments may come in any order, and a repeated `-o` keeps the last value. A trailing `-o`
  // with no value fails the first test and, since it starts with '-', ends up as "unexpected
  // argument "-o"". A second positional argument is also unexpected, because `dir` is already set.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--check-only") {
      check_only = true;
    } else if (args[i] == "--fix-typography") {
      options.fix_typography = true;
    } else if (dir.empty() && !args[i].empty() && args[i][0] != '-') {
      dir = args[i];
    } else {
      return UsageError(err, "build: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (dir.empty() || (output.empty() && !check_only)) {
    return UsageError(err, "build needs SOURCE_DIR and -o FILE (or --check-only)");
  }
  // Only the reason "it is a directory" lets the build go on. An empty reason is taken to mean a
  // readable file that is not a directory; any other reason is quoted as it stands.
  if (const std::string why = ReadProblemReason(os::PathOf(dir)); why != "it is a directory") {
    Say(err, "velmora-mag: cannot read the source directory " + dir + ": " +
                 (why.empty() ? "it is a file, not a directory" : why));
    return 1;
  }
  // Messages are printed while the build runs, so they come before the summary or error count.
  Diagnostics diagnostics([&err](const Diagnostic& d) { Say(err, Format(d)); });
  // With 2 warnings and no notes this gives "2 warning(s)"; with 1 note added, "2 warning(s), 1
  // note(s)".
  const auto tally = [&diagnostics] {
    const int w = diagnostics.Count(Severity::kWarning), n = diagnostics.Count(Severity::kNote);
    return std::to_string(w) + " warning(s)" + (n > 0 ? ", " + std::to_string(n) + " note(s)" : "");
  };
  // Records are counted by integer division of the bytes by the record size.
  const auto counted = [](const BuildCounts& c, int64_t bytes) {
    return std::to_string(c.articles) + " articles, " + std::to_string(c.divisions) +
           " divisions, " + std::to_string(bytes / Text::kRecordSize) + " records";
  };
  if (check_only) {
    CountingSink sink;
    const BuildCounts c =
        BuildMagazine(DiskSourceFiles(os::PathOf(dir)), sink, diagnostics, options);
    if (diagnostics.HasErrors()) {
      Say(err, "velmora-mag: " + std::to_string(diagnostics.Count(Severity::kError)) +
                   " error(s), " + tally());
      return 1;
    }
    Say(out, dir + ": builds: " + counted(c, sink.bytes) + "; " + tally() + "; nothing written");
    return 0;
  }
  // The records go to the file as they are built; the file replaces
  // OUTPUT only when the build has no error.
  FileRecordSink sink{os::PathOf(output)};
  const BuildCounts c = BuildMagazine(DiskSourceFiles(os::PathOf(dir)), sink, diagnostics, options);
  if (diagnostics.HasErrors()) {
    // The build already failed, so what Finish returns does not change the status.
    sink.Finish(false);
    Say(err, "velmora-mag: " + std::to_string(diagnostics.Count(Severity::kError)) + " error(s), " +
                 tally() + "; " + output + " not written");
    return 1;
  }
  // A build without errors can still end with status 1 when writing or renaming fails; the errno
  // value comes back from Finish.
  if (const int e = sink.Finish(true); e != 0) {
    Say(err, "velmora-mag: cannot write " + output + ": " + Reason(e));
    return 1;
  }
  Say(out, output + ": " + counted(c, sink.bytes()) + "; " + tally());
  return 0;
}

}  // namespace velmora::tool
