// A long read of a record file looks for a break every few milliseconds, so
// that the scan of a huge file can be ended at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/failure.h"
#include "magazine/record_file.h"
#include "support/fixture.h"

namespace velmora {
namespace {

struct Stop {};

TEST(ReadCheck, AScanForAMissingMarkerIsEndedByTheCheck) {
  testing::ScratchDir dir;
  const std::filesystem::path file = dir / "HUGE.DAT";
  { std::ofstream(file).put('\0'); }
  // Sparse: no disk space, but minutes to read through were it 20 GB.
  std::filesystem::resize_file(file, 1ull << 30);
  RecordFile f(2);
  int checks = 0;
  f.SetReadCheck([&] {
    if (++checks == 3) throw Stop{};
  });
  f.Open(file);
  EXPECT_THROW(f.ReadUntil(Text("-[ language ]-")), Stop);
  EXPECT_EQ(checks, 3);
  EXPECT_LT(f.Position(), f.Size());
}

}  // namespace
}  // namespace velmora
