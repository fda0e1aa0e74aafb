// `velmora --list PATH`: the shelf as lines for scripts, one issue a line,
// "PATH<tab>MEMBER<tab>LABEL" (MEMBER empty for a folder), PATH as the
// user would give it back to the reader: relative to the current
// directory when the PATH given was.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shelf/discovery.h"

namespace velmora {

// `given` is PATH as typed; `found` what FindIssues found below
// `base` / `given`.  Names are written as their bytes, so that a script
// can hand them back, except for a terminal (`to_terminal`), which is shown
// only printable text.  The label is shown without its colour codes, in
// UTF-8.
std::string ShelfListing(const std::filesystem::path& base, const std::filesystem::path& given,
                         const std::vector<ShelfEntry>& found, bool to_terminal);

}  // namespace velmora
