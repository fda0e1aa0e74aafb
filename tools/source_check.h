// The check of a source directory: the build's own findings, and what the
// check of a data file finds when the reader's view runs on the records
// built in memory, each told at the source file and line that the record
// came from.  For an editor's list of problems (the JSON form) as much as
// for a producer at the command line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "source_files.h"

namespace velmora::tool {

struct SourceCheckReport {
  std::vector<Diagnostic> findings;  // the build's, then the reader's that the build did not tell
  int32_t records = 0, articles = 0, divisions = 0;
  int counts[3] = {};  // by Severity
  // 0 clean (notes allowed), 1 warnings only, 2 errors.
  int ExitStatus() const;
};

SourceCheckReport CheckSources(const SourceFiles& files);

// One "FILE:LINE:COLUMN: severity: message" line a finding and a summary;
// or one JSON object whose "problems" give file, line, column, severity,
// code and message.
void WriteSourceText(std::ostream& out, const std::string& dir, const SourceCheckReport& r);
void WriteSourceJson(std::ostream& out, const std::string& dir, const SourceCheckReport& r);

}  // namespace velmora::tool
