#include "cli.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "build.h"
#include "check.h"
#include "export.h"
#include "reader_view.h"
#include "source_files.h"
#include "unpack.h"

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

std::optional<std::string> ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// Makes DIR (a new or empty directory) and writes the files under it.
bool WriteSources(const std::filesystem::path& dir, const MemorySourceFiles& files,
                  std::ostream& err) {
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
    err << "velmora-mag: " << dir.string() << " is not empty; unpack writes into a new directory\n";
    return false;
  }
  for (const auto& [rel, content] : files.files) {
    const std::filesystem::path p = dir / rel;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary);
    out << content;
    out.close();
    if (!out) {
      err << "velmora-mag: cannot write " << p.string() << "\n";
      return false;
    }
  }
  return true;
}

int UnpackVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, "unpack needs FILE DIR");
  std::optional<std::string> bytes = ReadWholeFile(args[0]);
  if (!bytes) {
    err << "velmora-mag: cannot read " << args[0] << "\n";
    return 1;
  }
  std::optional<UnpackResult> r = Unpack(SplitRecords(*bytes));
  if (!r) {
    err << "velmora-mag: " << args[0] << ": cannot write sources that give the same records\n";
    return 1;
  }
  if (!WriteSources(args[1], r->files, err)) return 1;
  out << args[1] << ": " << r->files.files.size() << " files"
      << (r->records_layout
              ? " (the file is not in the usual layout: records.txt lists every record)"
              : "")
      << "\n";
  return 0;
}

int CheckVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file;
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return Usage(err, "check: unexpected argument \"" + a + "\"");
    }
  }
  if (file.empty()) return Usage(err, "check needs FILE");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "velmora-mag: cannot read " << file << "\n";
    return 2;
  }
  const CheckReport r = CheckStream(in);
  if (in.bad()) {
    err << "velmora-mag: error reading " << file << "\n";
    return 2;
  }
  out << (json ? FormatJson(file, r) : FormatText(file, r));
  return r.ExitStatus();
}

bool WritePages(const std::filesystem::path& dir, const Pages& pages, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, content] : pages) {
    std::ofstream out(dir / name, std::ios::binary);
    out << content;
    out.close();
    if (!out) {
      err << "velmora-mag: cannot write " << (dir / name).string() << "\n";
      return false;
    }
  }
  return true;
}

int ExportVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file, html, text;
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--html" || args[i] == "--text") && i + 1 < args.size()) {
      (args[i] == "--html" ? html : text) = args[i + 1];
      ++i;
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      return Usage(err, "export: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (file.empty() || (html.empty() && text.empty())) {
    return Usage(err, "export needs FILE and --html DIR or --text DIR");
  }
  std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) {
    err << "velmora-mag: cannot read " << file << "\n";
    return 1;
  }
  const ReaderView view = ViewAsReader(SplitRecords(*bytes));
  if (!html.empty()) {
    const Pages pages = ExportHtml(view);
    if (!WritePages(html, pages, err)) return 1;
    out << html << ": " << pages.size() << " pages\n";
  }
  if (!text.empty()) {
    const Pages pages = ExportText(view);
    if (!WritePages(text, pages, err)) return 1;
    out << text << ": " << pages.size() << " texts\n";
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
  if (verb == "check") return CheckVerb(rest, out, err);
  if (verb == "export") return ExportVerb(rest, out, err);
  if (verb == "unpack") return UnpackVerb(rest, out, err);
  return Usage(err, "unknown verb \"" + verb + "\"");
}

}  // namespace velmora::tool
