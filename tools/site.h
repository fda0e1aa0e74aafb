// The archive as a static web site: a shelf page that lists every issue
// and its articles, and for each issue a folder with the reader's page, the
// issue's data file (which that page reads by HTTP ranges) and one plain
// page per article.  The reader itself is written once, under names that
// carry a digest of its content, so a browser fetches it once for the
// whole site and may keep it for good.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shelf/discovery.h"

namespace velmora::tool {

// The reader taken out of the web build's page: its script and its
// WebAssembly, each with its file name under _velmora/.
struct SiteReader {
  std::string script, wasm;
  std::string script_name, wasm_name;  // "velmora.<digest>.js", ".wasm"
  std::string page;                    // the page, its script and program taken out
};
// Empty when `page_template` is no page of the web build.
std::optional<SiteReader> SplitReader(const std::string& page_template);

// The reader's page of one issue in its folder: the data file beside it,
// the reader's files and the shelf one folder up.
std::optional<std::string> SiteReaderPage(const SiteReader& reader, const std::string& label,
                                          int64_t size);

// An issue's folder: its label in lower-case letters, digits and hyphens,
// then the first 8 hex digits of the data file's SHA-256 ("v01-3fa2c9d0").
std::string IssueFolder(const std::string& label, const std::string& bytes);

// The issues that PATHs name, as the reader's shelf finds them (data
// files, folders of issues to the shelf's depth, archives of one or
// several): each PATH's in the shelf's order, PATH after PATH.
std::vector<velmora::ShelfEntry> SiteIssues(const std::vector<std::string>& paths);

// velmora-mag export --site OUTDIR PATH...
int ExportSite(const std::filesystem::path& out_dir, const std::vector<std::string>& paths,
               std::ostream& out, std::ostream& err);

}  // namespace velmora::tool
