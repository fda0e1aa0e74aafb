#include "cli.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(testing::RunCli({}, &out, &err), 2);
  EXPECT_EQ(testing::RunCli({"frobnicate"}, &out, &err), 2);
  EXPECT_NE(err.find("unknown verb \"frobnicate\""), std::string::npos);
}

}  // namespace
}  // namespace velmora::tool
