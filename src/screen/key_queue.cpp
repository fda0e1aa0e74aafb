#include "screen/key_queue.h"

#include <stdexcept>

#include "screen/keys.h"
#include "screen/screen_model.h"

namespace velmora {

void KeyQueue::PushPointer(const PointerEvent& event) {
  // Both bytes carry the event: code that has read the 0 knows already
  // that no key's scan code follows.
  entries_.push_back({key::kExtended, event});
  entries_.push_back({scan::kPointer, event});
}

uint8_t KeyQueue::Pop() {
  const Entry e = entries_.front();
  entries_.pop_front();
  last_pointer_ = e.pointer;
  return e.byte;
}

void QueuedKeySource::FeedKeys(std::string_view keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    // An extended key is 0 and its scan code: the scan code 3 (Ctrl-@) is
    // no Ctrl-C.
    const size_t length = keys[i] == 0 && i + 1 < keys.size() ? 2 : 1;
    if (length == 1 && keys[i] == 3) {
      RaiseBreak(BreakKind::kBreak);
    } else if (!KeysDropped()) {
      queue_.Push(keys.substr(i, length));
    }
    i += length - 1;
  }
}

void QueuedKeySource::FeedPointer(const PointerEvent& event) {
  const bool on_screen =
      event.col >= 1 && event.col <= kScreenCols && event.row >= 1 && event.row <= kScreenRows;
  if (on_screen && !KeysDropped()) queue_.PushPointer(event);
}

void QueuedKeySource::RaiseBreak(BreakKind kind) {
  if (kind == BreakKind::kTerminate || pending_ == BreakKind::kNone) pending_ = kind;
}

bool QueuedKeySource::KeyReady() {
  if (queue_.Empty()) WaitInput(kNoWait);
  return !queue_.Empty();
}

bool QueuedKeySource::WaitKey(int timeout_ms) {
  KeyWaitStarts();
  const TimePoint deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::optional<TimePoint> until = kNoWait;  // first what is there already
  for (;;) {
    WaitInput(until);
    if (!queue_.Empty()) return true;
    if (pending_ != BreakKind::kNone || BreakWaiting()) return false;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    until = timeout_ms < 0 ? std::nullopt : std::optional<TimePoint>(deadline);
  }
}

uint8_t QueuedKeySource::ReadKey() {
  if (!KeyReady()) throw std::logic_error("ReadKey without a key");
  return queue_.Pop();
}

BreakKind QueuedKeySource::TakeBreak() {
  CollectBreaks();
  const BreakKind b = pending_;
  pending_ = BreakKind::kNone;
  return b;
}

void QueuedKeySource::FlushKeys() {
  WaitInput(kNoWait);  // what the device has sent so far goes too
  queue_.Clear();
  ForgetHeldInput();
}

}  // namespace velmora
