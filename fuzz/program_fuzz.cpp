// The whole program on the headless back end: any data file, any keys.
//
// Each input runs the program once in a fresh directory that holds the data
// file and, as the input asks, hostile things placed before the start: links
// and FIFOs as TEMP, as its work files and as save names, pointing into a
// directory of victims.  Whatever the input, the run must end with a
// documented status (and a well-formed report exactly when it failed), the
// data file and every victim must be unchanged, every placed link and FIFO
// still there (a link used as a save name may be replaced by the saved
// file), no half-written file left, "TEMP" gone unless it was there before,
// and the screen handed back restored.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "harness.h"
#include "platform/headless/headless.h"
#include "program_input.h"
#include "shell/program.h"
#include "workdir/workdir.h"

namespace fs = std::filesystem;
using velmora::fuzz::CheckEnd;
using velmora::fuzz::Die;
using velmora::fuzz::PrivateRoot;
using velmora::fuzz::ProgramInput;
using velmora::fuzz::ReadAll;
using velmora::fuzz::Root;
using velmora::fuzz::Snapshot;
using velmora::fuzz::Trimmed;

// A run allocates a few megabytes at most: a quarantine of 16 MB still
// holds every block freed during one run, and spares each input the page
// faults of ever fresh memory that the default of 256 MB costs (a sixth
// of the time, with perf).  Stacks of allocations are kept shorter for the
// same reason.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:malloc_context_size=8";
}

namespace {

// Places what the bits of FF 04 ask for.
void Place(const fs::path& dir, uint8_t bits) {
  namespace f = velmora::fuzz;
  const fs::path outside = dir / "outside";
  fs::create_directory(outside);
  for (const char* name : {"VICTIM", "LANGUAGE.DAT", "VIEWFILE.DAT"})
    std::ofstream(outside / name, std::ios::binary) << "a victim's bytes: " << name << "\n";
  const fs::path temp = dir / "TEMP";
  if (bits & f::kTempLink) {
    fs::create_directory_symlink("outside", temp);
  } else if (bits & f::kTempFifo) {
    ::mkfifo(temp.c_str(), 0644);
  } else if (bits & (f::kLanguageLink | f::kViewLink | f::kLanguageFifo | f::kViewFifo)) {
    fs::create_directory(temp);
    if (bits & f::kLanguageLink) {
      fs::create_symlink("../outside/VICTIM", temp / "LANGUAGE.DAT");
    } else if (bits & f::kLanguageFifo) {
      ::mkfifo((temp / "LANGUAGE.DAT").c_str(), 0644);
    }
    if (bits & f::kViewLink) {
      fs::create_symlink("../outside/VICTIM", temp / "VIEWFILE.DAT");
    } else if (bits & f::kViewFifo) {
      ::mkfifo((temp / "VIEWFILE.DAT").c_str(), 0644);
    }
  }
  if (bits & f::kSaveTraps) {
    fs::create_symlink("outside/VICTIM", dir / "LINK");
    fs::create_symlink("outside/NONE", dir / "DANGLE");
    ::mkfifo((dir / "PIPE").c_str(), 0644);
    fs::create_directory(dir / "DIR");
  }
}

bool IsRealDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

bool IsRealFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// True when the language work file stands, as a regular file reached through
// no link, in TEMP or in a private work directory.  A link or a FIFO placed
// under that name, or a victim reached through a TEMP that is a link, is no
// sign of it.
bool LanguageFileMade(const fs::path& dir) {
  const fs::path temp = dir / "TEMP";
  if (IsRealDirectory(temp) && IsRealFile(temp / "LANGUAGE.DAT")) return true;
  std::error_code ec;
  for (fs::directory_iterator it(PrivateRoot(), ec), end; !ec && it != end; it.increment(ec)) {
    if (IsRealDirectory(it->path()) && IsRealFile(it->path() / "LANGUAGE.DAT")) return true;
  }
  return false;
}

// Notes whether the break that ended the run came before the language work
// file was made: the exit handler is installed only once the work directory
// is there, just before that file is made (in between, only a read of the
// magazine looks for a break), and without it the screen is left as it was.
class Keyboard : public velmora::Headless {
 public:
  explicit Keyboard(fs::path dir) : dir_(std::move(dir)) {}
  velmora::BreakKind TakeBreak() override {
    const velmora::BreakKind b = Headless::TakeBreak();
    if (b != velmora::BreakKind::kNone && !broke_) {
      broke_ = true;
      early_ = !LanguageFileMade(dir_);
    }
    return b;
  }
  bool EarlyBreak() const { return early_; }

 private:
  fs::path dir_;
  bool broke_ = false, early_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ProgramInput in = velmora::fuzz::SplitInput(bytes, size);
  const fs::path dir = Root() / "run";
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!fs::create_directory(dir, ec)) Die("cannot make the run directory");
  const uint8_t placed = velmora::fuzz::Placed(in.script);
  const fs::path data =
      dir / (placed & velmora::fuzz::kLowerCaseData ? "velmora.dat" : velmora::kDataFileName);
  {
    std::ofstream out(data, std::ios::binary);
    out.write(in.data.data(), static_cast<std::streamsize>(in.data.size()));
    if (!out) Die("cannot write the data file");
  }

  const bool temp_before = velmora::fuzz::TempBefore(in.script);
  const std::string notes = "the user's own notes";
  if (placed) Place(dir, placed);
  if (temp_before && !fs::exists(dir / "TEMP", ec) && !fs::is_symlink(dir / "TEMP", ec)) {
    fs::create_directory(dir / "TEMP");
  }
  if (temp_before && fs::is_directory(fs::symlink_status(dir / "TEMP", ec))) {
    std::ofstream(dir / "TEMP" / "NOTES.TXT", std::ios::binary) << notes;
  }
  const std::map<std::string, std::string> before = Snapshot(dir, data);
  Keyboard h(dir);
  velmora::fuzz::Feed(h, in.script);
  // The reader's place is kept beside the run, afresh for each input, so
  // that "'" has a place to go back to once an article has been read.
  const fs::path state = Root() / "state";
  fs::remove_all(state, ec);
  velmora::PlaceFile places(state / "velmora");
  velmora::RunOptions options;
  options.base_dir = dir;
  options.places = &places;
  options.no_fades = !velmora::fuzz::StepFades(in.script);
  velmora::RunResult r;
  try {
    r = velmora::RunProgram(h.platform(), options);
  } catch (const std::exception& e) {
    Die(std::string("the run escaped with an exception: ") + e.what());
  } catch (...) {
    Die("the run escaped with an unknown exception");
  }

  CheckEnd(r.status, r.report, false);
  if (ReadAll(data) != in.data) Die("the data file was changed");
  // What was there before the start is there still, as it was: the victims,
  // TEMP and what it held, the links and FIFOs.  Only a link or a regular
  // file in the run's directory may have been replaced by a saved article.
  const std::map<std::string, std::string> after = Snapshot(dir, data);
  for (const auto& [name, was] : before) {
    auto now = after.find(name);
    const bool saved_over = name.find('/') == std::string::npos &&
                            (was.rfind("link ", 0) == 0 || was.rfind("file ", 0) == 0) &&
                            now != after.end() && now->second.rfind("file ", 0) == 0;
    if (name != data.filename().string() && (now == after.end() || now->second != was) &&
        !saved_over)
      Die("changed or gone: " + name + " (" + was.substr(0, 40) + ")");
  }
  for (const auto& [name, is] : after) {
    if (before.count(name)) continue;
    // New: saved articles, regular files in the run's directory itself.
    if (name.find('/') != std::string::npos || is.rfind("file ", 0) != 0)
      Die("new and not a saved article: " + name + " (" + is.substr(0, 40) + ")");
    if (name.rfind(".velmora-", 0) == 0) Die("a half-written file is left: " + name);
    if (name == "TEMP") Die("TEMP is left behind");
  }
  if (!before.count("TEMP") && fs::exists(fs::symlink_status(dir / "TEMP", ec)))
    Die("TEMP is left behind");
  if (!fs::is_empty(PrivateRoot(), ec) || ec) Die("a private work directory is left behind");
  // What the run ended with, for the report of a failed check (made only
  // then: a screen's text costs more than the checks).
  const auto end = [&] {
    return "\nstatus " + std::to_string(r.status) + ", report \"" + r.report + "\", script of " +
           std::to_string(in.script.size()) + " bytes, last screen:\n" +
           velmora::ScreenText(h.Screen());
  };
  if (!h.Released()) Die("the display was not released" + end());
  const velmora::ScreenModel& m = h.Screen();
  if (!m.cursor_visible) Die("the cursor is left hidden" + end());
  if (m.palette != velmora::DefaultPalette()) Die("the palette is not restored" + end());
  if (!h.EarlyBreak() && Trimmed(velmora::RowText(m, 1)).rfind("[velmora version", 0) != 0)
    Die("no banner on row 1 at the end" + end());
  return 0;
}
