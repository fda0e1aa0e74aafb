// A scratch directory with an issue in it and a context that has loaded it,
// for tests that drive the viewer directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fixture.h"

namespace velmora::testing {

class ViewerTest : public ::testing::Test {
 protected:
  void Load(const MagazineSource& source = TestIssue()) {
    // The previous run lets the issue go first: Windows replaces no file
    // that is open.
    loaded.reset();
    WriteIssue(dir.path(), source);
    loaded = std::make_unique<Loaded>(dir.path());
  }
  Headless& h() { return loaded->h; }
  Reading& ctx() { return loaded->ctx; }
  const ScreenModel& screen() { return loaded->ctx.con.model(); }

  ScratchDir dir;
  std::unique_ptr<Loaded> loaded;
};

// A row's glyphs without the blanks at its end.
inline std::string Trimmed(const ScreenModel& m, int row) {
  std::string s = RowText(m, row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Body lines "line 1" .. "line n".
inline std::vector<Text> NumberedLines(int n) {
  std::vector<Text> lines;
  for (int i = 1; i <= n; ++i) lines.push_back(Text("line " + std::to_string(i)));
  return lines;
}

}  // namespace velmora::testing
