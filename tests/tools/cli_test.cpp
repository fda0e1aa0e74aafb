/*
 * Tests the command's help and its rejection of bad invocations. The help must name each verb and
 * the source format, and its table of the regions the reader draws over must quote the layout's
 * own area constants. Running with no arguments, or with an unknown verb, exits 2 and reports the
 * verb on the error stream.
 */
#include "cli.h"

#include <gtest/gtest.h>

#include "magazine/layout.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

TEST(Cli, HelpDocumentsTheVerbsAndTheSourceFormat) {
  std::string out, err;
  ASSERT_EQ(testing::RunCli({"--help"}, &out), 0);
  for (const char* part :
       {"build SOURCE_DIR -o FILE", "check [--json] FILE", "unpack FILE DIR", "--html DIR",
        "--text DIR", "magazine.txt", "division: ", "layout: records", "U+240D", "`1F"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part;
  }
  // The table of the parts that the reader draws over gives the reader's
  // own layout.
  const auto span = [](int a, int b) { return std::to_string(a) + "-" + std::to_string(b); };
  // Each row of the help table gives an area's left-right columns, then its top-bottom rows or its
  // single row. The last line gives the subject and date columns as offsets from the article
  // list's left edge.
  for (const std::string& part : {
           span(kDivisionMenuArea.left, kDivisionMenuArea.right) + "    " +
               span(kDivisionMenuArea.top, kDivisionMenuArea.bottom),
           span(kArticleListArea.left, kArticleListArea.right) + "     " +
               span(kArticleListArea.top, kArticleListArea.bottom),
           span(kHeaderSubjectArea.left, kHeaderSubjectArea.right) + "    " +
               std::to_string(kHeaderSubjectArea.top),
           span(kHeaderAuthorArea.left, kHeaderAuthorArea.right) + "    " +
               std::to_string(kHeaderAuthorArea.top),
           "subject from " + std::to_string(kArticleListArea.left + kColumnsBeforeSubject) +
               ", date from " + std::to_string(kArticleListArea.left + kColumnsBeforeDate),
       }) {
    EXPECT_NE(out.find(part), std::string::npos) << part;
  }
  // Running with no arguments at all exits with status 2.
  EXPECT_EQ(testing::RunCli({}, &out, &err), 2);
  EXPECT_EQ(testing::RunCli({"frobnicate"}, &out, &err), 2);
  EXPECT_NE(err.find("unknown verb \"frobnicate\""), std::string::npos);
}

}  // namespace
}  // namespace velmora::tool
