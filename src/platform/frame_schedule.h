// The 70 Hz frame clock that the terminal and the Windows console pace their
// frames by (platform/paced_display.h): a pure schedule, the caller owns time (it passes `now`) and
// does the waiting.  Frames are counted from an epoch so that a fade keeps its length whatever each
// frame cost; a clock not used for a while starts again from now, since the frames of one fade
// follow each other closely and those of two fades need not.
#pragma once

#include <chrono>
#include <cstdint>

namespace velmora {

class FrameSchedule {
 public:
  using SteadyClock = std::chrono::steady_clock;
  using TimePoint = SteadyClock::time_point;
  static constexpr int kFramesPerSecond = 70;
  static constexpr std::chrono::milliseconds kRestart{200};

  struct Frame {
    TimePoint deadline;  // when this frame is due
    bool late;           // already past the next frame's deadline: skip it
  };

  // The next frame as seen at `now`.
  Frame Next(TimePoint now) {
    if (!running_ || now > DeadlineOf(index_) + kRestart) {
      epoch_ = now;
      index_ = 0;
      running_ = true;
    }
    ++index_;
    return Frame{DeadlineOf(index_), now > DeadlineOf(index_ + 1)};
  }

 private:
  TimePoint DeadlineOf(int64_t index) const {
    return epoch_ + std::chrono::nanoseconds(index * 1000000000 / kFramesPerSecond);
  }

  TimePoint epoch_{};
  int64_t index_ = 0;
  bool running_ = false;
};

// Whole milliseconds from now until `t`, 0 once it has passed.  Rounded up:
// waking early would only mean waiting again.
inline int MillisUntil(FrameSchedule::TimePoint t) {
  const auto left = t - FrameSchedule::SteadyClock::now();
  if (left <= left.zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace velmora
