/*
 * Builds the web page by splicing one issue into the web build's template: it finds the template's
 * title and its empty magazine script element, then copies the template around them with the
 * issue's label in the title and the label, size and (optionally) the trimmed, base64-encoded data
 * file in the element. PolicySources hashes the page's first inline script and style for a host's
 * Content-Security-Policy, and FindWebTemplate locates the template on disk.
 */
#include "web_page.h"

#include <array>
#include <cstdlib>
#include <system_error>

#include "base/cp437.h"
#include "base/text.h"
#include "base/text_tools.h"
#include "export.h"
#include "sha256.h"

namespace velmora::tool {
namespace {

namespace fs = std::filesystem;

// Matched byte for byte in the template; MakeWebPage replaces this exact text.
constexpr std::string_view kTitle = "<title>velmora</title>";
// The placeholder element as the template must hold it, empty label and size 0 included, or
// MakeWebPage rejects the template.
constexpr std::string_view kMagazine =
    R"(<script type="application/octet-stream" id="magazine" data-label="" data-size="0"></script>)";

// The error_code overload does not throw, so an unreadable path simply counts as no file.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// The text between the first `open` and the `close` after it.
std::optional<std::string_view> Between(std::string_view page, std::string_view open,
                                        std::string_view close) {
  const size_t start = page.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  // Searching past `open` keeps a `close` inside `open` from matching; the result views into
  // `page`, which must outlive it.
  const size_t end = page.find(close, start + open.size());
  if (end == std::string_view::npos) return std::nullopt;
  return page.substr(start + open.size(), end - start - open.size());
}

std::string HashSource(std::string_view text) {
  const std::array<uint8_t, 32> digest = Sha256(text);
  // A 32-byte digest is 11 base64 groups, under the 19 per line, so no line break enters the hash.
  return "'sha256-" + Base64(std::string(digest.begin(), digest.end())) + "'";
}

}  // namespace

std::string PolicySources(const std::string& page) {
  const auto script = Between(page, "<script>", "</script>");
  const auto style = Between(page, "<style>", "</style>");
  if (!script || !style) return {};
  return "script-src " + HashSource(*script) + " 'wasm-unsafe-eval'; style-src " +
         HashSource(*style) + "; img-src data:";
}

fs::path FindWebTemplate() {
  if (const char* env = std::getenv("VELMORA_WEB_PAGE"); env && *env) {
    // A set variable that names no file gives an empty path rather than falling back to the other
    // places.
    return IsFile(env) ? fs::path(env) : fs::path();
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& p : {self.parent_path() / "velmora-web.html",
                            self.parent_path().parent_path() / "share/velmora/velmora-web.html"}) {
    if (IsFile(p)) return p;
  }
  return {};
}

std::string Base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 + 8);
  size_t line = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += n > 2 ? kDigits[v & 63] : '=';
    // 19 groups of 4 make 76-character lines; no break follows the last group, so 57 bytes give
    // exactly 76 characters with no newline.
    if (++line == 19 && i + 3 < bytes.size()) {
      out += '\n';
      line = 0;
    }
  }
  return out;
}

std::string TrimRecords(const std::string& bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += Text::kRecordSize) {
    const size_t n = std::min<size_t>(Text::kRecordSize, bytes.size() - at);
    size_t kept = n;
    while (kept > 0 && bytes[at + kept - 1] == '\0') --kept;
    // One count byte tells 0 to 254 kept bytes apart from 255, which means the whole record, so
    // 255 kept bytes are written as all 256; an all-zero record gives the count 0 alone.
    if (kept >= 255) kept = n;  // the count 255: all of it
    out += static_cast<char>(kept >= 255 ? 255 : kept);
    out.append(bytes, at, kept);
  }
  return out;
}

std::optional<std::string> MakeWebPage(const std::string& page_template, const std::string& label,
                                       int64_t size, const std::string& embedded) {
  const size_t title_at = page_template.find(kTitle);
  const size_t magazine_at = page_template.find(kMagazine);
  // The page is copied in order from the title to the placeholder, so the title must come first.
  if (title_at == std::string::npos || magazine_at == std::string::npos || title_at > magazine_at)
    return std::nullopt;
  // The label loses its codes, becomes UTF-8 and is HTML-escaped, because it goes both into the
  // title and into an attribute.
  const std::string shown_label = HtmlEscape(Cp437ToUtf8(StripCodes(Text(label)).str()));
  std::string page = page_template.substr(0, title_at);
  page += "<title>velmora";
  if (!shown_label.empty()) page += ": " + shown_label;
  page += "</title>";
  page.append(page_template, title_at + kTitle.size(), magazine_at - title_at - kTitle.size());
  page += R"(<script type="application/octet-stream" id="magazine" data-label=")" + shown_label +
          R"(" data-size=")" + std::to_string(size) + "\">";
  // With nothing embedded the element stays empty, and the page asks for the data file instead.
  if (!embedded.empty()) page += "\n" + Base64(TrimRecords(embedded)) + "\n";
  page += "</script>";
  page.append(page_template, magazine_at + kMagazine.size());
  return page;
}

}  // namespace velmora::tool
