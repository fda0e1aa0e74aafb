/*
 * Checks a source directory by building the magazine in memory and keeping the build's
 * diagnostics. When the build had no error, it also runs the data-file check on the built bytes.
 * Each of that check's problems is placed at the source location the build recorded for its
 * record, or at the manifest when the record index falls outside those origins. A problem is
 * skipped when the build already told the same code there. The counts per severity then drive the
 * exit status and both writers, text and JSON.
 */
#include "source_check.h"

#include <ostream>

#include "build.h"
#include "check.h"

namespace velmora::tool {
namespace {

// A problem of the check that the build has told already: the same kind
// (code) at the same line.
bool Told(const std::vector<Diagnostic>& told, const Location& at, const Problem& p) {
  for (const Diagnostic& d : told) {
    // Columns are not compared, so a build diagnostic anywhere on the same line hides the check's
    // problem of that code.
    if (d.where.file == at.file && d.where.line == at.line && d.code == p.code) return true;
  }
  return false;
}

}  // namespace

int SourceCheckReport::ExitStatus() const {
  // Errors outrank warnings and notes never raise the status: counts {0, 3, 5} give 1.
  return counts[0] > 0 ? 2 : counts[1] > 0 ? 1 : 0;
}

SourceCheckReport CheckSources(const SourceFiles& files) {
  SourceCheckReport r;
  std::vector<Location> origins;
  const BuildResult built = BuildMagazine(files, &origins);
  const Diagnostics& diagnostics = built.diagnostics;
  r.findings = diagnostics.items();
  r.divisions = built.counts.divisions;
  r.articles = built.counts.articles;
  // The records mean something only when the build had no error.
  if (!diagnostics.HasErrors()) {
    const CheckReport checked = CheckBytes(built.data.Bytes());
    r.records = checked.records;
    // The check's article count replaces the build's, while divisions stay as the build counted
    // them.
    r.articles = checked.articles;
    const Location manifest{files.Shown(kManifestName), 0, 0};
    for (const Problem& p : checked.problems) {
      // A negative record, or one past the origins the build filled, falls back to the manifest.
      const Location at = p.record >= 0 && static_cast<size_t>(p.record) < origins.size()
                              ? origins[static_cast<size_t>(p.record)]
                              : manifest;
      if (Told(diagnostics.items(), at, p)) continue;
      r.findings.push_back({at, p.severity, p.code, p.message});
    }
  }
  // Counted only after both kinds of findings are in, indexed by the severity's integer value,
  // which the three-slot array needs to be 0, 1 or 2.
  for (const Diagnostic& d : r.findings) ++r.counts[static_cast<int>(d.severity)];
  return r;
}

void WriteSourceText(std::ostream& out, const std::string& dir, const SourceCheckReport& r) {
  for (const Diagnostic& d : r.findings) out << Format(d) << "\n";
  out << dir << ": " << r.counts[0] << " error(s), " << r.counts[1] << " warning(s), "
      << r.counts[2] << " note(s); " << r.records << " records, " << r.articles << " articles, "
      << r.divisions << " divisions\n";
}

void WriteSourceJson(std::ostream& out, const std::string& dir, const SourceCheckReport& r) {
  out << "{\"source\": " << JsonString(dir) << ", \"records\": " << r.records
      << ", \"articles\": " << r.articles << ", \"divisions\": " << r.divisions
      << ", \"errors\": " << r.counts[0] << ", \"warnings\": " << r.counts[1]
      << ", \"notes\": " << r.counts[2] << ", \"problems\": [";
  bool any = false;
  for (const Diagnostic& d : r.findings) {
    out << (any ? ",\n  " : "\n  ");
    any = true;
    // A line or column of 0 or less means unknown and becomes JSON null.
    const auto num = [](int n) { return n > 0 ? std::to_string(n) : std::string("null"); };
    out << "{\"file\": " << JsonString(d.where.file) << ", \"line\": " << num(d.where.line)
        << ", \"column\": " << num(d.where.column) << ", \"record\": null, \"severity\": \""
        << SeverityName(d.severity) << "\", \"code\": " << JsonString(d.code)
        << ", \"message\": " << JsonString(d.message) << "}";
  }
  // With no problems the array closes as "[]" on the same line.
  out << (any ? "\n]}\n" : "]}\n");
}

}  // namespace velmora::tool
