// The browser back end: a display that hands the cells and the 16 text
// colours of the palette to the page, a key source fed by the page's key
// and pointer events, and a clock that paces 70 frames a second.  Every
// wait gives the browser its turn (the program's blocking loop runs under
// ASYNCIFY), so the page draws and takes keys while the program waits.
//
// The page's side is the object `Module.velmora` (page.js): present(),
// beep(), nextKey(), waitKey(), sleepUntil() and readSlice().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "magazine/byte_source.h"
#include "screen/backend.h"
#include "screen/key_queue.h"

namespace velmora {

class WebPlatform : public Display, public QueuedKeySource, public Clock {
 public:
  Platform platform() { return Platform{*this, *this, *this}; }

  // Display
  void Present(const ScreenModel& model) override;
  void Beep() override;
  void Release(const ScreenModel& model, int first_row, int last_row) override;

  // Clock
  void WaitFrame() override;
  TimeOfDay Now() override;

 private:
  // Feeds the page's waiting key events in.
  void Pump();

  // QueuedKeySource
  void WaitInput(std::optional<TimePoint> until) override;
  // Asked at every character written: the page is only asked when it holds
  // a key event.
  void CollectBreaks() override;
  // The next fade is the answer to a key: its frames are counted from its
  // own start, not on from the last fade's.
  void KeyWaitStarts() override { frames_running_ = false; }

  std::array<uint8_t, kScreenCols * kScreenRows * 2> last_cells_{};
  bool have_text_ = false;
  std::string text_;
  bool frames_running_ = false;
  double frame_epoch_ms_ = 0;
  double last_frame_ms_ = 0;  // when the last WaitFrame returned
  int64_t frame_index_ = 0;
};

// The magazine that the page holds (embedded in it, or a file that the user
// picked), read in slices through the browser.
std::unique_ptr<ByteSource> OpenPageMagazine();

}  // namespace velmora
