// The reader's place kept between runs: the text of the list, and whole
// runs of the program with a state directory of their own.
#include "shell/places.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "screen/codes.h"
#include "shelf/shelf_index.h"
#include "shelf/shelf_index.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::TestIssue;
using testing::Trimmed;
using testing::WriteIssue;
namespace fs = std::filesystem;

TEST(Places, TextRoundTripsAndKeepsTheLatestThousand) {
  std::vector<KeptPlace> places;
  for (uint64_t i = 1; i <= kMaxKeptIssues + 5; ++i) PutFirst(places, KeptPlace{i, 2, 3, 4, 5});
  PutFirst(places, KeptPlace{kMaxKeptIssues, 1, 1, 9, 9});  // read again: first, once
  ASSERT_EQ(places.size(), kMaxKeptIssues);
  EXPECT_EQ(places[0], (KeptPlace{kMaxKeptIssues, 1, 1, 9, 9}));
  EXPECT_EQ(places[1].issue, kMaxKeptIssues + 5);
  EXPECT_EQ(places.back().issue, 6u);  // 1 to 5 dropped, the least recently read
  std::vector<KeptPlace> back;
  EXPECT_EQ(ParsePlaces(FormatPlaces(places), back), PlacesText::kRead);
  EXPECT_EQ(back, places);
}

TEST(Places, DamagedAndNewerTexts) {
  struct Case {
    const char* text;
    PlacesText read;
    size_t places;
  } cases[] = {
      {"velmora places 1\n00000000000000ab 1 2 3 4\n", PlacesText::kRead, 1},
      {"velmora places 1\n00000000000000ab 1 2 3 4", PlacesText::kRead, 0},  // cut short
      {"velmora places 2\nanything at all\n", PlacesText::kNewer, 0},
      {"velmora places 1\nzz 1 2 3 4\n", PlacesText::kDamaged, 0},
      {"velmora places 1\n00ab 1 2 3 4 5\n", PlacesText::kDamaged, 0},
      {"velmora places 1\n00ab 0 2 3 4\n", PlacesText::kDamaged, 0},
      {"velmora places 1\n00ab 1 2 -3 4\n", PlacesText::kDamaged, 0},
      {"\x01\x02 binary", PlacesText::kDamaged, 0},
      {"", PlacesText::kDamaged, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<KeptPlace> out;
    EXPECT_EQ(ParsePlaces(c.text, out), c.read);
    EXPECT_EQ(out.size(), c.places);
  }
}

TEST(Places, StateAndCacheDirectoriesFromTheEnvironment) {
  // `xdg` stands for XDG_STATE_HOME and XDG_CACHE_HOME both.
  struct Case {
    const char *xdg, *home, *state, *cache;
  } cases[] = {
      {"/s", "/h", "/s/velmora", "/s/velmora"},
      {nullptr, "/h", "/h/.local/state/velmora", "/h/.cache/velmora"},
      {"", "/h", "/h/.local/state/velmora", "/h/.cache/velmora"},
      {"relative", "/h", "/h/.local/state/velmora", "/h/.cache/velmora"},
      {nullptr, "relative", "", ""},
      {nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    static const Case* now;
    now = &c;
    const auto env = [](const char* name) -> const char* {
      const std::string_view n(name);
      if (n == "XDG_STATE_HOME" || n == "XDG_CACHE_HOME") return now->xdg;
      if (n == "HOME") return now->home;
      return nullptr;
    };
    const auto state = StateDir(env);
    const auto cache = CacheDir(env);
    EXPECT_EQ(state ? state->string() : "", c.state) << (c.xdg ? c.xdg : "-");
    EXPECT_EQ(cache ? cache->string() : "", c.cache) << (c.xdg ? c.xdg : "-");
  }
}

// Whole runs with the state kept in a scratch directory.
class KeptPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MagazineSource source = TestIssue();
    source.divisions[1] = "features";  // as its article has it: the list is not empty
    WriteIssue(mag.path(), source);
  }
  RunResult Run(Headless& h, bool resume = false) {
    RunOptions o;
    o.base_dir = mag.path();
    o.places = &store;
    o.resume = resume;
    return RunProgram(h.platform(), o);
  }
  // Reads article 2 ("features", the second division) down to line 4, then
  // Ctrl-C.
  void ReadSomewhere() {
    Headless h;
    h.Key('x').Down().Enter().Enter().Down().Down().Down().Idle(1).Break();
    EXPECT_EQ(Run(h).status, 255);
  }
  static bool ShowsLine4OfArticle2(const ScreenModel& m) {
    return Trimmed(RowText(m, 4)).substr(48) == "a feature" &&
           Trimmed(RowText(m, kPageArea.top + 3)) == "line 4" &&
           m.at(1, kPageArea.top + 3).fg() == 15;
  }
  fs::path File() const { return state.path() / "velmora" / PlaceFile::kFileName; }

  ScratchDir mag, state;
  PlaceFile store{state.path() / "velmora"};
};

TEST_F(KeptPlaceTest, ApostropheAndResumeComeBackWhereTheLastRunLeft) {
  // Nothing kept yet: the key does nothing, --resume shows the main menu.
  {
    Headless h;
    h.Key('x').Key('\'').Snapshot("menu").Break();
    Run(h);
    EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("menu"), 1)), "menu row 1");
  }
  ReadSomewhere();
  EXPECT_EQ(ReadFile(File()).substr(0, 17), "velmora places 1\n");
  {
    Headless h;
    h.Key('x').Snapshot("menu").Key('\'').Snapshot("view").Escape().Snapshot("back").Break();
    Run(h);
    // The division menu stands where it was left: on "features".
    EXPECT_EQ(h.SnapshotOf("menu").at(kDivisionMenuArea.left, kDivisionMenuArea.top + 1).bg(), 1);
    EXPECT_TRUE(ShowsLine4OfArticle2(h.SnapshotOf("view")));
    EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("back"), 1)), "menu row 1");
  }
  {
    Headless h;
    h.Key('x').Snapshot("view").Break();
    Run(h, true);
    EXPECT_TRUE(ShowsLine4OfArticle2(h.SnapshotOf("view")));
  }
}

// A place asked for at the start (a link to a line): the title screen is
// skipped, the article opens at that line, and the place is told as the
// reader moves (after each key) and as articles are opened and left.
TEST_F(KeptPlaceTest, OpenAtAPlaceSkipsTheTitleAndTellsWhereTheReaderIs) {
  struct Told {
    int32_t article, line;
    bool kept;
    bool operator==(const Told&) const = default;
  };
  std::vector<Told> told;
  Headless h;
  h.Snapshot("view").Down().Key(']').Escape().Snapshot("back").Break();
  RunOptions o;
  o.base_dir = mag.path();
  o.places = &store;
  o.open_at = KeptPlace{0, 1, 1, 2, 4};
  o.follow = [&told](int32_t article, int32_t line, bool kept) {
    told.push_back({article, line, kept});
  };
  RunProgram(h.platform(), o);
  EXPECT_TRUE(ShowsLine4OfArticle2(h.SnapshotOf("view")));
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("back"), 1)), "menu row 1");
  ASSERT_GE(told.size(), 4u);
  EXPECT_EQ(told[0], (Told{2, 4, true}));
  EXPECT_EQ(told[1], (Told{2, 5, false}));
  EXPECT_EQ(told[2], (Told{3, 1, true}));
  EXPECT_EQ(told.back().kept, true);

  // An article that the issue lacks: the title screen as usual.
  Headless t;
  t.Snapshot("title").Break();
  o.open_at = KeptPlace{0, 1, 1, 99, 1};
  o.follow = nullptr;
  RunProgram(t.platform(), o);
  EXPECT_EQ(Trimmed(RowText(t.SnapshotOf("title"), 1)), "title row 1");
}

TEST_F(KeptPlaceTest, UnwritableDamagedNewerAndLinkedStateChangeNothing) {
  ScratchDir outside;
  const fs::path dir = state.path() / "velmora";
  const std::string place_of_this_issue = [&] {
    ReadSomewhere();
    return ReadFile(File());
  }();
  struct Case {
    const char* name;
    std::function<void()> plant;
    bool file_stays;  // the state file is as planted after the run
  } cases[] = {
      {"damaged", [&] { std::ofstream(File()) << "\x01garbage"; }, false},
      {"newer", [&] { std::ofstream(File()) << "velmora places 9\n"; }, true},
      {"link",
       [&] {
         std::ofstream(outside / "elsewhere") << place_of_this_issue;
         fs::create_symlink(outside / "elsewhere", File());
       },
       false},
      {"directory is a link",
       [&] {
         fs::create_directory(outside / "dir");
         std::ofstream(outside / "dir" / "places") << place_of_this_issue;
         fs::remove_all(dir);
         fs::create_directory_symlink(outside / "dir", dir);
       },
       true},
      {"state home is a file",
       [&] {
         fs::remove_all(state.path());
         std::ofstream(state.path().string()) << "x";
       },
       true},
      {"read-only directory",
       [&] { fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec); }, getuid() != 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(File());
    c.plant();
    const std::string planted = fs::is_regular_file(File()) ? ReadFile(File()) : "";
    Headless h;
    h.Key('x').Key('\'').Snapshot("menu").Down().Enter().Enter().Escape().Break();
    const RunResult r = Run(h);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.report, "");
    // Whatever was planted, nothing here leads to this issue's place.
    const bool linked =
        std::string(c.name) == "link" || std::string(c.name) == "directory is a link";
    if (std::string(c.name) != "read-only directory") {
      EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("menu"), 1)), "menu row 1");
    }
    if (linked) {
      EXPECT_EQ(ReadFile(outside / (c.name == std::string("link") ? "elsewhere" : "dir/places")),
                place_of_this_issue);
    }
    if (c.file_stays && fs::is_regular_file(File())) {
      EXPECT_EQ(ReadFile(File()), planted);
    }
    if (!c.file_stays && !linked) {
      EXPECT_EQ(ReadFile(File()).substr(0, 17), "velmora places 1\n");  // replaced
    }
    // Put things back for the next case.
    std::error_code ec;
    if (fs::is_symlink(dir)) fs::remove(dir);
    if (fs::is_regular_file(state.path())) fs::remove(state.path());
    fs::create_directories(dir, ec);
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write, ec);
  }
}

}  // namespace
}  // namespace velmora
