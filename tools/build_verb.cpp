#include <ostream>

#include "build.h"

namespace velmora::tool {

int UsageError(std::ostream& err, const std::string& problem) {
  err << "velmora-mag: " << problem << "\n"
      << "Try \"velmora-mag --help\".\n";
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
  Diagnostics diagnostics([&err](const Diagnostic& d) { err << Format(d) << "\n"; });
  BuildMagazine(DiskSourceFiles(dir), sink, diagnostics);
  if (diagnostics.HasErrors()) {
    sink.Finish(false);
    err << "velmora-mag: " << diagnostics.Count(true) << " error(s); " << output
        << " not written\n";
    return 1;
  }
  if (sink.Finish(true) != 0) {
    err << "velmora-mag: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace velmora::tool
