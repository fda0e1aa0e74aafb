// Two readers started in the same directory: the second one must leave the
// first one's work files alone and say why it ends.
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

TEST(TwoReaders, SecondReaderEndsAtOnceAndTheFirstGoesOn) {
  ScratchDir dir;
  WriteIssue(dir.path(), TestIssue());
  Headless second;
  RunResult second_result;
  std::string work_file_before, work_file_after;
  WithSecondReader first([&] {
    const fs::path work = dir / "TEMP" / kLanguageFileName;
    work_file_before = testing::ReadFile(work);
    second_result = testing::Run(dir.path(), second);
    work_file_after = testing::ReadFile(work);
  });
  first.Snapshot("title").Key('x').Snapshot("menu");
  RunResult r = testing::Run(dir.path(), first);

  // The second reader: its banner and one line, from where the cursor was,
  // and the status of an access denied; it never took the screen over.
  EXPECT_EQ(second_result.status, 5);
  EXPECT_EQ(second_result.report, "");
  EXPECT_EQ(Trimmed(RowText(second.Screen(), 2)),
            "[erreur] un autre lecteur utilise deja ce repertoire");
  EXPECT_EQ(second.ReleasedFirstRow(), 1);
  EXPECT_EQ(second.ReleasedLastRow(), 2);
  EXPECT_EQ(second.Frames(), 0);
  EXPECT_FALSE(work_file_before.empty());
  EXPECT_EQ(work_file_after, work_file_before);

  // The first one went on to the menu and ended as usual.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(Trimmed(RowText(first.SnapshotOf("menu"), 1)), "menu row 1");
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});

  // Once the first has ended, a reader starts there again.
  Headless third;
  third.Snapshot("title");
  EXPECT_EQ(testing::Run(dir.path(), third).status, 255);
  EXPECT_EQ(Trimmed(RowText(third.SnapshotOf("title"), 1)), "title row 1");
}

}  // namespace
}  // namespace velmora
