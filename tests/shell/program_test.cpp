// Whole runs of the program on the headless back end.
#include "shell/program.h"

#include <gtest/gtest.h>

#include "magazine/markers.h"
#include "screen/codes.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using testing::DirEntries;

using testing::ScratchDir;
using testing::TestIssue;
using testing::WriteIssue;

using testing::kBannerText;
using testing::Trimmed;

// The state every ending leaves: the banner on row 1 with the colour codes of its first three
// cells checked, every other row blank, the default palette back and the cursor shown again.
void ExpectBannerAlone(const ScreenModel& m) {
  EXPECT_EQ(Trimmed(RowText(m, 1)), kBannerText);
  EXPECT_EQ(RowColors(m, 1).substr(0, 6), "080F0F");
  for (int r = 2; r <= kScreenRows; ++r) EXPECT_EQ(Trimmed(RowText(m, r)), "") << "row " << r;
  EXPECT_EQ(m.palette, DefaultPalette());
  EXPECT_TRUE(m.cursor_visible);
}

// Without VELMORA.DAT the run ends with status 0 and nothing on the report stream, after writing
// only the banner and the error line.
TEST(Program, MissingDataFileWritesTwoLinesAndTouchesNothing) {
  ScratchDir dir;
  Headless h;
  RunResult r = testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, "");
  const ScreenModel& m = h.Screen();
  EXPECT_EQ(Trimmed(RowText(m, 1)), kBannerText);
  EXPECT_EQ(Trimmed(RowText(m, 2)), "[erreur] velmora.dat non trouve");
  // Eight cells of row 2: the first and last share one colour code and the six between share
  // another, so part of the line is set apart from the rest.
  EXPECT_EQ(RowColors(m, 2).substr(0, 16), "080C0C0C0C0C0C08");
  // Rows 1 to 2 are the rows the headless back end saw given back when the run ended, exactly the
  // two lines written.
  EXPECT_EQ(h.ReleasedFirstRow(), 1);
  EXPECT_EQ(h.ReleasedLastRow(), 2);
  EXPECT_EQ(h.Frames(), 0);  // no fade
  EXPECT_TRUE(m.cursor_visible);
  // The scratch directory stays empty: no data file was written and no TEMP was made.
  EXPECT_TRUE(DirEntries(dir.path()).empty());  // no TEMP
}

TEST(Program, StartsWithTitleThenMainMenuAndEndsWithTheBanner) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  // 'x' leaves the title screen for the menu, and Break ends the run from the menu, which gives
  // status 255.
  h.Snapshot("title").Key('x').Snapshot("menu").Break();
  RunResult r = testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.report, "");

  const ScreenModel& title = h.SnapshotOf("title");
  EXPECT_EQ(Trimmed(RowText(title, 1)), "title row 1");
  EXPECT_EQ(Trimmed(RowText(title, 25)), "title row 25");
  EXPECT_EQ(RowColors(title, 1).substr(0, 4), "0E0E");
  EXPECT_EQ(title.palette, DefaultPalette());
  EXPECT_FALSE(title.cursor_visible);

  const ScreenModel& menu = h.SnapshotOf("menu");
  EXPECT_EQ(Trimmed(RowText(menu, 1)), "menu row 1");
  EXPECT_EQ(Trimmed(RowText(menu, 25)), "menu row 25");

  ExpectBannerAlone(h.Screen());
  EXPECT_EQ(h.ReleasedFirstRow(), 1);
  // Only row 1 is given back after a full run, against rows 1 to 2 when the data file is missing.
  EXPECT_EQ(h.ReleasedLastRow(), 1);
  // TEMP, made beside the magazine during the run, is gone afterwards.
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
}

TEST(Program, KeyTypedWhileLoadingLeavesTheTitleAtOnce) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  // The zero byte arrives while loading and ends the title screen without a wait, so the menu is
  // already showing when the snapshot is taken.
  h.Key(0).Key(72).Snapshot("menu").Break();  // an arrow: its second byte stays for the menu
  EXPECT_EQ(testing::Run(dir.path(), h).status, 255);
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("menu"), 1)), "menu row 1");
}

TEST(Program, SignalToEndSkipsTheFades) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless h;
  // Terminate ends the run from the menu like a signal, giving status 255 with no closing fade.
  h.Key('x').Snapshot("menu").Terminate();
  RunResult r = testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 255);
  // Each fade counts 64 frames: 4 * 64 = 256 covers only the title and menu fades in and out.
  EXPECT_EQ(h.Frames(), 4 * 64);  // title in/out, menu in/out: none at the end
  ExpectBannerAlone(h.Screen());
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
}

TEST(Program, DataFileFoundWhateverTheCaseOfItsName) {
  ScratchDir dir;
  // Written under a lower-case name, bypassing WriteIssue, which always writes VELMORA.DAT.
  ASSERT_TRUE(LayOut(TestIssue()).WriteTo(dir / "velmora.dat"));
  Headless h;
  h.Snapshot("title");
  EXPECT_EQ(testing::Run(dir.path(), h).status, 255);
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
}

TEST(Program, ReadOnlyMagazineOpens) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  // Read-only for everyone; ScratchDir's destructor adds write permission back so that the
  // directory can still be removed.
  std::filesystem::permissions(dir / "VELMORA.DAT", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  Headless h;
  h.Snapshot("title");
  EXPECT_EQ(testing::Run(dir.path(), h).status, 255);
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
}

TEST(Program, ExistingTempIsUsedAndForeignFilesInItStay) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  std::filesystem::create_directory(dir / "TEMP");
  // A file the program never made, placed inside an existing TEMP.
  MagazineWriter().Record("mine").WriteTo(dir / "TEMP" / "NOTES.TXT");
  Headless h;
  EXPECT_EQ(testing::Run(dir.path(), h).status, 255);
  // TEMP is still there afterwards with only the foreign file in it, so the run removed what it
  // added and nothing else.
  EXPECT_EQ(DirEntries(dir / "TEMP"), std::vector<std::string>{"NOTES.TXT"});
}

// TEMP cannot be made beside the magazine: the run works in a private
// directory instead, and the file in the way stays as it was.
TEST(Program, TempThatIsAFileGivesAPrivateWorkDirectory) {
  ScratchDir dir;
  // Made after dir, so that dir lands in the real temporary directory and not in the one whose
  // entries WorkDirs counts.
  testing::PrivateTmp tmp;
  WriteIssue(dir.path(), TestIssue());
  MagazineWriter().Record("x").WriteTo(dir / "TEMP");
  const std::string before = testing::ReadFile(dir / "TEMP");
  Headless h;
  h.Snapshot("title");
  RunResult r = testing::Run(dir.path(), h);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("title"), 1)), "title row 1");
  EXPECT_EQ(testing::ReadFile(dir / "TEMP"), before);
  // The private work directory made under $TMPDIR for this run is removed when the run ends.
  EXPECT_TRUE(tmp.WorkDirs().empty());
}

// Links planted where the work files go, as an issue shipped in an archive
// could plant them: the files they point to stay byte for byte as they were,
// the links stay, and the run reads its article from a private directory.
TEST(Program, PlantedLinksNeverLeadTheWorkFilesAnywhere) {
  // Three places for a planted link, each tried in a fresh directory: TEMP itself, or a work file
  // inside a real TEMP.
  const char* plants[] = {"TEMP", "TEMP/LANGUAGE.DAT", "TEMP/VIEWFILE.DAT"};
  for (const char* plant : plants) {
    SCOPED_TRACE(plant);
    ScratchDir dir, outside;
    testing::PrivateTmp tmp;
    WriteIssue(dir.path(), TestIssue());
    const std::filesystem::path victim = outside / "victim.sh";
    MagazineWriter().Record("#!/bin/sh").WriteTo(victim);
    const std::string before = testing::ReadFile(victim);
    std::error_code no_links;
    if (std::string(plant) == "TEMP") {
      // TEMP as a link to a directory outside the issue; a failure is kept in no_links, and the
      // test is skipped below.
      std::filesystem::create_directory_symlink(outside.path(), dir / "TEMP", no_links);
    } else {
      std::filesystem::create_directory(dir / "TEMP");
      std::filesystem::create_symlink(victim, dir / plant, no_links);
    }
    // GTEST_SKIP ends the whole test, so the other plants are not tried either.
    if (no_links) GTEST_SKIP() << "no symbolic links here";
    Headless h;
    // 'x' leaves the title, the first Enter opens the first division's list and the second opens
    // its first article, whose body starts on row 7.
    h.Key('x').Enter().Enter().Snapshot("article");  // into the first article
    RunResult r = testing::Run(dir.path(), h);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("article"), 7)), "line 1");
    EXPECT_EQ(testing::ReadFile(victim), before);
    EXPECT_EQ(DirEntries(outside.path()), std::vector<std::string>{"victim.sh"});
    // The planted link itself is neither removed nor replaced.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / plant));
    EXPECT_TRUE(tmp.WorkDirs().empty());
  }
}

// Malformed data files: each ends with error 100 after the exit handler.
struct Malformed {
  const char* name;
  MagazineWriter file;
};

std::vector<Malformed> MalformedFiles() {
  MagazineSource s = TestIssue();
  std::vector<Text> screens = s.screen_lines;
  // Builds a file head section by section, each flag adding or leaving out one part; for example
  // "language section not closed" passes language true and lang_end false, so "quitter" follows
  // the marker with no end record after it.
  auto head = [&](bool ansis, bool divisions, bool div_end, bool language, bool lang_end,
                  bool lang_lines) {
    MagazineWriter w;
    w.Record("T1");
    if (ansis) {
      w.Marker("ansis");
      for (const Text& t : screens) w.Record(t);
    }
    if (divisions) {
      w.Marker("divisions").Record("news");
      if (div_end) w.End();
    }
    if (language) {
      w.Marker("language");
      if (lang_lines) w.Record("quitter");
      if (lang_end) w.End();
    }
    return w;
  };
  std::vector<Malformed> cases;
  // Two raw bytes, less than one record.
  cases.push_back({"shorter than one record", MagazineWriter().RawBytes("T1")});
  cases.push_back({"one record only", MagazineWriter().Record("T1")});
  {
    // A complete valid layout with four stray bytes added, so its size is no longer a whole number
    // of 256-byte records.
    MagazineWriter w = LayOut(s);
    w.RawBytes("tail");
    cases.push_back({"size not a multiple of 256", w});
  }
  // Every section present and closed except language, which is left out.
  cases.push_back({"no language section", head(true, true, true, false, false, false)});
  cases.push_back({"language section not closed", head(true, true, true, true, false, true)});
  cases.push_back({"language section without lines", head(true, true, true, true, true, false)});
  cases.push_back({"no divisions section", head(true, false, false, true, true, true)});
  {
    // The divisions section is last and never closed.
    MagazineWriter w;
    w.Record("T1").Marker("ansis");
    for (const Text& t : screens) w.Record(t);
    // The divisions section opens after language and is the last thing in the file, with no end
    // record.
    w.Section("language", {"quitter"}).Marker("divisions").Record("news");
    cases.push_back({"divisions section not closed", w});
  }
  cases.push_back({"no screens section", head(false, true, true, true, true, true)});
  {
    MagazineWriter w;
    w.Record("T1").Section("divisions", {"news"}).Section("language", {"quitter"});
    w.Marker("ansis");
    // Only the first 10 of the 81 screen lines, and the screens section comes last, so the file
    // ends in the middle of it.
    for (int i = 0; i < 10; ++i) w.Record(screens[i]);
    cases.push_back({"screens end with the file", w});
  }
  return cases;
}

TEST(Program, MalformedFilesEndWithError100AfterTheHandler) {
  for (Malformed& c : MalformedFiles()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteIssue(dir.path(), c.file);
    Headless h;
    // 'x' is scripted in case the title screen shows; each of these files ends the run with the
    // error while it loads.
    h.Key('x');
    RunResult r = testing::Run(dir.path(), h);
    EXPECT_EQ(r.status, 100);
    // Only the 21-character prefix is compared, since the place after it differs from case to
    // case.
    EXPECT_EQ(r.report.substr(0, 21), "Runtime error 100 at ");
    ExpectBannerAlone(h.Screen());
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
  }
}

TEST(Program, AFaultOfTheProgramStillClearsTheWorkDirectory) {
  struct Faulty : Headless {
    // The first key the program reads throws, so the run ends through an exception rather than
    // through an exit path.
    uint8_t ReadKey() override { throw std::runtime_error("fault"); }
  };
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Faulty h;
  h.Key('x');
  // Run lets the exception through; the checks below show that TEMP was removed and the screen
  // given back even so.
  EXPECT_THROW(testing::Run(dir.path(), h), std::runtime_error);
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
  EXPECT_TRUE(h.Released());
}

TEST(Program, FailureReportNamesTheOperation) {
  // The error number is written as three decimal digits and the place as two four-digit
  // hexadecimal halves: error 5 at place 5, 12 gives "005" and "0005:000C".
  EXPECT_EQ(FailureReport(FileFailure{100, Place{2, 3}}), "Runtime error 100 at 0002:0003.\n");
  EXPECT_EQ(FailureReport(FileFailure{5, Place{5, 12}}), "Runtime error 005 at 0005:000C.\n");
}

}  // namespace
}  // namespace velmora
