#include "screen/key_queue.h"

#include "screen/keys.h"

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

}  // namespace velmora
