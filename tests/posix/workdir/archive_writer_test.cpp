// Writing a file on a thread of its own from pieces at their offsets: the
// file and what the sink is shown agree, holes included; pieces out of
// order are written but not claimed as shown; a failed write is reported;
// a break while waiting for room stops the thread without a hang.
#include "workdir/archive_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

using testing::ReadFile;
using testing::ScratchDir;

struct Piece {
  int64_t offset;
  std::string bytes;
};

// Keeps what it is shown, or holds the writer's thread while `held`.
struct Shown final : ByteSink {
  void Bytes(const uint8_t* b, size_t n) override {
    while (held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bytes.append(reinterpret_cast<const char*>(b), n);
  }
  std::string bytes;
  std::atomic<bool> held{false};
};

struct WriteCase {
  const char* name;
  std::vector<Piece> pieces;
  int64_t length;     // for Finish
  std::string file;   // what the file holds (the caller truncates it afterwards)
  bool shown_whole;   // the sink saw the file whole...
  std::string shown;  // ...and this is what it saw
};

std::string Bytes(size_t n, char c) {
  return std::string(n, c);
}

TEST(ArchiveWriter, TheFileAndTheSinkAgree) {
  const size_t big = ArchiveWriter::kSlotSize * 2 + 5;  // cut into three slots
  const std::vector<WriteCase> cases = {
      {"pieces in order", {{0, "abc"}, {3, "defg"}}, -1, "abcdefg", true, "abcdefg"},
      {"a piece larger than a slot",
       {{0, Bytes(big, 'x')}, {int64_t(big), "y"}},
       -1,
       Bytes(big, 'x') + "y",
       true,
       Bytes(big, 'x') + "y"},
      {"a hole between pieces and one at the end",
       {{0, "ab"}, {5, "cd"}},
       10,
       std::string("ab\0\0\0cd", 7),
       true,
       std::string("ab\0\0\0cd\0\0\0", 10)},
      {"pieces out of order", {{3, "def"}, {0, "abc"}}, -1, "abcdef", false, ""},
      {"a length shorter than what was written", {{0, "abcdef"}}, 3, "abcdef", false, ""},
      {"nothing at all", {}, 0, "", true, ""},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    os::File file;
    ASSERT_EQ(os::Open(dir / "out", os::Mode::kCreateRead, file), 0);
    Shown shown;
    bool whole = false;
    {
      ArchiveWriter w(file, &shown);
      for (const Piece& p : c.pieces) {
        ASSERT_TRUE(w.Put(p.bytes.data(), p.bytes.size(), p.offset, {}));
      }
      EXPECT_EQ(w.Finish(c.length, {}), 0);
      whole = w.ShownWhole();
    }
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadFile(dir / "out"), c.file);
    EXPECT_EQ(whole, c.shown_whole);
    if (c.shown_whole) {
      EXPECT_EQ(shown.bytes, c.shown);
    }
  }
}

TEST(ArchiveWriter, AFailedWriteIsReported) {
  ScratchDir dir;
  std::ofstream(dir / "in") << "x";
  os::File file;
  ASSERT_EQ(os::Open(dir / "in", os::Mode::kRead, file), 0);  // no writing to it
  ArchiveWriter w(file, nullptr);
  const std::string piece = Bytes(1000, 'a');
  // The failure shows in a later Put or, at the latest, in Finish.
  for (int i = 0; i < 20 && w.Put(piece.data(), piece.size(), i * 1000, {}); ++i) {
  }
  EXPECT_EQ(w.Finish(-1, {}), EBADF);
  EXPECT_FALSE(w.Put(piece.data(), piece.size(), 0, {}));
}

// The sink holds the thread, the slots fill, and the wait for room gives
// way to a break: the writer is stopped and gone without a hang.
TEST(ArchiveWriter, ABreakWhileWaitingForRoomStopsTheThread) {
  ScratchDir dir;
  os::File file;
  ASSERT_EQ(os::Open(dir / "out", os::Mode::kCreateRead, file), 0);
  Shown shown;
  shown.held = true;
  int waits = 0;
  struct Break {};
  try {
    ArchiveWriter w(file, &shown);
    const std::string piece = Bytes(10, 'a');
    for (int i = 0; i < 100; ++i) {
      w.Put(piece.data(), piece.size(), i * 10, [&] {
        ++waits;
        shown.held = false;
        throw Break{};
      });
    }
    FAIL() << "never waited for room";
  } catch (const Break&) {
  }
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(file.Close(), 0);
}

// Counts the zeros it is shown, without keeping them.
struct Counted final : ByteSink {
  void Bytes(const uint8_t*, size_t n) override { count += static_cast<int64_t>(n); }
  std::atomic<int64_t> count{0};
};

// However long a hole, the zeros shown for it stop: at the end of the file
// a break from `wait` ends Finish, and in the middle the writer's thread
// stops with the writer.  A terabyte of zeros would take minutes.
TEST(ArchiveWriter, ALongHoleGivesWayToABreakAndToTheEnd) {
  const int64_t tb = int64_t{1} << 40;
  ScratchDir dir;
  {
    os::File file;
    ASSERT_EQ(os::Open(dir / "end", os::Mode::kCreateRead, file), 0);
    Counted zeros;
    struct Break {};
    ArchiveWriter w(file, &zeros);
    EXPECT_THROW(w.Finish(tb, [] { throw Break{}; }), Break);
    EXPECT_LT(zeros.count.load(), tb);
  }
  {
    os::File file;
    ASSERT_EQ(os::Open(dir / "middle", os::Mode::kCreateRead, file), 0);
    Counted zeros;
    {
      ArchiveWriter w(file, &zeros);
      ASSERT_TRUE(w.Put("x", 1, tb, {}));
      while (zeros.count.load() == 0) std::this_thread::yield();
    }  // the thread is in the hole: stopped and joined here
    EXPECT_LT(zeros.count.load(), tb);
  }
}

}  // namespace
}  // namespace velmora
