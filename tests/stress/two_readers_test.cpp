// Two readers started in the same directory: both read, the second in a
// private work directory, and neither touches the other's files.
#include <gtest/gtest.h>

#include <functional>

#include "support/fixture.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::DirEntries;
using testing::ScratchDir;
using testing::TestIssue;
using testing::WriteIssue;

using testing::Trimmed;

// Runs `second` the first time the program waits for a key.
class WithSecondReader : public Headless {
 public:
  explicit WithSecondReader(std::function<void()> second) : second_(std::move(second)) {}
  bool WaitKey(int timeout_ms) override {
    if (second_) std::exchange(second_, nullptr)();
    return Headless::WaitKey(timeout_ms);
  }

 private:
  std::function<void()> second_;
};

TEST(TwoReaders, BothReadAndEachEndsInTurnLeavingNothing) {
  ScratchDir dir;
  testing::PrivateTmp tmp;
  WriteIssue(dir.path(), TestIssue());
  RunResult second_result;
  std::string work_file_before, work_file_after;
  // The second reader reads an article while the first is on its title
  // screen, and ends (Ctrl-C) before the first does.
  Headless second;
  second.Key('x').Enter().Enter().Snapshot("article");
  second.Break();
  WithSecondReader first([&] {
    const fs::path work = dir / "TEMP" / kLanguageFileName;
    work_file_before = testing::ReadFile(work);
    second_result = testing::Run(dir.path(), second);
    work_file_after = testing::ReadFile(work);
  });
  first.Snapshot("title").Key('x').Snapshot("menu").Enter().Enter().Snapshot("article");
  RunResult r = testing::Run(dir.path(), first);

  EXPECT_EQ(second_result.status, 255);
  EXPECT_EQ(second_result.report, "");
  EXPECT_EQ(Trimmed(RowText(second.SnapshotOf("article"), 7)), "line 1");
  EXPECT_FALSE(work_file_before.empty());
  EXPECT_EQ(work_file_after, work_file_before);

  // The first one went on, read its article and ended as usual.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(Trimmed(RowText(first.SnapshotOf("menu"), 1)), "menu row 1");
  EXPECT_EQ(Trimmed(RowText(first.SnapshotOf("article"), 7)),
            Trimmed(RowText(second.SnapshotOf("article"), 7)));
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
  EXPECT_TRUE(tmp.WorkDirs().empty());
}

}  // namespace
}  // namespace velmora
