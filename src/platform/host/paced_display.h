// The display and clock of a back end that draws on a device of its own
// and paces its frames by the monotonic clock (the terminal, the Windows
// console): the last model presented is kept, so the device can be drawn
// again at any time, and a frame that comes a whole frame late is not drawn
// at all, so a fade keeps its length on a slow device.  While it waits for
// a frame, the back end reads its input, so a break is seen as soon as the
// fade is over.
#pragma once

#include "platform/frame_schedule.h"
#include "screen/backend.h"
#include "screen/screen_model.h"

namespace velmora {

class PacedDisplay : public Display, public Clock {
 public:
  void Present(const ScreenModel& model) final;
  void WaitFrame() final;
  TimeOfDay Now() final;

 protected:
  using TimePoint = FrameSchedule::TimePoint;
  // The model as last presented; only when have_last().
  const ScreenModel& last() const { return last_; }
  bool have_last() const { return have_last_; }

  // Draws last() on the device, as far as it differs from what is shown.
  virtual void Draw() = 0;
  // The program is on its way out (the device is gone, or a signal to
  // end came): nothing more is drawn, and frames are not waited for.
  virtual bool Ending() const = 0;
  // Reads input until `deadline` (or a signal) comes.
  virtual void WaitUntil(TimePoint deadline) = 0;

 private:
  ScreenModel last_;
  bool have_last_ = false;
  FrameSchedule frames_;
  bool skip_present_ = false;  // the frame is late: the next Present is dropped
};

}  // namespace velmora
