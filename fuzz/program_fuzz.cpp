// The whole program on the headless back end: any data file, any keys.
//
// Each input runs the program once in a fresh directory that holds only the
// data file.  Whatever the input, the run must end with a documented status
// (and a well-formed report exactly when it failed), the data file must be
// unchanged, "TEMP" must be gone and the screen handed back restored.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/headless.h"
#include "program_input.h"
#include "shell/messages.h"
#include "shell/program.h"

namespace fs = std::filesystem;
using velmora::fuzz::ProgramInput;

namespace {

const fs::path& Root();

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "program_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::error_code ec;
  fs::remove_all(Root(), ec);  // the input itself is kept by the fuzzer
  std::abort();
}

// The scratch directory of this process, removed at its exit.
const fs::path& Root() {
  static const fs::path* root = [] {
    std::string templ = (fs::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
      std::perror("program_fuzz: cannot make a scratch directory");
      std::abort();
    }
    return new fs::path(templ);  // kept until after the exit hook below
  }();
  static const bool hooked = std::atexit([] {
                               std::error_code ec;
                               fs::remove_all(*root, ec);
                             }) == 0;
  (void)hooked;
  return *root;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Documented(int status) {
  static const std::set<int> kStatuses = {0, 2, 3, 4, 5, 100, 101, 103, 150, 162, 255};
  return kStatuses.count(status) > 0;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Notes whether the break that ended the run came before the language work
// file was made: the exit handler is installed only once the work directory
// is there, just before that file is made (nothing in between looks for a
// break), and without it the screen is left as it was.
class Keyboard : public velmora::Headless {
 public:
  explicit Keyboard(fs::path work_file) : work_file_(std::move(work_file)) {}
  velmora::BreakKind TakeBreak() override {
    const velmora::BreakKind b = Headless::TakeBreak();
    if (b != velmora::BreakKind::kNone && !broke_) {
      broke_ = true;
      early_ = !fs::exists(work_file_);
    }
    return b;
  }
  bool EarlyBreak() const { return early_; }

 private:
  fs::path work_file_;
  bool broke_ = false, early_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ProgramInput in = velmora::fuzz::SplitInput(bytes, size);
  const fs::path dir = Root() / "run";
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!fs::create_directory(dir, ec)) Die("cannot make the run directory");
  const fs::path data = dir / velmora::kDataFileName;
  {
    std::ofstream out(data, std::ios::binary);
    out.write(in.data.data(), static_cast<std::streamsize>(in.data.size()));
    if (!out) Die("cannot write the data file");
  }

  const bool temp_before = velmora::fuzz::TempBefore(in.script);
  const std::string notes = "the user's own notes";
  if (temp_before) {
    fs::create_directory(dir / "TEMP");
    std::ofstream(dir / "TEMP" / "NOTES.TXT", std::ios::binary) << notes;
  }
  Keyboard h(dir / "TEMP" / "LANGUAGE.DAT");
  velmora::fuzz::Feed(h, in.script);
  velmora::RunResult r;
  try {
    r = velmora::RunProgram(h.platform(), dir);
  } catch (const std::exception& e) {
    Die(std::string("the run escaped with an exception: ") + e.what());
  } catch (...) {
    Die("the run escaped with an unknown exception");
  }

  if (!Documented(r.status)) Die("undocumented status " + std::to_string(r.status));
  const bool failed = r.status != 0 && r.status != 255;
  if (failed) {
    char want[32];
    std::snprintf(want, sizeof want, "Runtime error %03d at ", r.status);
    if (r.report.rfind(want, 0) != 0 || r.report.size() != 32 || r.report.back() != '\n')
      Die("malformed report for status " + std::to_string(r.status) + ": " + r.report);
  } else if (!r.report.empty()) {
    Die("a report for status " + std::to_string(r.status) + ": " + r.report);
  }
  if (ReadAll(data) != in.data) Die("the data file was changed");
  if (temp_before) {
    if (ReadAll(dir / "TEMP" / "NOTES.TXT") != notes) Die("the user's file in TEMP was touched");
    for (const char* work : {"LANGUAGE.DAT", "VIEWFILE.DAT"})
      if (fs::exists(dir / "TEMP" / work, ec)) Die(std::string("a work file is left: ") + work);
  } else if (fs::exists(dir / "TEMP", ec)) {
    Die("TEMP is left behind");
  }
  // What the run ended with, for the report of a failed check.
  const std::string end = "\nstatus " + std::to_string(r.status) + ", report \"" + r.report +
                          "\", script of " + std::to_string(in.script.size()) +
                          " bytes, last screen:\n" + velmora::ScreenText(h.Screen());
  if (!h.Released()) Die("the display was not released" + end);
  const velmora::ScreenModel& m = h.Screen();
  if (!m.cursor_visible) Die("the cursor is left hidden" + end);
  if (m.palette != velmora::DefaultPalette()) Die("the palette is not restored" + end);
  if (!h.EarlyBreak() && Trimmed(velmora::RowText(m, 1)).rfind("[velmora version", 0) != 0)
    Die("no banner on row 1 at the end" + end);
  return 0;
}
