#include <ostream>

#include "base/printable.h"
#include "build.h"

namespace velmora::tool {

// One line of a report; the paths and names it quotes come from outside
// and are masked, whatever they hold.
void Say(std::ostream& to, const std::string& line) {
  to << Printable(line) << "\n";
}

int UsageError(std::ostream& err, const std::string& problem) {
  Say(err, "velmora-mag: " + problem);
  err << "Try \"velmora-mag --help\".\n";
  return 2;
}

int BuildVerb(const std::vector<std::string>& args, std::ostream& err) {
  std::string dir, output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (dir.empty() && !args[i].empty() && args[i][0] != '-') {
      dir = args[i];
    } else {
      return UsageError(err, "build: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (dir.empty() || output.empty()) return UsageError(err, "build needs SOURCE_DIR -o FILE");
  // The records go to the file as they are built; the file replaces
  // OUTPUT only when the build has no error.
  FileRecordSink sink{std::filesystem::path(output)};
  Diagnostics diagnostics([&err](const Diagnostic& d) { Say(err, Format(d)); });
  BuildMagazine(DiskSourceFiles(dir), sink, diagnostics);
  if (diagnostics.HasErrors()) {
    sink.Finish(false);
    Say(err, "velmora-mag: " + std::to_string(diagnostics.Count(true)) + " error(s); " + output +
                 " not written");
    return 1;
  }
  if (sink.Finish(true) != 0) {
    Say(err, "velmora-mag: cannot write " + output);
    return 1;
  }
  return 0;
}

}  // namespace velmora::tool
