// The page's entry: runs the reader on the browser back end in a directory
// of the in-memory file system, where its work directory and the articles
// that it saves live.  The magazine there is an empty stand-in whose bytes
// come from the page (ByteSource).  The page calls velmora_web_run for every
// start, again after the program has ended.  The reader's place in each
// issue is kept in the browser's local storage, as the same text that a
// terminal keeps in its state file.  A site's page also hands it the
// issue's layout, so that a huge issue starts without being read whole.  The page's address may
// name an article and a line to open at; the page is told where the reader is.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "magazine/byte_source.h"
#include "magazine/issue_map.h"
#include "platform/web/web_platform.h"
#include "shell/places.h"
#include "shell/program.h"
#include "workdir/workdir.h"

// clang-format off
EM_JS(void, velmora_js_ended, (int status, const char* report), {
  Module.velmora.ended(status, UTF8ToString(report));
});
// The kept places' text: its size in bytes (-1: none, or no storage to
// ask), then the text itself; a storage that refuses the text is left as
// it was.
EM_JS(int, velmora_js_places_size, (), {
  try {
    const t = localStorage.getItem("velmora.places");
    return t === null ? -1 : lengthBytesUTF8(t);
  } catch (e) {
    return -1;
  }
});
EM_JS(void, velmora_js_places_copy, (char* out, int capacity), {
  try {
    stringToUTF8(localStorage.getItem("velmora.places") || "", out, capacity);
  } catch (e) {
  }
});
EM_JS(void, velmora_js_places_save, (const char* text), {
  try {
    localStorage.setItem("velmora.places", UTF8ToString(text));
  } catch (e) {
  }
});
// The place that the page's address asks for (#a=ARTICLE&l=LINE): 0
// when it asks for none.  The reader's moves go back to the page, which
// writes them into its address.
// What start-up's pass over the issue would find, written beside the
// issue at export (a site's page fetches it): its size in bytes (-1: none),
// then the text.
EM_JS(int, velmora_js_layout_size, (), {
  const t = Module.velmora.layoutText();
  return t === null ? -1 : lengthBytesUTF8(t);
});
EM_JS(void, velmora_js_layout_copy, (char* out, int capacity), {
  stringToUTF8(Module.velmora.layoutText() || "", out, capacity);
});
EM_JS(int, velmora_js_start_article, (), { return Module.velmora.startArticle(); });
EM_JS(int, velmora_js_start_line, (), { return Module.velmora.startLine(); });
EM_JS(void, velmora_js_place, (int article, int line, int kept), {
  Module.velmora.place(article, line, kept !== 0);
});
// clang-format on

namespace {

class PageStorage final : public velmora::PlaceStore {
 public:
  std::optional<std::string> Load() override {
    const int size = velmora_js_places_size();
    if (size < 0 || size > (1 << 20)) return std::nullopt;
    std::string text(static_cast<size_t>(size) + 1, '\0');
    velmora_js_places_copy(text.data(), size + 1);
    text.resize(static_cast<size_t>(size));
    return text;
  }
  void Save(std::string_view text) override { velmora_js_places_save(std::string(text).c_str()); }
};

std::optional<velmora::IssueMap> PageLayout() {
  const int size = velmora_js_layout_size();
  if (size < 0 || size > (1 << 20)) return std::nullopt;
  std::string text(static_cast<size_t>(size) + 1, '\0');
  velmora_js_layout_copy(text.data(), size + 1);
  text.resize(static_cast<size_t>(size));
  return velmora::ParseMap(text);
}

constexpr const char* kRunDir = "/velmora";
const std::string kMagazine = std::string(kRunDir) + "/" + velmora::kDataFileName;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int velmora_web_run() {
  ::mkdir(kRunDir, 0755);
  if (::chdir(kRunDir) != 0) {
    velmora_js_ended(1, "velmora: no directory to run in\n");
    return 1;
  }
  const int fd = ::open(kMagazine.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd >= 0) ::close(fd);
  velmora::ClearByteSources();
  velmora::ProvideByteSource(kMagazine, velmora::OpenPageMagazine);

  velmora::WebPlatform web;
  PageStorage places;
  velmora::RunOptions options;
  options.base_dir = kRunDir;
  options.places = &places;
  if (const int article = velmora_js_start_article(); article > 0) {
    options.open_at = velmora::KeptPlace{0, 1, 1, article, std::max(1, velmora_js_start_line())};
  }
  options.layout = PageLayout();
  options.follow = [](int32_t article, int32_t line, bool kept) {
    velmora_js_place(article, line, kept ? 1 : 0);
  };
  int status = 1;
  std::string report;
  try {
    const velmora::RunResult result = velmora::RunProgram(web.platform(), options);
    status = result.status;
    report = result.report;
  } catch (const std::exception& e) {
    report = std::string("velmora: internal error: ") + e.what() + "\n";
  } catch (...) {
    report = "velmora: internal error\n";
  }
  velmora_js_ended(status, report.c_str());
  return status;
}
