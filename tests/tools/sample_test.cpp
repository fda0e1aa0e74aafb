// The sample issue that comes with the reader, through every verb of the
// tool.  Skipped where the sample's sources are not in the tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "build.h"
#include "check.h"
#include "export.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"
#include "unpack.h"

namespace velmora::tool {
namespace {

const std::filesystem::path kSample = std::filesystem::path(VELMORA_SOURCE_DIR) / "examples/sample";

TEST(Sample, BuildsChecksCleanAndUnpacksToItsOwnSources) {
  if (!std::filesystem::exists(kSample / "magazine.txt")) {
    GTEST_SKIP() << "no sample issue in " << kSample;
  }
  BuildResult b = BuildMagazine(DiskSourceFiles(kSample));
  std::string messages;
  for (const Diagnostic& d : b.diagnostics.items()) messages += Format(d) + "\n";
  ASSERT_TRUE(b.diagnostics.items().empty()) << messages;
  const std::string bytes = b.data.Bytes();

  const CheckReport r = CheckBytes(bytes);
  EXPECT_EQ(r.ExitStatus(), 0) << FormatText("sample", r);

  std::optional<UnpackResult> u = Unpack(SplitRecords(bytes));
  ASSERT_TRUE(u.has_value());
  EXPECT_FALSE(u->records_layout);
  BuildResult again = BuildMagazine(u->files);
  ASSERT_FALSE(again.diagnostics.HasErrors());
  EXPECT_EQ(testing::RecordTexts(again.data.Bytes()), testing::RecordTexts(bytes));
  // The screens come back as they were written.
  for (const char* screen : {"title", "header", "menu", "help"}) {
    const std::string rel = std::string("screens/") + screen + ".txt";
    EXPECT_EQ(u->files.files.at(rel), *DiskSourceFiles(kSample).Read(rel)) << rel;
  }

  const ReaderView view = ViewAsReader(SplitRecords(bytes));
  const Pages pages = ExportHtml(view);
  EXPECT_EQ(pages.size(), 1 + 4 + view.articles.size());
}

// The division menu shows four of its seven items, the quit item not among
// them at first: the main menu screen says beside the window that the list
// scrolls and that its last item leaves.
TEST(Sample, TheMainMenuSaysThatTheListScrollsAndEndsWithTheQuitItem) {
  if (!std::filesystem::exists(kSample / "magazine.txt")) {
    GTEST_SKIP() << "no sample issue in " << kSample;
  }
  BuildResult b = BuildMagazine(DiskSourceFiles(kSample));
  ASSERT_FALSE(b.diagnostics.HasErrors());
  velmora::testing::ScratchDir dir;
  velmora::testing::WriteIssue(dir.path(), b.data);
  Headless h;
  h.Keys("x").Snapshot("menu");
  velmora::testing::Run(dir.path(), h);
  const ScreenModel& m = h.SnapshotOf("menu");
  for (int row = 4; row <= 7; ++row) {
    EXPECT_EQ(RowText(m, row).find("quitter"), std::string::npos) << RowText(m, row);
  }
  // Arrows at the window's right edge, and a line under it.
  EXPECT_EQ(m.at(78, 4).ch, 30);  // ▲
  EXPECT_EQ(m.at(78, 7).ch, 31);  // ▼
  EXPECT_NE(RowText(m, 9).find("▲▼ défile · en bas : quitter"), std::string::npos) << RowText(m, 9);
}

}  // namespace
}  // namespace velmora::tool
