// The page's entry: runs the reader on the browser back end in a directory
// of the in-memory file system, where its work directory and the articles
// that it saves live.  The magazine there is an empty stand-in whose bytes
// come from the page (ByteSource).  The page calls velmora_web_run for every
// start, again after the program has ended.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string>

#include "magazine/byte_source.h"
#include "platform/web/web_platform.h"
#include "shell/program.h"

// clang-format off
EM_JS(void, velmora_js_ended, (int status, const char* report), {
  Module.velmora.ended(status, UTF8ToString(report));
});
// clang-format on

namespace {

constexpr const char* kRunDir = "/velmora";
constexpr const char* kMagazine = "/velmora/VELMORA.DAT";

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int velmora_web_run() {
  ::mkdir(kRunDir, 0755);
  if (::chdir(kRunDir) != 0) {
    velmora_js_ended(1, "velmora: no directory to run in\n");
    return 1;
  }
  const int fd = ::open(kMagazine, O_WRONLY | O_CREAT, 0644);
  if (fd >= 0) ::close(fd);
  velmora::ClearByteSources();
  velmora::ProvideByteSource(kMagazine, velmora::OpenPageMagazine);

  velmora::WebPlatform web;
  int status = 1;
  std::string report;
  try {
    const velmora::RunResult result = velmora::RunProgram(web.platform(), kRunDir);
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
