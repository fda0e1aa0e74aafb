// The keys that a back end has taken and the program has not read yet, and
// the pointer events among them in their turn.  Every back end with a
// keyboard queues here, so a pointer event reads the same everywhere: the
// bytes 0 and scan::kPointer, the second of which carries the event.
#pragma once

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

}  // namespace velmora
