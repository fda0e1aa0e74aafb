#include "cli.h"

#include <filesystem>
#include <ostream>

#include "build.h"
#include "source_files.h"

namespace velmora::tool {
namespace {

int Usage(std::ostream& err, const std::string& problem) {
  err << "velmora-mag: " << problem << "\n"
      << "Try \"velmora-mag --help\".\n";
  return 2;
}

int Build(const std::vector<std::string>& args, std::ostream& err) {
  std::string dir, output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (dir.empty() && !args[i].empty() && args[i][0] != '-') {
      dir = args[i];
    } else {
      return Usage(err, "build: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (dir.empty() || output.empty()) return Usage(err, "build needs SOURCE_DIR -o FILE");
  BuildResult r = BuildMagazine(DiskSourceFiles(dir));
  for (const Diagnostic& d : r.diagnostics.items()) err << Format(d) << "\n";
  if (r.diagnostics.HasErrors()) {
    err << "velmora-mag: " << r.diagnostics.Count(true) << " error(s); " << output
        << " not written\n";
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path out_path(output);
  if (out_path.has_parent_path()) std::filesystem::create_directories(out_path.parent_path(), ec);
  if (!r.data.WriteTo(out_path)) {
    err << "velmora-mag: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

const char* HelpText() {
  return R"(velmora-mag: builds, checks, unpacks and exports magazine data files.
)";
}

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "no verb given");
  const std::string& verb = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (verb == "--help" || verb == "-h" || verb == "help") {
    out << HelpText();
    return 0;
  }
  if (verb == "build") return Build(rest, err);
  return Usage(err, "unknown verb \"" + verb + "\"");
}

}  // namespace velmora::tool
