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

}  // namespace
}  // namespace velmora::tool
