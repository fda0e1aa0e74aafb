#include "site.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <system_error>

#include "base/cp437.h"
#include "base/file_replacer.h"
#include "base/text.h"
#include "build.h"
#include "export.h"
#include "magazine/issue_map.h"
#include "os/file.h"
#include "reader_view.h"
#include "record_source.h"
#include "screen/codes.h"
#include "sha256.h"
#include "source_files.h"
#include "web_page.h"

namespace velmora::tool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kScriptOpen = "<script>";
constexpr std::string_view kProgramOpen =
    R"(<script type="application/octet-stream" id="program">)";
constexpr std::string_view kScriptClose = "</script>";
constexpr std::string_view kMagazineOpen = R"(id="magazine")";
constexpr const char* kDataName = "VELMORA.DAT";
constexpr const char* kReaderDir = "_velmora";

std::string Hex(const std::array<uint8_t, 32>& digest, size_t digits) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < digits / 2; ++i) {
    std::snprintf(b, sizeof b, "%02x", digest[i]);
    out += b;
  }
  return out;
}

std::string FromBase64(std::string_view text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '+') {
      v = 62;
    } else if (c == '/') {
      v = 63;
    } else {
      continue;  // line ends, padding
    }
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

// Replaces the element that starts with `open` (up to its </script>) with
// `with`; false when there is none.
bool ReplaceElement(std::string& page, std::string_view open, const std::string& with,
                    std::string* content) {
  const size_t at = page.find(open);
  if (at == std::string::npos) return false;
  const size_t end = page.find(kScriptClose, at + open.size());
  if (end == std::string::npos) return false;
  if (content) *content = page.substr(at + open.size(), end - at - open.size());
  page.replace(at, end + kScriptClose.size() - at, with);
  return true;
}

// Asks the browser to fetch `url` as soon as it reads the page's head: the
// page's script fetches it at once when it starts, and finds it on the way.
void PreloadInHead(std::string& page, const std::string& url) {
  const size_t head = page.find("</head>");
  if (head == std::string::npos) return;
  page.insert(head, "<link rel=\"preload\" href=\"" + url + "\" as=\"fetch\" crossorigin>\n");
}

std::string Label(const std::string& bytes) {
  if (bytes.empty()) return {};
  const size_t n = std::min<size_t>(static_cast<uint8_t>(bytes[0]),
                                    std::min<size_t>(bytes.size(), Text::kRecordSize) - 1);
  return bytes.substr(1, n);
}

// The shelf page's search box: the site's index (written by the indexer
// into pagefind/) starts loading once the page is idle (or when the box
// takes the focus, if that comes first), so that the first search does
// not wait for it; a search starts 50 ms after the last key, and only the
// newest search's results are shown.  Each result names its issue and
// article, shows the words found, and leads into the reader at that
// article, at the first line that holds the words (found in the article's
// page when the link is followed).
constexpr std::string_view kSearchBox = R"(<form id="search" role="search" onsubmit="return false">
<label for="q">Search the articles:</label> <input id="q" type="search" autocomplete="off">
</form>
<ol id="results" aria-live="polite"></ol>
<script type="module">
const box = document.getElementById('q');
const list = document.getElementById('results');
const line = async (url, words) => {
  const page = await (await fetch(url)).text();
  const body = new DOMParser().parseFromString(page, 'text/html').getElementById('body');
  const lines = body ? body.textContent.split('\n') : [];
  const wanted = words.toLowerCase().split(/\s+/).filter((w) => w);
  const at = lines.findIndex((l) => wanted.some((w) => l.toLowerCase().includes(w)));
  return at < 0 ? 1 : at + 1;
};
let loading = null;
const load = () => loading ??= (async () => {
  const index = await import('./pagefind/pagefind.js');
  await index.options({ baseUrl: new URL('.', location.href).pathname });
  await index.init();
  return index;
})().catch((e) => { loading = null; throw e; });
const early = () => load().catch(() => {});
let latest = 0;
async function find() {
  const ask = ++latest;
  const index = await load();
  const words = box.value.trim();
  const found = await index.debouncedSearch(words, {}, 50);
  if (found === null || ask !== latest) return;
  const items = await Promise.all(found.results.slice(0, 10).map((r) => r.data()));
  if (ask !== latest) return;
  list.replaceChildren(...items.map((d) => {
    const li = document.createElement('li');
    const a = document.createElement('a');
    const m = /^(.*\/)article-0*(\d+)\.html$/.exec(d.url);
    a.href = m ? `${m[1]}index.html#a=${m[2]}&l=1` : d.url;
    a.textContent = `${d.meta.issue || ''} · ${d.meta.title || d.url}`;
    a.addEventListener('click', async (e) => {
      if (!m) return;
      e.preventDefault();
      location.href = `${m[1]}index.html#a=${m[2]}&l=${await line(d.url, words)}`;
    });
    const p = document.createElement('p');
    p.innerHTML = d.excerpt;
    li.append(a, p);
    return li;
  }));
  window.velmoraSearch = { words, results: items.length };
}
box.addEventListener('focus', early);
box.addEventListener('input', find);
if ('requestIdleCallback' in window) requestIdleCallback(early); else setTimeout(early);
if (location.hash === '#search') box.focus();
</script>
)";

// Quotes a path for the shell.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The indexer: $VELMORA_PAGEFIND, the one that "make site-deps" installs in
// the source tree (found from this program in its build directory), or
// pagefind on the PATH.  Empty when none is there.
std::string FindIndexer() {
  std::error_code ec;
  if (const char* env = std::getenv("VELMORA_PAGEFIND"); env && *env) {
    return fs::exists(env, ec) ? env : std::string();
  }
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path local =
        self.parent_path().parent_path() / "tools/pagefind/node_modules/.bin/pagefind";
    if (fs::exists(local, ec)) return local.string();
  }
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const fs::path dir(std::string(rest.substr(0, colon)));
      if (!dir.empty() && fs::exists(dir / "pagefind", ec)) return (dir / "pagefind").string();
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return {};
}

// The bytes of one issue, gathered.
class BytesInto final : public ByteSink {
 public:
  explicit BytesInto(std::string& into) : into_(into) {}
  void Bytes(const uint8_t* bytes, size_t size) override {
    into_.append(reinterpret_cast<const char*>(bytes), size);
  }

 private:
  std::string& into_;
};

// An issue as the messages name it: its file, and its member in an archive.
std::string Where(const velmora::ShelfEntry& e) {
  return e.member.empty() ? e.path.string() : e.path.string() + " (" + e.member + ")";
}

using FileWriter = std::function<bool(const fs::path& file, const std::string& content)>;

// True when `file` is a regular file that holds `content` already.
bool Holds(const fs::path& file, const std::string& content) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec)) ||
      fs::file_size(file, ec) != content.size()) {
    return false;
  }
  const std::optional<std::string> old = ReadWholeFile(file);
  return old && *old == content;
}

// The records of an issue held in memory, read one at a time.
class BytesRecords final : public RecordSource {
 public:
  explicit BytesRecords(const std::string& bytes) : bytes_(bytes) {}
  size_t size() const override { return bytes_.size() / Text::kRecordSize; }
  const Text& at(size_t i) override {
    std::memcpy(record_.record(), bytes_.data() + i * Text::kRecordSize, Text::kRecordSize);
    return record_;
  }

 private:
  const std::string& bytes_;
  Text record_;
};

// One issue's folder: its data file and its layout, the reader's page and
// the plain pages.  What the shelf lists of it, or nothing when a file
// could not be written.
std::optional<ShelfIssue> WriteIssueFolder(const fs::path& dir, const SiteReader& reader,
                                           const std::string& stylesheet, const std::string& bytes,
                                           const std::string& label, const std::string& name,
                                           const FileWriter& write, size_t& pages) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  const LayoutFile layout = IssueLayoutFile(bytes);
  const std::optional<std::string> page =
      SiteReaderPage(reader, label, static_cast<int64_t>(bytes.size()), layout.name);
  if (!page || !write(dir / kDataName, bytes) || !write(dir / layout.name, layout.text) ||
      !write(dir / "index.html", *page)) {
    return std::nullopt;
  }
  BytesRecords records(bytes);
  ReaderView view = ViewHeads(records);
  ShelfIssue issue = ShelfEntry(view, "", name);
  ExportStyle style;
  style.contents_page = "contents.html";
  style.reader_page = "index.html";
  style.stylesheet = std::string("../") + kReaderDir + "/" + stylesheet;
  const BodyLoader load = [&records](ViewedArticle& a) { LoadBody(records, a); };
  const PageSink sink = [&](const std::string& name, const std::string& content) {
    ++pages;
    return write(dir / name, content);
  };
  if (!StreamHtml(view, load, sink, style)) return std::nullopt;
  return issue;
}

}  // namespace

std::optional<SiteReader> SplitReader(const std::string& page_template) {
  SiteReader r;
  r.page = page_template;
  std::string program;
  if (!ReplaceElement(r.page, kProgramOpen, "", &program) ||
      !ReplaceElement(r.page, kScriptOpen, "", &r.script)) {
    return std::nullopt;
  }
  r.wasm = FromBase64(program);
  // The page carries its WebAssembly gzipped; the site keeps it so, and
  // the page inflates it as it does from inside itself.
  if (r.wasm.size() < 18 || r.wasm.compare(0, 2, std::string("\x1f\x8b", 2)) != 0)
    return std::nullopt;
  r.script_name = "velmora." + Hex(Sha256(r.script), 16) + ".js";
  r.wasm_name = "velmora." + Hex(Sha256(r.wasm), 16) + ".wasm.gz";
  // The page gets its two elements back, pointing at the files.
  r.page = page_template;
  std::string program_element(kProgramOpen.substr(0, kProgramOpen.size() - 1));
  program_element += R"( data-src="../_velmora/)";
  program_element += r.wasm_name;
  program_element += R"("></script>)";
  ReplaceElement(r.page, kProgramOpen, program_element, nullptr);
  std::string script_element = R"(<script src="../_velmora/)";
  script_element += r.script_name;
  script_element += R"("></script>)";
  ReplaceElement(r.page, kScriptOpen, script_element, nullptr);
  PreloadInHead(r.page, "../" + std::string(kReaderDir) + "/" + r.wasm_name);
  return r;
}

std::optional<std::string> SiteReaderPage(const SiteReader& reader, const std::string& label,
                                          int64_t size, const std::string& layout_name) {
  std::optional<std::string> page = MakeWebPage(reader.page, label, size, std::string());
  if (!page) return std::nullopt;
  const size_t at = page->find(kMagazineOpen);
  if (at == std::string::npos) return std::nullopt;
  std::string source = R"( data-src="VELMORA.DAT" data-shelf="../index.html")";
  if (!layout_name.empty()) source += " data-layout=\"" + layout_name + "\"";
  page->insert(at + kMagazineOpen.size(), source);
  if (!layout_name.empty()) PreloadInHead(*page, layout_name);
  // Without JavaScript, the notice that the page shows leads to the issue's
  // plain pages.
  constexpr std::string_view kNeeds = R"(<div id="needs">)";
  if (const size_t needs = page->find(kNeeds); needs != std::string::npos) {
    page->insert(needs + kNeeds.size(),
                 "\n  <p><a href=\"contents.html\">Le sommaire du numéro, ses articles en pages "
                 "simples</a> · <a href=\"../index.html\">les archives</a></p>");
  }
  return page;
}

LayoutFile IssueLayoutFile(const std::string& bytes) {
  IssueScanOfBytes scan;
  scan.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const IssueMap layout = MapOf(scan.scan(), FingerprintOfBytes(bytes));
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(layout.id));
  return {std::string("layout.") + id + ".txt", MapText(layout)};
}

std::string IssueFolder(const std::string& label, const std::string& bytes) {
  std::string name;
  for (const char c : StripCodes(Text(label)).str()) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 128) {
      name += static_cast<char>(std::tolower(u));
    } else if (!name.empty() && name.back() != '-') {
      name += '-';
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  if (name.size() > 40) name.resize(40);
  if (name.empty()) name = "issue";
  return name + "-" + Hex(Sha256(bytes), 8);
}

std::vector<velmora::ShelfEntry> SiteIssues(const std::vector<std::string>& paths) {
  std::vector<velmora::ShelfEntry> out;
  for (const std::string& p : paths) {
    std::vector<velmora::ShelfEntry> found = FindIssues(velmora::os::PathOf(p));
    out.insert(out.end(), std::make_move_iterator(found.begin()),
               std::make_move_iterator(found.end()));
  }
  return out;
}

int ExportSite(const fs::path& out_dir, const std::vector<std::string>& paths, std::ostream& out,
               std::ostream& err) {
  const fs::path tmpl_path = FindWebTemplate();
  if (tmpl_path.empty()) {
    Say(err,
        "velmora-mag: the reader's web page (velmora-web.html) is not there; \"make web\" "
        "builds it (or set VELMORA_WEB_PAGE to it)");
    return 1;
  }
  const std::optional<std::string> tmpl = ReadWholeFile(tmpl_path);
  const std::optional<SiteReader> reader = tmpl ? SplitReader(*tmpl) : std::nullopt;
  if (!reader) {
    Say(err, "velmora-mag: " + tmpl_path.string() + " is not the reader's web page");
    return 1;
  }
  const auto write = [&err](const fs::path& file, const std::string& content) {
    if (const int e = ReplaceFile(file, content); e != 0) {
      Say(err, "velmora-mag: cannot write " + file.string() + ": " + Reason(e));
      return false;
    }
    return true;
  };
  // The issues' files, tens of thousands of them, go to the disk together
  // (one flush rather than one a file), before the indexer reads them.
  FileBatch batch;
  const auto add = [&err, &batch](const fs::path& file, const std::string& content) {
    if (Holds(file, content)) return true;  // exported before: left as it is
    if (const int e = batch.Add(file, content); e != 0) {
      Say(err, "velmora-mag: cannot write " + file.string() + ": " + Reason(e));
      return false;
    }
    return true;
  };
  std::error_code ec;
  fs::create_directories(out_dir / kReaderDir, ec);
  // The plain pages' style, shared by all.
  const std::string style = PageStyle();
  const std::string stylesheet = "velmora." + Hex(Sha256(style), 16) + ".css";
  if (!write(out_dir / kReaderDir / reader->script_name, reader->script) ||
      !write(out_dir / kReaderDir / reader->wasm_name, reader->wasm) ||
      !write(out_dir / kReaderDir / stylesheet, style)) {
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<ShelfIssue> shelf;
  size_t pages = 0;
  for (const std::string& p : paths) {
    if (!fs::exists(velmora::os::PathOf(p), ec)) {
      Say(err, "velmora-mag: cannot read " + p + ": no such file or directory");
      return 1;
    }
  }
  const std::vector<velmora::ShelfEntry> found = SiteIssues(paths);
  if (found.empty()) {
    Say(err, "velmora-mag: no issue found in the PATHs given");
    return 1;
  }
  std::set<std::string> folders;
  bool damaged = false;
  for (const velmora::ShelfEntry& entry : found) {
    std::string bytes;
    BytesInto into(bytes);
    if (!entry.whole || !ReadIssue(entry, into)) {
      Say(err, "velmora-mag: cannot read " + Where(entry) + " whole: left out of the site");
      damaged = true;
      continue;
    }
    const std::string label = Label(bytes);
    const std::string folder = IssueFolder(label, bytes);
    if (!folders.insert(folder).second) continue;  // the same issue named twice
    const std::optional<ShelfIssue> issue =
        WriteIssueFolder(out_dir / folder, *reader, stylesheet, bytes, label,
                         Cp437ToUtf8(StripCodes(Text(entry.name)).view()), add, pages);
    if (!issue) {
      Say(err, "velmora-mag: cannot export " + Where(entry));
      return 1;
    }
    shelf.push_back(*issue);
    shelf.back().folder = folder;
  }
  if (const int e = batch.Commit(); e != 0) {
    Say(err,
        "velmora-mag: cannot write the issues' files in " + out_dir.string() + ": " + Reason(e));
    return 1;
  }
  const auto exported = std::chrono::steady_clock::now();
  // The search index, over the articles' pages.
  const std::string indexer = FindIndexer();
  bool searchable = false;
  if (indexer.empty()) {
    Say(out,
        "velmora-mag: no search: the indexer (the npm package pagefind) is not installed; "
        "\"make site-deps\" installs it (or set VELMORA_PAGEFIND to it), then export again");
  } else {
    const std::string command =
        Quoted(indexer) + " --site " + Quoted(out_dir.string()) + " >/dev/null 2>&1";
    searchable = std::system(command.c_str()) == 0 && fs::exists(out_dir / "pagefind", ec);
    if (!searchable) Say(err, "velmora-mag: the indexer failed (" + command + "): no search");
  }
  const auto indexed = std::chrono::steady_clock::now();
  if (!write(out_dir / "index.html",
             ShelfPage(shelf, searchable ? std::string(kSearchBox) : std::string(),
                       std::string(kReaderDir) + "/" + stylesheet))) {
    return 1;
  }
  const auto ms = [](auto d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  Say(out, out_dir.string() + ": " + std::to_string(shelf.size()) + " issues, " +
               std::to_string(pages) + " pages, the reader in " + kReaderDir + "/" +
               (searchable ? ", searchable" : "") + " (" + ms(exported - started) +
               " ms, the index " + ms(indexed - exported) + " ms)");
  return damaged ? 1 : 0;
}

}  // namespace velmora::tool
