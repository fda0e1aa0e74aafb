#include "support/fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "os/file.h"
#include "workdir/workdir.h"

namespace velmora::testing {

ScratchDir::ScratchDir() {
  // An empty path from MakeUniqueDir means the directory could not be made.
  path_ = os::MakeUniqueDir(std::filesystem::temp_directory_path(), "velmora-test-");
  if (path_.empty()) throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Tests may leave files without write permission behind (on Windows a
  // read-only file cannot be removed).
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

PrivateTmp::PrivateTmp() {
  // Whether the variable was set is recorded apart from its value, so that the destructor can
  // either restore it or clear it with nullptr.
  if (const char* old = std::getenv(os::kTempDirVariable)) old_ = old, had_ = true;
  // dir_ is constructed before this body runs, so it lies under the old temporary directory, and
  // the variable now names it.
  os::SetEnvironment(os::kTempDirVariable, dir_.path().string().c_str());
}

PrivateTmp::~PrivateTmp() {
  os::SetEnvironment(os::kTempDirVariable, had_ ? old_.c_str() : nullptr);
}

std::vector<std::string> PrivateTmp::WorkDirs() const {
  return DirEntries(dir_.path());
}

Text TestScreenLine(int i) {
  const char* name = i <= 25 ? "title" : i <= 31 ? "header" : i <= 56 ? "menu" : "help";
  int row = i <= 25 ? i : i <= 31 ? i - 25 : i <= 56 ? i - 31 : i - 56;
  return Text("`0E" + std::string(name) + " row " + std::to_string(row));
}

MagazineSource TestIssue() {
  MagazineSource s;
  s.issue_label = "T1";
  for (int i = 1; i <= 81; ++i) s.screen_lines.push_back(TestScreenLine(i));
  s.divisions = {"news", "`0Bfeatures", "reviews"};
  s.language = {"quitter", "second line"};
  auto article = [](const char* div, const char* author, const char* subject, const char* date,
                    int lines) {
    ArticleSource a;
    a.division = div;
    a.author = author;
    a.subject = subject;
    a.date = date;
    for (int i = 1; i <= lines; ++i) a.body.push_back(Text("line " + std::to_string(i)));
    return a;
  };
  // The bodies have 3, 40, 1 and 0 lines, and the two news articles are not next to each other.
  s.articles = {article("news", "ann", "first news", "01/02/93", 3),
                article("features", "bob", "a feature", "02/02/93", 40),
                article("news", "cat", "second news", "03/02/93", 1),
                article("reviews", "dan", "a review", "04/02/93", 0)};
  return s;
}

void WriteIssue(const std::filesystem::path& dir, const MagazineSource& source) {
  WriteIssue(dir, LayOut(source));
}

void WriteIssue(const std::filesystem::path& dir, const MagazineWriter& records) {
  // Throws so that a fixture that cannot be written stops the test instead of letting it run on
  // with no file.
  if (!records.WriteTo(dir / "VELMORA.DAT")) throw std::runtime_error("cannot write fixture");
}

Loaded::Loaded(const std::filesystem::path& dir)
    : con(h.platform()), fader(con), mag(dir, &work_dir) {
  // The work directory is opened before Load, in the same order as start-up.
  work_dir.OpenBeside(dir);
  mag.Load(FindDataFile(dir));
}

RunResult Run(const std::filesystem::path& dir, Headless& h) {
  // With no options, dir is passed straight to RunProgram; the other overload puts it in
  // RunOptions as base_dir together with the command line.
  return RunProgram(h.platform(), dir);
}

RunResult Run(const std::filesystem::path& dir, Headless& h, std::optional<std::string> path,
              std::optional<std::string> member, bool no_fades) {
  RunOptions o;
  o.base_dir = dir;
  o.path = std::move(path);
  o.member = std::move(member);
  o.no_fades = no_fades;
  return RunProgram(h.platform(), o);
}

std::vector<std::string> DirEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // Without an error code, a missing directory throws.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  // A file that cannot be opened gives an empty string.
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace velmora::testing
