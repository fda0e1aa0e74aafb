// The build: a source directory (manifest, screen files, article files) to
// the records of a magazine data file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "magazine/writer.h"
#include "source_files.h"

namespace velmora::tool {

inline constexpr const char* kManifestName = "magazine.txt";
inline constexpr const char* kDefaultRecordsName = "records.txt";

// "key: value": the key is small letters, the value everything after the
// first ": ", kept as it stands.  A line "key:" has an empty value.  False
// when the line is no such line.
bool SplitKeyValue(std::string_view line, std::string& key, std::string& value);

// An article file: its header lines, an empty line, its body lines.
struct ArticleFile {
  ArticleSource article;
  int division_line = 0;  // the header lines' line numbers, for messages
  int author_line = 0, subject_line = 0, date_line = 0;
  int body_first_line = 0;  // line number of body line 1
};

struct BuildResult {
  MagazineWriter data;
  Diagnostics diagnostics;
};

// Builds the data file's records.  The result's data is meaningful only
// when the diagnostics hold no error.
BuildResult BuildMagazine(const SourceFiles& files);

}  // namespace velmora::tool
