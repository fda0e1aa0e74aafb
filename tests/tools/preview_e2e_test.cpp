// The preview in a real terminal: drawn, drawn again when a source file
// changes, moved by the reader's keys, ended by Ctrl-C with the terminal
// given back.
#include <gtest/gtest.h>

#include <fstream>

#include "support/tmux_session.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

namespace tmux = ::velmora::testing::tmux;
using tmux::TmuxPresent;

const std::string kTool = std::string(VELMORA_BINARY_DIR) + "/velmora-mag";

TEST(PreviewE2eTest, RedrawnWhenAFileChangesAndEndedByCtrlC) {
  REQUIRE_TMUX();
  ::velmora::testing::ScratchDir dir;
  testing::WriteTree(dir / "issue", testing::SmallSources());
  // The session runs the reader's binary; the tool is run in its place,
  // which then stands as the shell's $0.
  const std::string run = "exec " + tmux::Quote(kTool) + " preview " +
                          tmux::Quote((dir / "issue").string()) + " --screen title";
  tmux::Session s(dir.path(), 80, 25, {}, {}, {}, "sh -c " + tmux::Quote(run));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitFor("Title")) << s.Screen();

  { std::ofstream(dir / "issue" / "screens" / "title.txt") << "`1EA new title, saved\n"; }
  ASSERT_TRUE(s.WaitFor("A new title, saved")) << s.Screen();

  // Over the header to the main menu, with its division menu drawn in.
  s.Keys("]");
  s.Keys("]");
  ASSERT_TRUE(s.WaitFor("menu row 2")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("News")) << s.Screen();
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitFor("First things")) << s.Screen();

  // A change to the article on view shows at once, where the reader is.
  {
    std::ofstream(dir / "issue" / "articles" / "01-first.txt")
        << "division: News\nauthor: Ann\nsubject: First things\ndate: 01/02/24\n\nEdited.\n";
  }
  ASSERT_TRUE(s.WaitFor("Edited.")) << s.Screen();

  s.Keys("C-c");
  EXPECT_EQ(s.Status(), 0);
  tmux::ExpectCooked(s.Stty());
}

}  // namespace
}  // namespace velmora::tool
