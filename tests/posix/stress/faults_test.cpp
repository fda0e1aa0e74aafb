// Faults that are hard to meet by chance, made real: a full disk under a
// work file (a link to /dev/full), work files and the work directory changed
// under the running program, data files that are no files.  Each run must end
// with its report and status, the screen handed back and nothing but the
// work files removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/fixture.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::DirEntries;
using testing::ScratchDir;
using testing::TestIssue;
using testing::WriteIssue;

using testing::kBannerText;
using testing::Trimmed;

// The headless back end, with something done to the files the first time
// the program waits for a key or reads one: on the title screen, everything
// loaded.
class Sabotaged : public Headless {
 public:
  explicit Sabotaged(std::function<void()> act) : act_(std::move(act)) {}
  bool WaitKey(int timeout_ms) override {
    Act();
    return Headless::WaitKey(timeout_ms);
  }
  uint8_t ReadKey() override {
    Act();
    return Headless::ReadKey();
  }

 private:
  void Act() {
    if (act_) std::exchange(act_, nullptr)();
  }
  std::function<void()> act_;
};

bool IsCharDevice(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A disk that fills up: a limit on the size of the files the process
// writes, with SIGXFSZ ignored so that the write fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit low = old_;
    low.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &low);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST(Faults, FullDiskUnderTheLanguageWorkFile) {
  ScratchDir dir;
  MagazineSource issue = TestIssue();
  for (int i = 0; i < 10; ++i) issue.language.push_back(Text("more"));
  WriteIssue(dir.path(), issue);
  const std::string before = testing::ReadFile(dir / "VELMORA.DAT");
  Headless h;
  RunResult r;
  {
    FileSizeLimit full(1024);
    r = testing::Run(dir.path(), h);
  }
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.report.substr(0, 21), "Runtime error 101 at ");
  // The whole exit handler ran: the banner alone, the palette back.
  EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), kBannerText);
  EXPECT_EQ(h.Screen().palette, DefaultPalette());
  EXPECT_TRUE(h.Screen().cursor_visible);
  EXPECT_TRUE(h.Released());
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
  EXPECT_EQ(testing::ReadFile(dir / "VELMORA.DAT"), before);
}

// The work directory changed under the running program.
struct Change {
  const char* name;
  std::function<void(const fs::path& temp)> act;
  int status;
  const char* report;                     // its start, or "" for none
  std::vector<std::string> left;          // the directory's entries at the end
  std::vector<std::string> left_in_temp;  // TEMP's, when it is left
};

std::vector<Change> Changes() {
  return {
      // Not the program's own any more: left where it stands, with TEMP.
      {"a work file replaced by a directory",
       [](const fs::path& temp) {
         fs::remove(temp / kLanguageFileName);
         fs::create_directory(temp / kLanguageFileName);
       },
       255,
       "",
       {"TEMP", "VELMORA.DAT"},
       {kLanguageFileName}},
      // The work file goes from where the directory went; the link stays.
      {"TEMP moved away and replaced by a link to it",
       [](const fs::path& temp) {
         fs::rename(temp, temp.parent_path() / "ELSEWHERE");
         fs::create_directory_symlink("ELSEWHERE", temp);
       },
       255,
       "",
       {"ELSEWHERE", "TEMP", "VELMORA.DAT"},
       {}},

      {"a directory of the user's put in TEMP stays with it",
       [](const fs::path& temp) { fs::create_directory(temp / "MINE"); },
       255,
       "",
       {"TEMP", "VELMORA.DAT"},
       {"MINE"}},
      {"TEMP removed by someone else",
       [](const fs::path& temp) { fs::remove_all(temp); },
       255,
       "",
       {"VELMORA.DAT"},
       {}},
  };
}

TEST(Faults, WorkDirectoryChangedDuringTheRun) {
  for (const Change& c : Changes()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteIssue(dir.path(), TestIssue());
    const std::string before = testing::ReadFile(dir / "VELMORA.DAT");
    Sabotaged h([&] { c.act(dir / "TEMP"); });  // then the script's end: a break
    RunResult r = testing::Run(dir.path(), h);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.report.substr(0, std::string(c.report).size()), c.report);
    if (*c.report == '\0') {
      EXPECT_EQ(r.report, "");
    }
    EXPECT_TRUE(h.Released());
    EXPECT_TRUE(h.Screen().cursor_visible);
    EXPECT_EQ(DirEntries(dir.path()), c.left);
    if (fs::is_directory(dir / "TEMP")) {
      EXPECT_EQ(DirEntries(dir / "TEMP"), c.left_in_temp);
    }
    EXPECT_EQ(testing::ReadFile(dir / "VELMORA.DAT"), before);
  }
}

// Faults met on the way into an article and out of it: each ends through
// the exit handler with the report; what the user had stays.
struct Walk {
  const char* name;
  std::function<void(const fs::path& dir)> before;    // before the start
  std::function<void(const fs::path& dir)> at_title;  // once all is loaded
  std::function<void(Headless&)> keys;                // from the title on
  int status;
  const char* place;  // the report's "SSSS:OOOO"
  std::vector<std::string> left;
};

std::vector<Walk> Walks() {
  auto none = [](const fs::path&) {};
  // The title, the first division, its first article.
  auto into_article = [](Headless& h) { h.Key('x').Enter().Enter(); };
  return {
      {"a full disk under the article's work file",
       none,
       [](const fs::path&) {},
       into_article,
       101,
       "0005",
       {"VELMORA.DAT"}},
      // A full disk while saving no longer ends the program: the save is
      // refused (tests/viewer/save_article_test.cpp).
      // Far enough into the file that the records are read again.
      {"the data file cut short under the running program",
       none,
       [](const fs::path& dir) { fs::resize_file(dir / "VELMORA.DAT", 132 * 256); },
       [](Headless& h) { h.Key('x').Enter().Down().Enter(); },
       100,
       "0002:0003",
       {"VELMORA.DAT"}},
  };
}

TEST(Faults, FaultsOnTheWayThroughAnArticle) {
  // The first article is long: the rest of the file lies beyond what the
  // program keeps of it in memory.
  MagazineSource issue = TestIssue();
  for (int i = 0; i < 400; ++i) issue.articles[0].body.push_back(Text("more"));
  for (const Walk& w : Walks()) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    WriteIssue(dir.path(), issue);
    w.before(dir.path());
    Sabotaged h([&] { w.at_title(dir.path()); });
    w.keys(h);
    // The article's work file (some 100 KB) does not fit on the disk.
    std::optional<FileSizeLimit> full;
    if (std::string(w.name) == "a full disk under the article's work file") full.emplace(50000);
    RunResult r = testing::Run(dir.path(), h);
    full.reset();
    EXPECT_EQ(r.status, w.status);
    const std::string place = std::string(" at ") + w.place;
    EXPECT_EQ(r.report.substr(0, 17), "Runtime error " + std::to_string(w.status));
    EXPECT_EQ(r.report.substr(17, place.size()), place);
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), kBannerText);
    EXPECT_EQ(h.Screen().palette, DefaultPalette());
    EXPECT_TRUE(h.Screen().cursor_visible);
    EXPECT_EQ(DirEntries(dir.path()), w.left);
  }
  EXPECT_TRUE(IsCharDevice("/dev/full"));
}

// A data file that is no regular file counts as missing.  A pipe once made
// start-up wait for a writer for ever, and an endless device made it read
// for ever looking for the language section.
TEST(Faults, DataFileThatIsNoFileIsMissing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
      {"an endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.make(dir / "VELMORA.DAT");
    Headless h;
    RunResult r = testing::Run(dir.path(), h);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 2)), "[erreur] velmora.dat non trouve");
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
  }
}

}  // namespace
}  // namespace velmora
