// Shared helpers for tests: a scratch directory, a sample issue built with
// the magazine writer, and running the whole program on the headless back
// end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "magazine/writer.h"
#include "platform/headless/headless.h"
#include "reading/reading.h"
#include "shell/messages.h"
#include "shell/program.h"

namespace velmora::testing {

// A fresh directory under the system's temporary directory, removed with the
// object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// $TMPDIR pointed at a fresh scratch directory while the object lives, so
// that the private work directories of the runs under test can be seen.
// Scratch directories made while it lives land in it too: make them first.
class PrivateTmp {
 public:
  PrivateTmp();
  ~PrivateTmp();
  const std::filesystem::path& path() const { return dir_.path(); }
  // The private work directories there now.
  std::vector<std::string> WorkDirs() const;

 private:
  ScratchDir dir_;
  std::string old_;
  bool had_ = false;
};

// Screen line i (1-81) of the small test issue: recognisable text per screen.
Text TestScreenLine(int i);

// A small, valid issue: label "T1", three divisions, quit label "quitter",
// four articles.
MagazineSource TestIssue();

// The banner line as the screen shows it.
inline constexpr const char* kBannerText =
    "[velmora version 2.0b] a reader for text-mode magazines";

// A screen row without its trailing blanks.
inline std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Writes the issue as VELMORA.DAT in `dir`.
void WriteIssue(const std::filesystem::path& dir, const MagazineSource& source);
void WriteIssue(const std::filesystem::path& dir, const MagazineWriter& records);

// A reading on the headless back end with an issue loaded as start-up loads
// it (TEMP made, files open), for tests that drive a menu or the viewer
// directly.  Script the keys on `h` before calling the part under test.
struct Loaded {
  explicit Loaded(const std::filesystem::path& dir);
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  Headless h;
  Console con;
  Fader fader;
  Magazine mag;
  Reading ctx{con, fader, mag};
};

// Runs the program in `dir` with the given script.
RunResult Run(const std::filesystem::path& dir, Headless& h);
// Runs it with a command line: `dir` is the current directory.
RunResult Run(const std::filesystem::path& dir, Headless& h, std::optional<std::string> path,
              std::optional<std::string> member = std::nullopt, bool no_fades = false);

// The names in a directory, sorted.
std::vector<std::string> DirEntries(const std::filesystem::path& dir);
std::string ReadFile(const std::filesystem::path& file);

}  // namespace velmora::testing
