// The keys that a back end has taken and the program has not read yet, and
// the rules that every back end with a keyboard keeps the same way: a byte
// 3 on its own (Ctrl-C) is the keyboard break, not a key; keys and pointer
// events that come while the screen is hidden are dropped, so that no key
// acts unseen; a pointer event reads the same everywhere, as the bytes 0 and
// scan::kPointer, the second of which carries the event.
//
// QueuedKeySource is the key source of every back end that is fed by a
// device (the terminal, the Windows console, the page): the back end feeds
// it what its device sends and says how to wait for more; the queue, the
// break and the waits for a key are kept here.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "screen/backend.h"

namespace velmora {

class KeyQueue {
 public:
  bool Empty() const { return entries_.empty(); }
  void Push(uint8_t byte) { entries_.push_back({byte, std::nullopt}); }
  void Push(std::string_view bytes) {
    for (char c : bytes) Push(static_cast<uint8_t>(c));
  }
  void PushPointer(const PointerEvent& event);
  // The next byte; only when not Empty().
  uint8_t Pop();
  void Clear() { entries_.clear(); }
  // The pointer event of the byte last popped (KeySource::LastPointer).
  const std::optional<PointerEvent>& LastPointer() const { return last_pointer_; }

 private:
  struct Entry {
    uint8_t byte;
    std::optional<PointerEvent> pointer;
  };
  std::deque<Entry> entries_;
  std::optional<PointerEvent> last_pointer_;
};

class QueuedKeySource : public KeySource {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  bool KeyReady() final;
  bool WaitKey(int timeout_ms) final;
  uint8_t ReadKey() final;
  std::optional<PointerEvent> LastPointer() const final { return queue_.LastPointer(); }
  BreakKind TakeBreak() final;
  void FlushKeys() final;

 protected:
  // ---- What the back end feeds in ----
  // Console key bytes (an extended key as 0 and its scan code, whole).
  void FeedKeys(std::string_view keys);
  // A pointer event on a cell of the screen; one off the screen is dropped.
  void FeedPointer(const PointerEvent& event);
  // A break from outside the keys: a termination outweighs a keyboard
  // break, and a second keyboard break before the first is taken is one.
  void RaiseBreak(BreakKind kind);

  // ---- What the back end does ----
  // Waits until input or a break comes, at most until `until` (none: no
  // limit; a time already past: no wait), and feeds in what came.
  virtual void WaitInput(std::optional<TimePoint> until) = 0;
  // Raises the breaks that came from outside the keys since the last call
  // (signals, the console's control events, a device that is gone).  Asked
  // at every TakeBreak, so at every character written: cheap.
  virtual void CollectBreaks() {}
  // A break from outside waits to be collected: a wait for a key ends.
  virtual bool BreakWaiting() const { return false; }
  // The screen is hidden now: keys and pointer events are dropped.
  virtual bool KeysDropped() const { return false; }
  // FlushKeys: input held half-read (a key's sequence not yet ended) goes
  // too.
  virtual void ForgetHeldInput() {}
  // The program starts to wait for a key.
  virtual void KeyWaitStarts() {}

  // A time already past: WaitInput only takes what is there.
  static constexpr TimePoint kNoWait{};

 private:
  KeyQueue queue_;
  BreakKind pending_ = BreakKind::kNone;
};

}  // namespace velmora
