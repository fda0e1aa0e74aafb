/*
 * Tests the key queue through FedKeys, a subclass of QueuedKeySource whose device hooks are
 * scripted: bytes and pointer events go in through FeedKeys and FeedPointer, and the tests read
 * them back with KeyReady, ReadKey and LastPointer. Ctrl-C and outside events come out through
 * TakeBreak. WaitInput feeds one queued chunk per call, which lets a test count the waits that
 * WaitKey and FlushKeys make.
 */
#include "screen/key_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>

#include "screen/keys.h"

namespace velmora {
namespace {

// A back end whose device sends one chunk of key bytes at each wait.
class FedKeys : public QueuedKeySource {
 public:
  // Chunks fed in order, one for each WaitInput call; once the deque is empty, a wait feeds
  // nothing.
  std::deque<std::string> arrivals;
  // Returned by KeysDropped; while it is true, keys and pointer events are not queued, but the
  // break still is.
  bool hidden = false;
  BreakKind outside = BreakKind::kNone;  // a signal, a control event
  // Counts every WaitInput call, including those that found no chunk.
  int waits = 0;
  int forgotten = 0;

  void Feed(std::string_view keys) { FeedKeys(keys); }
  void Point(int col, int row) { FeedPointer({PointerEvent::Kind::kPress, col, row}); }
  // Reads until KeyReady is false. A 0 byte is kept, so an extended key shows as "\0" followed by
  // its scan code.
  std::string Drain() {
    std::string out;
    while (KeyReady()) out += static_cast<char>(ReadKey());
    return out;
  }

 protected:
  // The deadline is ignored. Each call feeds at most one chunk, so a test decides how many waits
  // pass before a key arrives.
  void WaitInput(std::optional<TimePoint>) override {
    ++waits;
    if (arrivals.empty()) return;
    FeedKeys(arrivals.front());
    arrivals.pop_front();
  }
  // The outside break is raised once and then cleared, so a second TakeBreak finds nothing from
  // it.
  void CollectBreaks() override {
    if (outside != BreakKind::kNone) RaiseBreak(outside);
    outside = BreakKind::kNone;
  }
  bool BreakWaiting() const override { return outside != BreakKind::kNone; }
  bool KeysDropped() const override { return hidden; }
  void ForgetHeldInput() override { ++forgotten; }
};

TEST(KeyQueue, ControlCAloneIsTheBreakAndNoKey) {
  using namespace std::string_literals;
  const struct {
    std::string fed, keys;
    BreakKind brk;
  } cases[] = {
      {"a\x03"
       "b"s,
       "ab", BreakKind::kBreak},
      {"\0\x03"s, "\0\x03"s, BreakKind::kNone},  // Ctrl-@: an extended key's scan code 3
      {"\x03\x03"s, "", BreakKind::kBreak},      // two before one is taken: one break
      {"\0\x48\x03"s, "\0\x48"s, BreakKind::kBreak},
      {"x\0"s, "x\0"s, BreakKind::kNone},  // a 0 at the end of a chunk stays a key
  };
  for (const auto& c : cases) {
    // A fresh queue for each case, so a break or a key left over never carries into the next case.
    FedKeys k;
    k.Feed(c.fed);
    EXPECT_EQ(k.Drain(), c.keys);
    EXPECT_EQ(k.TakeBreak(), c.brk);
    EXPECT_EQ(k.TakeBreak(), BreakKind::kNone) << "a break is taken once";
  }
}

TEST(KeyQueue, HiddenScreenDropsKeysAndPointerButNotTheBreak) {
  FedKeys k;
  k.hidden = true;
  k.Feed("ab\x03");
  k.Point(10, 10);
  EXPECT_FALSE(k.KeyReady());
  EXPECT_EQ(k.TakeBreak(), BreakKind::kBreak);
  k.hidden = false;
  k.Feed("c");
  EXPECT_EQ(k.Drain(), "c");
}

// Only presses inside columns 1-80 and rows 1-25 are kept. Here only (80, 25) is queued, as
// kExtended followed by scan::kPointer. LastPointer stays set across both bytes, and reading a
// plain key clears it.
TEST(KeyQueue, PointerEventsOnTheScreenReadAsTwoBytes) {
  FedKeys k;
  k.Point(0, 5);
  k.Point(81, 5);
  k.Point(5, 26);  // off the screen: dropped
  k.Point(80, 25);
  ASSERT_TRUE(k.KeyReady());
  EXPECT_EQ(k.ReadKey(), key::kExtended);
  ASSERT_TRUE(k.LastPointer());
  EXPECT_EQ(k.LastPointer()->col, 80);
  EXPECT_EQ(k.ReadKey(), scan::kPointer);
  EXPECT_EQ(k.LastPointer()->row, 25);
  k.Feed("z");
  EXPECT_EQ(k.ReadKey(), 'z');
  EXPECT_FALSE(k.LastPointer());
  // Reading from an empty queue throws.
  EXPECT_THROW(k.ReadKey(), std::logic_error);
}

// The first take has both a Ctrl-C byte and a pending kTerminate, and termination is the one
// returned. The second take has a kBreak from each source, and a single kBreak is returned.
TEST(KeyQueue, TerminationOutweighsTheKeyboardBreak) {
  FedKeys k;
  k.Feed("\x03");
  k.outside = BreakKind::kTerminate;
  EXPECT_EQ(k.TakeBreak(), BreakKind::kTerminate);
  k.outside = BreakKind::kBreak;
  k.Feed("\x03");
  EXPECT_EQ(k.TakeBreak(), BreakKind::kBreak);
}

TEST(KeyQueue, WaitEndsOnAKeyOrABreak) {
  FedKeys k;
  k.arrivals = {"", "", "q"};
  // Two empty chunks, then "q": the wait polls three times before it ends with true.
  EXPECT_TRUE(k.WaitKey(-1));
  EXPECT_EQ(k.waits, 3);
  EXPECT_EQ(k.Drain(), "q");

  // The break arrives in the second chunk and ends the wait with false, so "never" is not fed.
  k.arrivals = {"", "\x03", "never"};
  EXPECT_FALSE(k.WaitKey(-1));
  EXPECT_EQ(k.TakeBreak(), BreakKind::kBreak);

  k.arrivals.clear();
  k.outside = BreakKind::kTerminate;  // waiting to be collected
  EXPECT_FALSE(k.WaitKey(-1));
  EXPECT_EQ(k.TakeBreak(), BreakKind::kTerminate);

  EXPECT_FALSE(k.WaitKey(0));
}

// "ab" was already queued and "cd" is the next chunk from the device; both are gone after the
// flush, and "e", the chunk after them, is what Drain reads.
TEST(KeyQueue, FlushTakesWhatTheDeviceHasSentToo) {
  FedKeys k;
  k.Feed("ab");
  k.arrivals = {"cd", "e"};
  k.FlushKeys();
  EXPECT_EQ(k.forgotten, 1);
  EXPECT_EQ(k.Drain(), "e");
}

}  // namespace
}  // namespace velmora
