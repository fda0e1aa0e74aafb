// The terminal back end: shows the screen model in the terminal of
// /dev/tty, reads its keys, and paces display frames on the monotonic clock.
//
// The terminal is taken over at Acquire() (raw input, the alternate screen,
// the cursor as the program wants it, the palette where it can be set) and
// given back at Release(), at Restore() and in the destructor, whichever
// comes first; while stopped by SIGTSTP it is given back too.  Nothing is
// taken over before Acquire(), so a run that only prints a few lines leaves
// the terminal untouched.
//
// Whether the palette can be set is found out at the first Acquire(): the
// Linux console by TERM and an ioctl, any other terminal by asking it
// (platform/palette_control.h), waiting at most kPaletteAnswerMs for each
// round's answers.  The terminal's answers are taken out of its input
// whenever they come, also when one is cut across two reads.
//
// TERM unset, empty or "dumb" names no full-screen terminal: Open() fails
// without sending anything.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/frame_schedule.h"
#include "platform/palette_control.h"
#include "platform/renderer.h"
#include "platform/terminal/key_decoder.h"
#include "screen/backend.h"
#include "screen/key_queue.h"

namespace velmora {

class Terminal : public Display, public KeySource, public Clock {
 public:
  // How long each round of questions about the palette waits for its
  // answers.
  static constexpr int kPaletteAnswerMs = 500;

  // Opens /dev/tty (tests: another terminal device).  Null, with the reason
  // in `error`, when the process has no terminal.  With `mouse`, the
  // terminal reports the mouse while it is taken over.
  static std::unique_ptr<Terminal> Open(std::string* error, const char* device = "/dev/tty",
                                        bool mouse = true);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Platform platform() { return Platform{*this, *this, *this}; }
  const RenderOptions& options() const { return options_; }

  // Display
  void Acquire() override;
  void Present(const ScreenModel& model) override;
  void Beep() override;
  void Release(const ScreenModel& model, int first_row, int last_row) override;

  // KeySource
  bool KeyReady() override;
  bool WaitKey(int timeout_ms) override;
  uint8_t ReadKey() override;
  std::optional<PointerEvent> LastPointer() const override { return keys_.LastPointer(); }
  BreakKind TakeBreak() override;
  void FlushKeys() override;

  // Clock
  void WaitFrame() override;
  TimeOfDay Now() override;

  // Gives the terminal back now, if it is held (an exception on its way out
  // of the program).
  void Restore() noexcept;
  // The same for the terminal that is held, if any (std::terminate).
  static void RestoreActive() noexcept;

 private:
  using SteadyClock = std::chrono::steady_clock;
  Terminal(int fd, int wake_read, int wake_write, const termios& saved, RenderOptions options,
           bool ask_palette);

  void TakeOver();
  // Asks whether the palette can be set (once, in raw mode).
  void AskPalette();
  // Sends one round of questions and waits for the device attributes'
  // answer that ends it; false when it did not come in time.
  bool AskRound(const std::string& question);
  // Bytes are held (an answer or a key's sequence not yet ended).
  bool InputPending() const { return decoder_.Pending() || answers_.Holding(); }
  void GiveBack(bool flush_input) noexcept;
  void ReadSize();
  // The terminal is smaller than the screen: a notice stands in its place.
  bool Hidden() const { return cols_ < kScreenCols || rows_ < kScreenRows; }
  void Draw();
  // Keys from the decoder (and the wait for held bytes to go on):
  // Ctrl-C becomes the break; the others are queued, or dropped while the
  // screen is hidden, so no key acts unseen.  A pointer event is queued
  // with the screen's cell under it; off the screen it is dropped.
  void TakeKeys(const std::string& keys);
  // Waits for input or a signal at most timeout_ms (-1: no limit), then
  // reads what came.
  void WaitIo(int timeout_ms);
  // Acts on the signals that came and on an Escape whose wait is over.
  void Service();
  void Suspend();
  void Gone();
  void WriteAll(const std::string& bytes) noexcept;

  int fd_;
  int wake_read_, wake_write_;
  termios saved_;
  RenderOptions options_;

  bool installed_ = false;  // signal handlers in place (from Acquire to Release)
  bool held_ = false;       // raw mode and the alternate screen in force
  bool gone_ = false;       // the terminal hung up or failed

  TermState term_;
  ScreenModel last_;
  bool have_last_ = false;
  bool clear_first_ = false;  // paint the margin and redraw all before the next frame
  bool too_small_shown_ = false;
  int cols_ = kScreenCols, rows_ = kScreenRows;

  bool ask_palette_ = false;  // the palette question is still to be asked
  TerminalAnswers answers_;

  KeyDecoder decoder_;
  SteadyClock::time_point escape_deadline_{};
  KeyQueue keys_;
  BreakKind pending_break_ = BreakKind::kNone;

  FrameSchedule frames_;
  bool skip_present_ = false;  // the frame is late: the next Present is dropped

  static Terminal* active_;
};

// TERM names a terminal that can show a full screen: set, not empty and not
// "dumb".
bool FullScreenTerm(const char* term);

// The local time of day.
TimeOfDay LocalTimeOfDay();

}  // namespace velmora
