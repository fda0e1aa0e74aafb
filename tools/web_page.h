// The export as a web page: one self-contained HTML file that runs the
// reader itself (compiled to WebAssembly by `make web`) on the issue, from
// file:// or any web server, offline.
//
// The page is the web build's velmora-web.html with the issue put in.  An
// issue of up to kWebEmbedLimit bytes travels inside the page (as base64, a
// third larger).  A larger one does not: a page of up to 180 MB would take
// seconds to open and hold the issue twice in the browser's memory, so the
// page names the issue and asks the reader to pick its data file, which it
// then reads slice by slice where it lies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::tool {

inline constexpr int64_t kWebEmbedLimit = 8 << 20;

// Where velmora-web.html is: $VELMORA_WEB_PAGE when set, else beside this
// program, else in ../share/velmora from it.  Empty when none is there.
std::filesystem::path FindWebTemplate();

// The page for an issue whose label (record 0's text, code page 437) and
// size are given; `embedded` holds the whole data file when it goes inside
// the page, and is empty otherwise.  Empty when `page_template` is no
// template of the web build.
std::optional<std::string> MakeWebPage(const std::string& page_template, const std::string& label,
                                       int64_t size, const std::string& embedded);

// What a host's Content-Security-Policy must allow for the page to run: its
// one inline script (the page's code and the program's) and its style by
// their SHA-256, the WebAssembly that it compiles, and its icon, a data:
// URL.  They are the same for every issue of one build.  Empty when the
// page has no inline script or style.
std::string PolicySources(const std::string& page);

// Standard base64, with padding, in lines of 76 characters.
std::string Base64(const std::string& bytes);

// The data file with each record's trailing zero bytes left out, which the
// page puts back (most of a record is unused): for each 256 bytes (the last
// group may be shorter), a count c and c bytes, where c = 255 stands for
// the whole 256.  The page knows the file's size.
std::string TrimRecords(const std::string& bytes);

}  // namespace velmora::tool
