/*
 * Hands a file's pieces to a thread that writes them, through a ring of kSlots buffers counted by
 * put_ and done_ under one mutex. Put fills the slot at put_ % kSlots and then advances put_. Run
 * writes the slot at done_ % kSlots, shows it to the sink, then advances done_, so a slot is
 * reused only once done_ has passed it. Finish waits until done_ reaches put_ before it uses the
 * sink itself.
 */
#include "workdir/archive_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace velmora {
namespace {

// How long a wait goes on before the caller's `wait` runs again: well
// within a frame.
constexpr std::chrono::milliseconds kWaitSpell{4};

}  // namespace

ArchiveWriter::ArchiveWriter(const os::File& file, ByteSink* sink)
    : file_(file), sink_(sink), slots_(kSlots) {
  for (Slot& s : slots_) s.bytes.resize(kSlotSize);
  thread_ = std::thread([this] { Run(); });
}

ArchiveWriter::~ArchiveWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that Run, between testing its predicate and sleeping, cannot miss the
    // notify.
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

template <typename Ready>
void ArchiveWriter::WaitFor(std::unique_lock<std::mutex>& lock, Ready ready,
                            const std::function<void()>& wait) {
  // wait_for returns false only when a kWaitSpell ends with `ready` still false; `wait` then runs
  // with the lock released.
  while (!changed_.wait_for(lock, kWaitSpell, ready)) {
    if (!wait) continue;
    lock.unlock();
    wait();  // a throw leaves the lock released, as the caller's guard expects
    lock.lock();
  }
}

bool ArchiveWriter::Put(const void* bytes, size_t size, int64_t offset,
                        const std::function<void()>& wait) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitFor(
        lock, [this] { return error_ != 0 || put_ - done_ < kSlots; }, wait);
    if (error_ != 0) return false;
    Slot& slot = slots_[put_ % kSlots];
    lock.unlock();
    // The slot is free: the thread takes it only once put_ counts it.
    const size_t n = std::min(size, kSlotSize);
    std::memcpy(slot.bytes.data(), p, n);
    slot.size = n;
    slot.offset = offset;
    lock.lock();
    ++put_;
    lock.unlock();
    changed_.notify_all();
    p += n;
    offset += static_cast<int64_t>(n);
    size -= n;
  }
  return true;
}

int ArchiveWriter::Finish(int64_t length, const std::function<void()>& wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitFor(
      lock, [this] { return error_ != 0 || done_ == put_; }, wait);
  if (error_ != 0) return error_;
  lock.unlock();
  // The thread is idle until more is put: the sink is the caller's now.
  if (length >= 0) {
    // Pieces written past `length` mean the shown bytes differ from the file. With 100 KiB shown,
    // a length of 150 KiB adds 50 KiB of zeros, while a length of 80 KiB marks the showing out of
    // order.
    if (length < shown_) {
      in_order_ = false;
    } else {
      ShowZeros(length - shown_, &wait);
    }
  }
  return 0;
}

void ArchiveWriter::ShowZeros(int64_t size, const std::function<void()>* wait) {
  static const uint8_t kZeros[16 * 1024] = {};
  auto last = std::chrono::steady_clock::now();
  while (sink_ && in_order_ && size > 0 && !stop_.load(std::memory_order_relaxed)) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(size, sizeof kZeros));
    sink_->Bytes(kZeros, n);
    shown_ += static_cast<int64_t>(n);
    size -= static_cast<int64_t>(n);
    if (wait && *wait) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= kWaitSpell) {
        last = now;
        (*wait)();
      }
    }
  }
}

void ArchiveWriter::Run() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || done_ < put_; });
    if (stop_) return;
    const Slot& slot = slots_[done_ % kSlots];
    lock.unlock();

    int error = 0;
    size_t written = 0;
    while (written < slot.size) {
      os::Error e = 0;
      const int64_t n = os::WriteAt(file_, slot.bytes.data() + written, slot.size - written,
                                    slot.offset + static_cast<int64_t>(written), e);
      if (n <= 0) {
        // A write that returns 0 made no progress; it is reported as ENOSPC rather than retried
        // forever.
        error = n < 0 ? e : ENOSPC;
        break;
      }
      written += static_cast<size_t>(n);
    }
    if (error == 0 && sink_ && in_order_) {
      // A piece that starts before what was shown overlaps it, so the sink can no longer see each
      // byte once.
      if (slot.offset < shown_) {
        in_order_ = false;
      } else {
        ShowZeros(slot.offset - shown_, nullptr);
        if (stop_.load(std::memory_order_relaxed)) return;
        sink_->Bytes(slot.bytes.data(), slot.size);
        shown_ += static_cast<int64_t>(slot.size);
      }
    }

    lock.lock();
    // Only the first failure is kept, and done_ still advances, so that Put and Finish wake up and
    // see error_.
    if (error != 0 && error_ == 0) error_ = error;
    ++done_;
    lock.unlock();
    changed_.notify_all();
  }
}

}  // namespace velmora
