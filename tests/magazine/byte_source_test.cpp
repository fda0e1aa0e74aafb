#include "magazine/byte_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "magazine/record_file.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Bytes served a few at a time, as a browser slice may come back short; it
// counts the reads, and fails them from `fail_at` on.
class PieceSource : public ByteSource {
 public:
  PieceSource(std::string bytes, int64_t piece, int* reads, int64_t fail_at = -1)
      : bytes_(std::move(bytes)), piece_(piece), reads_(reads), fail_at_(fail_at) {}
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  int64_t ReadAt(int64_t offset, uint8_t* out, int64_t len) override {
    ++*reads_;
    if (fail_at_ >= 0 && offset + len > fail_at_) return -EIO;
    if (offset >= Size()) return 0;
    const int64_t n = std::min({len, piece_, Size() - offset});
    std::memcpy(out, bytes_.data() + offset, static_cast<size_t>(n));
    return n;
  }

 private:
  std::string bytes_;
  int64_t piece_;
  int* reads_;
  int64_t fail_at_;
};

std::string Records(const std::vector<std::string>& texts, size_t tail = 0) {
  std::string bytes;
  for (const std::string& t : texts) {
    Text line(t);
    bytes.append(reinterpret_cast<const char*>(line.record()), Text::kRecordSize);
  }
  return bytes + std::string(tail, 'x');
}

class ByteSourceTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearByteSources(); }
  testing::ScratchDir dir;
};

TEST_F(ByteSourceTest, ARecordFileReadsAServedFileInsteadOfTheFileSystem) {
  const std::filesystem::path name = dir / "VELMORA.DAT";  // not on disk at all
  int reads = 0;
  ProvideByteSource(name, [&] {
    return std::make_unique<PieceSource>(Records({"label", "-[ 1 ]-", "body", "-[ end ]-"}, 10),
                                         100, &reads);
  });
  RecordFile f(2);
  f.Open(name);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Size(), 4);
  Text line;
  line = f.Read();
  EXPECT_EQ(line.str(), "label");
  line = f.ReadUntil(Text("-[ end ]-"));
  EXPECT_EQ(f.Position(), 4);
  f.Seek(2);
  line = f.Read();
  EXPECT_EQ(line.str(), "body");
  EXPECT_GT(reads, 0);
  // The 10 bytes past the last record are no record: reading there fails
  // as a short read does.
  f.Seek(4);
  try {
    line = f.Read();
    FAIL() << "read past the end";
  } catch (const FileFailure& e) {
    EXPECT_EQ(e.code, err::kReadPastEnd);
  }
  f.Close();
  EXPECT_FALSE(f.IsOpen());

  // Other paths still go to the file system.
  RecordFile other(2);
  try {
    other.Open(dir / "OTHER.DAT");
    FAIL() << "opened a file that does not exist";
  } catch (const FileFailure& e) {
    EXPECT_EQ(e.code, err::kFileNotFound);
  }
}

TEST_F(ByteSourceTest, AFailedSliceEndsTheProgramWithItsError) {
  int reads = 0;
  ProvideByteSource(dir / "M.DAT", [&] {
    return std::make_unique<PieceSource>(Records({"a", "b", "c"}), 1 << 20, &reads, 256);
  });
  RecordFile f(2);
  f.Open(dir / "M.DAT");
  Text line;
  try {
    line = f.Read();
    FAIL() << "the failed slice went unnoticed";
  } catch (const FileFailure& e) {
    EXPECT_EQ(e.code, ErrorFromErrno(EIO));
  }
  // A file opened for reading is not written.
  EXPECT_THROW(f.Write(Text("x")), FileFailure);
}

TEST_F(ByteSourceTest, ThePathIsMatchedWhateverItsSpelling) {
  int reads = 0;
  ProvideByteSource(dir / "sub/../M.DAT",
                    [&] { return std::make_unique<PieceSource>(Records({"x"}), 256, &reads); });
  EXPECT_NE(OpenByteSource(dir / "M.DAT"), nullptr);
  EXPECT_NE(OpenByteSource(dir / "./M.DAT"), nullptr);
  EXPECT_EQ(OpenByteSource(dir / "N.DAT"), nullptr);
  ClearByteSources();
  EXPECT_EQ(OpenByteSource(dir / "M.DAT"), nullptr);
}

}  // namespace
}  // namespace velmora
