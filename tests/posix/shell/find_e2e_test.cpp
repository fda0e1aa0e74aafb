// Finding a word and coming back, in a real terminal: the keys' bytes as
// the terminal sends them (an accented word typed in UTF-8), the place
// written at the end, --resume in the next run, --no-history.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixture.h"
#include "support/tmux_session.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using namespace testing::tmux;

TEST(FindEndToEnd, AWordTypedInUtf8IsFoundAndThePlaceComesBackWithResume) {
  REQUIRE_TMUX();
  ScratchDir dir, state, other;
  MagazineSource source = testing::TestIssue();
  std::vector<Text> body;
  for (int i = 1; i <= 30; ++i) body.push_back(Text("line " + std::to_string(i)));
  body[24] = Text("un `0C\x82`07cran bleu");
  source.articles[0].body = body;
  testing::WriteIssue(dir.path(), source);
  const std::string env = "env XDG_STATE_HOME=" + Quote(state.path().string());
  {
    Session s(dir.path(), 100, 30, {}, {}, "--no-fades", env);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
    s.Keys("-l x");
    ASSERT_TRUE(s.WaitFor("menu row 1")) << s.Screen();
    s.Keys("Enter");
    s.Keys("Enter");
    ASSERT_TRUE(s.WaitFor("line 18")) << s.Screen();
    s.Keys("-l /");
    ASSERT_TRUE(s.WaitFor("[rechercher]")) << s.Screen();
    s.Keys("-l " + Quote("ÉCRAN"));
    s.Keys("Enter");
    ASSERT_TRUE(s.WaitFor("un écran bleu")) << s.Screen();
    s.Keys("-l n");
    ASSERT_TRUE(s.WaitFor("recherche reprise au début")) << s.Screen();
    s.Keys("C-c");
    EXPECT_EQ(s.Status(), 255);
    ExpectCooked(s.Stty());
  }
  EXPECT_TRUE(fs::is_regular_file(state / "velmora" / "places"));
  {
    // The next run, asked to resume: the title's key opens the article at
    // the line found, without the word marked.
    Session s(dir.path(), 100, 30, {}, {}, "--no-fades --resume", env);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
    s.Keys("-l x");
    ASSERT_TRUE(s.WaitFor("un écran bleu")) << s.Screen();
    EXPECT_EQ(s.Screen().find("line 1\n"), std::string::npos);
    s.Keys("C-c");
    EXPECT_EQ(s.Status(), 255);
  }
  {
    // --no-history: nothing read, nothing made.
    Session s(dir.path(), 100, 30, {}, {}, "--no-fades --no-history --resume",
              "env XDG_STATE_HOME=" + Quote(other.path().string()));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.WaitFor("title row 1")) << s.Screen();
    s.Keys("-l x");
    ASSERT_TRUE(s.WaitFor("menu row 1")) << s.Screen();
    s.Keys("C-c");
    EXPECT_EQ(s.Status(), 255);
    EXPECT_TRUE(testing::DirEntries(other.path()).empty());
  }
}

}  // namespace
}  // namespace velmora
