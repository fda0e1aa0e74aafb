// Writes a file from pieces handed over at their offsets, on a thread of its
// own, so that whoever makes the pieces (an archive being unpacked) goes on
// while the disk takes the last ones.  At most kSlots pieces of kSlotSize
// bytes wait at a time: memory stays bounded whatever the file's size.
//
// The writer can also show the file's bytes, in order from the first, to a
// sink (the start-up's scan of a magazine), on its thread, each piece after
// it is written; a hole between pieces is shown as zeros.  However long a
// hole, its zeros stop as soon as the writer is told to stop, and those that
// Finish shows run the caller's `wait` every few milliseconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "os/file.h"
#include "workdir/archive.h"

namespace velmora {

class ArchiveWriter {
 public:
  static constexpr size_t kSlots = 8;
  static constexpr size_t kSlotSize = 64 * 1024;
  // `file` must stay open until the writer is gone; `sink` may be null.
  ArchiveWriter(const os::File& file, ByteSink* sink);
  // Stops the thread after the piece it is writing; what waits is dropped.
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Copies `size` bytes to be written at `offset`, waiting for room as long
  // as it takes; `wait` runs every few milliseconds of that wait (it may
  // throw: the writer stops as the destructor stops it).  Returns false,
  // taking nothing, once a write has failed.
  bool Put(const void* bytes, size_t size, int64_t offset, const std::function<void()>& wait);
  // Waits until every piece is written and shown, the sink then shown zeros
  // up to `length` when the file is to be that long (-1: as written).
  // Returns the first failure's errno value, ENOSPC for a write that wrote
  // nothing, or 0.
  int Finish(int64_t length, const std::function<void()>& wait);
  // True when the sink was shown every byte of the file once and in order
  // (after Finish); false when pieces came out of order.
  bool ShownWhole() const { return in_order_; }

 private:
  struct Slot {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    int64_t offset = 0;
  };
  void Run();
  // Waits on the lock until `ready` holds, running `wait` between spells.
  template <typename Ready>
  void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready, const std::function<void()>& wait);
  // Shows the sink `size` zeros, until the writer is told to stop; `wait`,
  // when given, runs every few milliseconds of it (it may throw).
  void ShowZeros(int64_t size, const std::function<void()>* wait);

  const os::File& file_;
  ByteSink* sink_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t put_ = 0, done_ = 0;  // pieces handed over, pieces written
  std::atomic<bool> stop_{false};
  int error_ = 0;
  // The thread's own: how far the sink has been shown.
  int64_t shown_ = 0;
  bool in_order_ = true;
  std::thread thread_;
};

}  // namespace velmora
