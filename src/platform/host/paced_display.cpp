#include "platform/host/paced_display.h"

#include "platform/host/host.h"

namespace velmora {

void PacedDisplay::Present(const ScreenModel& model) {
  last_ = model;
  have_last_ = true;
  if (skip_present_) {
    skip_present_ = false;
    return;
  }
  Draw();
}

void PacedDisplay::WaitFrame() {
  // Late by a whole frame (a slow device): this frame is not drawn, so the
  // fade keeps its length.
  const FrameSchedule::Frame frame = frames_.Next(FrameSchedule::SteadyClock::now());
  skip_present_ = frame.late;
  for (;;) {
    if (Ending()) {
      skip_present_ = true;  // nothing more is drawn on the way out
      return;
    }
    if (FrameSchedule::SteadyClock::now() >= frame.deadline) return;
    WaitUntil(frame.deadline);
  }
}

TimeOfDay PacedDisplay::Now() {
  return LocalTimeOfDay();
}

}  // namespace velmora
