// Whole runs given a PATH (and a MEMBER) on the command line, on the
// headless back end: each kind of PATH, the ones that name no magazine,
// archives with several magazines or hostile members, --no-fades, saving
// into the current directory, and no private work directory left after any
// kind of end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/archives.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::DirEntries;
using testing::Member;
using testing::PrivateTmp;
using testing::ScratchDir;
using testing::SparsePiece;
using testing::SparseTar;
using testing::TestIssue;
using testing::Trimmed;
using testing::WriteArchive;

std::string IssueBytes() {
  return LayOut(TestIssue()).Bytes();
}

// A second issue, told apart by its title screen.
std::string OtherIssueBytes() {
  MagazineSource s = TestIssue();
  s.screen_lines[0] = Text("`0Eother title");
  return LayOut(s).Bytes();
}

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Everything a run in `cwd` reads from: made in `src` (its own directory,
// so that what the run leaves in the current directory can be seen).
struct PathCase {
  const char* name;
  std::function<void(const fs::path& src)> make;
  std::string path;    // relative to `src`
  const char* member;  // nullptr: none
  const char* title;   // row 1 of the title screen
};

TEST(Path, EachKindOfPathOpensItsMagazine) {
  const std::vector<PathCase> cases = {
      {"a file of another name", [](const fs::path& s) { Write(s / "issue-7.mag", IssueBytes()); },
       "issue-7.mag", nullptr, "title row 1"},
      {"a directory with a lower-case velmora.dat",
       [](const fs::path& s) { Write(s / "mag" / "velmora.dat", IssueBytes()); }, "mag", nullptr,
       "title row 1"},
      {"a ZIP with the magazine in a folder",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(s / "issue.zip", "zip",
                                  {{"readme.txt", "hello"},
                                   Member::Directory("issue/"),
                                   {"issue/VELMORA.DAT", IssueBytes()}}));
       },
       "issue.zip", nullptr, "title row 1"},
      {"a 7-Zip archive",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(s / "issue.7z", "7zip", {{"Velmora.Dat", IssueBytes()}}));
       },
       "issue.7z", nullptr, "title row 1"},
      {"a gzip-compressed tar named like something else",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(s / "issue.txt", "tar.gz", {{"a/b/velmora.dat", IssueBytes()}}));
       },
       "issue.txt", nullptr, "title row 1"},
      {"an archive with two magazines, MEMBER picks the second",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(
             s / "two.zip", "zip",
             {{"one/VELMORA.DAT", IssueBytes()}, {"two/VELMORA.DAT", OtherIssueBytes()}}));
       },
       "two.zip", "two/VELMORA.DAT", "other title"},
      // Only the member that stays inside and is a regular file counts.
      {"hostile members beside a good one",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(
             s / "mixed.tar", "tar",
             {{"../VELMORA.DAT", OtherIssueBytes()},
              {"/tmp/VELMORA.DAT", OtherIssueBytes()},
              {"x/../../VELMORA.DAT", OtherIssueBytes()},
              Member::Link("link/VELMORA.DAT", "/etc/passwd"),
              {"ok/VELMORA.DAT", IssueBytes()},
              Member::Link("hard/VELMORA.DAT", "ok/VELMORA.DAT", Member::Type::kHardlink)}));
       },
       "mixed.tar", nullptr, "title row 1"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir cwd, src;
    PrivateTmp tmp;
    c.make(src.path());
    const auto src_before = DirEntries(src.path());
    Headless h;
    h.Snapshot("title");
    for (const std::string& path :
         {(src / c.path).string(), "../" + src.path().filename().string() + "/" + c.path}) {
      RunResult r = testing::Run(cwd.path(), h, path,
                                 c.member ? std::optional<std::string>(c.member) : std::nullopt);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.report, "");
      EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), c.title);
      EXPECT_TRUE(DirEntries(cwd.path()).empty());
      EXPECT_EQ(DirEntries(src.path()), src_before);
      EXPECT_TRUE(tmp.WorkDirs().empty());
      EXPECT_FALSE(fs::exists(src.path().parent_path() / "VELMORA.DAT"));
      h = Headless();
      h.Snapshot("title");
    }
  }
}

TEST(Path, APathThatNamesNoMagazine) {
  const std::vector<PathCase> cases = {
      {"missing", [](const fs::path&) {}, "nothing-here", nullptr, "nothing-here"},
      {"a directory without one", [](const fs::path& s) { fs::create_directory(s / "empty"); },
       "empty", nullptr, "empty"},
      {"an archive without one",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(s / "a.zip", "zip", {{"VELMORA.TXT", IssueBytes()}}));
       },
       "a.zip", nullptr, "a.zip"},
      {"an archive whose only one is a link",
       [](const fs::path& s) {
         ASSERT_TRUE(
             WriteArchive(s / "l.tar", "tar", {Member::Link("VELMORA.DAT", "/etc/passwd")}));
       },
       "l.tar", nullptr, "l.tar"},
      {"an archive whose only one would leave the directory",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(s / "up.zip", "zip", {{"../../VELMORA.DAT", IssueBytes()}}));
       },
       "up.zip", nullptr, "up.zip"},
      {"a MEMBER the archive lacks",
       [](const fs::path& s) {
         ASSERT_TRUE(WriteArchive(s / "a.zip", "zip", {{"x/VELMORA.DAT", IssueBytes()}}));
       },
       "a.zip", "y/VELMORA.DAT", "a.zip y/VELMORA.DAT"},
      {"a MEMBER for a file that is no archive",
       [](const fs::path& s) { Write(s / "m.dat", IssueBytes()); }, "m.dat", "VELMORA.DAT",
       "m.dat VELMORA.DAT"},
      {"a pipe", [](const fs::path& s) { ::mkfifo((s / "pipe").c_str(), 0600); }, "pipe", nullptr,
       "pipe"},
      {"an empty PATH", [](const fs::path&) {}, "", nullptr, ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir src;
    PrivateTmp tmp;
    c.make(src.path());
    const auto before = DirEntries(src.path());
    Headless h;
    // Relative to the current directory, as typed.
    RunResult r = testing::Run(src.path(), h, c.path,
                               c.member ? std::optional<std::string>(c.member) : std::nullopt);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), testing::kBannerText);
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 2)), "[erreur] " + std::string(c.title) + " non trouve");
    EXPECT_EQ(h.ReleasedFirstRow(), 1);
    EXPECT_EQ(h.ReleasedLastRow(), 2);
    EXPECT_EQ(h.Frames(), 0);
    EXPECT_EQ(DirEntries(src.path()), before);
    EXPECT_TRUE(tmp.WorkDirs().empty());
  }
}

TEST(Path, ANameFromOutsideIsShownAsText) {
  ScratchDir dir;
  Headless h;
  // Colour codes, a control byte and a character of code page 437.
  RunResult r = testing::Run(dir.path(), h, "`4Fé|12\x07x\xC2\x9By\xFFz");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Trimmed(RowText(h.Screen(), 2)), "[erreur] `4Fé|12?x?y?z non trouve");
  EXPECT_EQ(h.Beeps(), 0);
}

TEST(Path, AnArchiveOfSeveralIsAShelfAndItsNameIsShownAsText) {
  ScratchDir src;
  PrivateTmp tmp;
  // Names from outside are masked where they are shown: controls, C1
  // controls in UTF-8 (U+009B is a CSI), malformed UTF-8.
  const std::string zip =
      "two\xC2\x9B"
      "1m\x1b.zip";
  ASSERT_TRUE(WriteArchive(src / zip, "zip",
                           {{"one/VELMORA.DAT", IssueBytes()},
                            {"two/velmora.dat", OtherIssueBytes()},
                            {"odd\x1b[2J/VELMORA.DAT", IssueBytes()}}));
  Headless h;
  h.Snapshot("shelf").Escape();
  RunResult r = testing::Run(src.path(), h, zip);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.listing, "");
  EXPECT_EQ(r.notice, "");
  const std::string title = Trimmed(RowText(h.SnapshotOf("shelf"), 2));
  EXPECT_EQ(title.substr(0, 15), "\u2551 two?1m?.zip") << title;
  EXPECT_NE(title.find("3 num\u00e9ros"), std::string::npos) << title;
  EXPECT_TRUE(tmp.WorkDirs().empty());
  EXPECT_EQ(DirEntries(src.path()), std::vector<std::string>{zip});
}

TEST(Path, NoFadesMakesEveryFadeAnInstantChange) {
  ScratchDir dir;
  testing::WriteIssue(dir.path(), TestIssue());
  Headless h;
  h.Snapshot("title").Key('x').Snapshot("menu").Down().Down().Down().Enter();  // the quit item
  RunResult r = testing::Run(dir.path(), h, std::nullopt, std::nullopt, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(h.Frames(), 0);
  EXPECT_EQ(h.SnapshotOf("title").palette, DefaultPalette());
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("menu"), 1)), "menu row 1");
  EXPECT_EQ(h.Screen().palette, DefaultPalette());
  EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), testing::kBannerText);
}

// A magazine out of an archive ends as the same file opened directly would,
// whole or cut anywhere: its articles found while it was written are the
// ones a reading of the file finds.
TEST(Path, AMemberEndsAsItsFileWould) {
  const std::string issue = IssueBytes();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"whole", issue},
      {"with half a record more", issue + std::string(100, 'x')},
      {"cut inside a record", issue.substr(0, issue.size() - 10)},
      {"one record", issue.substr(0, 256)},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ScratchDir src;
    PrivateTmp tmp;
    Write(src / "plain.dat", bytes);
    ASSERT_TRUE(WriteArchive(src / "issue.zip", "zip", {{"VELMORA.DAT", bytes}}));
    std::vector<RunResult> results;
    std::vector<std::string> lists;
    for (const char* path : {"plain.dat", "issue.zip"}) {
      Headless h;
      // The title, the menu, the first division's list of articles.
      h.Key('x').Enter().Snapshot("list");
      results.push_back(testing::Run(src.path(), h, (src / path).string()));
      lists.push_back(h.HasSnapshot("list") ? ScreenText(h.SnapshotOf("list")) : "");
    }
    EXPECT_EQ(results[0].status, results[1].status);
    EXPECT_EQ(results[0].report, results[1].report);
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(lists[0].empty(), results[0].status != 255) << lists[0];
    EXPECT_TRUE(tmp.WorkDirs().empty());
  }
}

// Saved articles go where the user started the reader, not beside the
// magazine and not into the work directory.
TEST(Path, F2SavesIntoTheCurrentDirectory) {
  for (const char* kind : {"directory", "archive"}) {
    SCOPED_TRACE(kind);
    ScratchDir cwd, src;
    PrivateTmp tmp;
    std::string path;
    if (std::string(kind) == "directory") {
      Write(src / "VELMORA.DAT", IssueBytes());
      path = src.path().string();
    } else {
      ASSERT_TRUE(WriteArchive(src / "i.zip", "zip", {{"VELMORA.DAT", IssueBytes()}}));
      path = (src / "i.zip").string();
    }
    const auto src_before = DirEntries(src.path());
    Headless h;
    h.Key('x').Enter().Enter().Extended(60).Keys("saved").Enter();
    RunResult r = testing::Run(cwd.path(), h, path);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(DirEntries(cwd.path()), std::vector<std::string>{"SAVED"});
    EXPECT_NE(testing::ReadFile(cwd / "SAVED").find("first news"), std::string::npos);
    EXPECT_EQ(DirEntries(src.path()), src_before);
    EXPECT_TRUE(tmp.WorkDirs().empty());
  }
}

// Every end the run can meet, with a magazine out of an archive: the private
// work directory goes with each.
TEST(Path, NoPrivateDirectoryIsLeftAfterAnyEnd) {
  struct End {
    const char* name;
    std::string bytes;
    std::function<void(Headless&)> script;
    int status;
  };
  const std::string malformed = IssueBytes().substr(0, 256 * 3);
  const std::vector<End> ends = {
      {"the quit item", IssueBytes(), [](Headless& h) { h.Key('x').Down().Down().Down().Enter(); },
       0},
      {"Ctrl-C in the viewer", IssueBytes(),
       [](Headless& h) { h.Key('x').Enter().Enter().Break(); }, 255},
      {"a signal to end", IssueBytes(), [](Headless& h) { h.Key('x').Terminate(); }, 255},
      {"a failure: a malformed magazine", malformed, [](Headless&) {}, 100},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.name);
    ScratchDir cwd;
    PrivateTmp tmp;
    ASSERT_TRUE(WriteArchive(cwd / "i.zip", "zip", {{"VELMORA.DAT", e.bytes}}));
    Headless h;
    e.script(h);
    RunResult r = testing::Run(cwd.path(), h, "i.zip");
    EXPECT_EQ(r.status, e.status);
    EXPECT_TRUE(tmp.WorkDirs().empty());
    EXPECT_EQ(DirEntries(cwd.path()), std::vector<std::string>{"i.zip"});
  }
  // A fault of the program itself.
  struct Faulty : Headless {
    uint8_t ReadKey() override { throw std::runtime_error("fault"); }
  };
  ScratchDir cwd;
  PrivateTmp tmp;
  Write(cwd / "m.dat", IssueBytes());
  Faulty h;
  h.Key('x');
  EXPECT_THROW(testing::Run(cwd.path(), h, "m.dat"), std::runtime_error);
  EXPECT_TRUE(tmp.WorkDirs().empty());
}

// Archives made by a hostile publisher or damaged on the way: the run ends
// at once with what is wrong in the program's words, status 2, and nothing
// left behind: neither the private directory nor a byte in TMPDIR.
TEST(Path, AHostileOrDamagedArchiveSaysWhatIsWrong) {
  const std::string issue = IssueBytes();
  const int64_t gb = int64_t{1} << 30;
  // The bytes of `format` holding the issue, then changed by `spoil`.
  const auto made = [&](const char* format, std::function<void(std::string&)> spoil) {
    return [=](const fs::path& s) {
      ASSERT_TRUE(WriteArchive(s / "a.tmp", format, {{"VELMORA.DAT", issue}}));
      std::string bytes = testing::ReadFile(s / "a.tmp");
      fs::remove(s / "a.tmp");
      spoil(bytes);
      Write(s / "a", bytes);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"the magazine, then a hole of 200 GB",
       [&](const fs::path& s) {
         Write(s / "a", SparseTar("VELMORA.DAT", 200 * gb + 10, {{0, issue}, {200 * gb, "x"}}));
       },
       "le magazine de l'archive est trop grand"},
      {"a size of 2^62 declared",
       [&](const fs::path& s) {
         Write(s / "a", SparseTar("VELMORA.DAT", int64_t{1} << 62, {{0, issue}}));
       },
       "le magazine de l'archive est trop grand"},
      // It declares the size of the issue, and holds a piece far past it.
      {"a piece past the size it declares",
       [&](const fs::path& s) {
         Write(s / "a", SparseTar("VELMORA.DAT", static_cast<int64_t>(issue.size()),
                                  {{0, issue}, {gb, "x"}}));
       },
       "le magazine de l'archive est trop grand"},
      {"a ZIP whose member fails its CRC",
       made("zip-stored",
            [&](std::string& b) {
              // A stored member: its text is there as it is; one byte of it changes.
              const size_t at = b.find("title row 1");
              ASSERT_NE(at, std::string::npos);
              b[at] = 'T';
            }),
       "l'archive est endommagee"},
      {"a tar.gz whose gzip trailer fails",
       made("tar.gz", [](std::string& b) { b[b.size() - 6] ^= 0x55; }), "l'archive est endommagee"},
      {"a tar.gz cut short", made("tar.gz", [](std::string& b) { b.resize(b.size() / 2); }),
       "l'archive est tronquee"},
      {"a tar cut inside the member",
       made("tar", [&](std::string& b) { b.resize(1536 + issue.size() / 2); }),
       "l'archive est tronquee"},
      {"an encrypted ZIP", made("zip-encrypted", [](std::string&) {}), "l'archive est chiffree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir src;
    PrivateTmp tmp;
    c.make(src.path());
    Headless h;
    h.Snapshot("title");
    RunResult r = testing::Run(src.path(), h, "a");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.report, "");
    EXPECT_FALSE(h.HasSnapshot("title") &&
                 Trimmed(RowText(h.SnapshotOf("title"), 1)) == "title row 1");
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), testing::kBannerText);
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 2)), "[erreur] a : " + std::string(c.says));
    EXPECT_EQ(h.ReleasedLastRow(), 2);
    EXPECT_TRUE(DirEntries(tmp.path()).empty());
    EXPECT_EQ(DirEntries(src.path()), std::vector<std::string>{"a"});
  }
}

// A hole inside the size the format allows is still shown as zeros, and the
// magazine before it reads as it would from a plain file of those bytes.
TEST(Path, ASparseMemberWithinBoundsIsRead) {
  const std::string issue = IssueBytes();
  ScratchDir src;
  PrivateTmp tmp;
  Write(src / "a",
        SparseTar("VELMORA.DAT", static_cast<int64_t>(issue.size()) + (1 << 20), {{0, issue}}));
  Headless h;
  h.Snapshot("title");
  RunResult r = testing::Run(src.path(), h, "a");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
  EXPECT_TRUE(tmp.WorkDirs().empty());
}

// Members of one name are listed once each, the later ones with "#2"...,
// and any of them can be picked by what the list says.
TEST(Path, MembersOfOneNameCanEachBePicked) {
  ScratchDir src;
  PrivateTmp tmp;
  ASSERT_TRUE(WriteArchive(src / "dup.tar", "tar",
                           {{"x/VELMORA.DAT", IssueBytes()},
                            {"x/VELMORA.DAT", OtherIssueBytes()},
                            {"y/VELMORA.DAT", IssueBytes()}}));
  // Without a MEMBER, the shelf of the three: the second opens from it.
  Headless list;
  list.Down().Enter().Snapshot("second").Escape();
  RunResult r = testing::Run(src.path(), list, "dup.tar");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.listing, "");
  EXPECT_EQ(Trimmed(RowText(list.SnapshotOf("second"), 1)), "other title");
  for (const auto& [member, title] : std::vector<std::pair<std::string, std::string>>{
           {"x/VELMORA.DAT", "title row 1"}, {"x/VELMORA.DAT#2", "other title"}}) {
    SCOPED_TRACE(member);
    Headless h;
    h.Snapshot("title");
    RunResult one = testing::Run(src.path(), h, "dup.tar", member);
    EXPECT_EQ(one.status, 255);
    EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), title);
  }
  EXPECT_TRUE(tmp.WorkDirs().empty());
}

// A display that puts something else in the magazine's place once it has
// been found, as a hostile user sharing the directory could: at the moment
// the terminal is taken, between the look-up and the reading.
struct SwapsOnAcquire : Headless {
  std::function<void()> swap;
  void Acquire() override {
    if (swap) swap();
  }
};

// What was found and checked is what is read: a FIFO or another file put in
// its place afterwards is never opened.
TEST(Path, AFileSwappedAfterTheLookUpIsNotRead) {
  struct Swap {
    const char* name;
    bool archive;
    bool fifo;  // else another magazine
  };
  for (const Swap& c : {Swap{"a FIFO for the file", false, true},
                        Swap{"another magazine for the file", false, false},
                        Swap{"a FIFO for the archive", true, true},
                        Swap{"another archive for the archive", true, false}}) {
    SCOPED_TRACE(c.name);
    ScratchDir src;
    PrivateTmp tmp;
    if (c.archive) {
      ASSERT_TRUE(WriteArchive(src / "m", "zip", {{"VELMORA.DAT", IssueBytes()}}));
      ASSERT_TRUE(WriteArchive(src / "other", "zip", {{"VELMORA.DAT", OtherIssueBytes()}}));
    } else {
      Write(src / "m", IssueBytes());
      Write(src / "other", OtherIssueBytes());
    }
    if (c.fifo) {
      fs::remove(src / "other");
      ASSERT_EQ(::mkfifo((src / "other").c_str(), 0600), 0);
    }
    SwapsOnAcquire h;
    h.swap = [&] { fs::rename(src / "other", src / "m"); };
    h.Snapshot("title");
    RunResult r = testing::Run(src.path(), h, "m");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
    EXPECT_TRUE(tmp.WorkDirs().empty());
  }
}

// A TMPDIR that names nothing, or no directory, is passed over for /tmp.
TEST(Path, AnUnusableTmpdirFallsBackToTmp) {
  ScratchDir src;
  ASSERT_TRUE(WriteArchive(src / "i.zip", "zip", {{"VELMORA.DAT", IssueBytes()}}));
  Write(src / "file", "x");
  for (const fs::path& tmpdir : {src / "missing", src / "file"}) {
    SCOPED_TRACE(tmpdir);
    PrivateTmp tmp;
    os::SetEnvironment(os::kTempDirVariable, tmpdir.c_str());
    Headless h;
    h.Snapshot("title");
    RunResult r = testing::Run(src.path(), h, "i.zip");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
  }
}

}  // namespace
}  // namespace velmora
