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

#include "platform/host/paced_display.h"
#include "platform/palette_control.h"
#include "platform/renderer.h"
#include "platform/terminal/key_decoder.h"
#include "screen/backend.h"
#include "screen/key_queue.h"

namespace velmora {

class Terminal : public PacedDisplay, public QueuedKeySource {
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
  void Beep() override;
  void Release(const ScreenModel& model, int first_row, int last_row) override;

  // Gives the terminal back now, if it is held (an exception on its way out
  // of the program).
  void Restore() noexcept;
  // The same for the terminal that is held, if any (std::terminate).
  static void RestoreActive() noexcept;

 private:
  using SteadyClock = std::chrono::steady_clock;
  using TimePoint = SteadyClock::time_point;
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
  // Keys from the decoder (and the wait for held bytes to go on); a
  // pointer event with the screen's cell under it.
  void TakeKeys(const std::string& keys);

  // PacedDisplay
  void Draw() override;
  bool Ending() const override;
  void WaitUntil(TimePoint deadline) override { WaitInput(deadline); }

  // QueuedKeySource
  void WaitInput(std::optional<TimePoint> until) override;
  void CollectBreaks() override;
  bool BreakWaiting() const override;
  bool KeysDropped() const override { return held_ && Hidden(); }
  void ForgetHeldInput() override { decoder_.Reset(); }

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
  bool clear_first_ = false;  // paint the margin and redraw all before the next frame
  bool too_small_shown_ = false;
  int cols_ = kScreenCols, rows_ = kScreenRows;

  bool ask_palette_ = false;  // the palette question is still to be asked
  TerminalAnswers answers_;

  KeyDecoder decoder_;
  SteadyClock::time_point escape_deadline_{};

  static Terminal* active_;
};

// TERM names a terminal that can show a full screen: set, not empty and not
// "dumb".
bool FullScreenTerm(const char* term);

}  // namespace velmora
