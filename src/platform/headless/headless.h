// The headless back end: a display that keeps what it was shown, a scripted
// keyboard and a virtual clock.  A fade costs no real time and the time of
// day is whatever the script sets, so whole runs of the program are tests.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "screen/backend.h"
#include "screen/keys.h"
#include "screen/screen_model.h"

namespace velmora {

class Headless : public Display, public KeySource, public Clock {
 public:
  Headless();
  Platform platform() { return Platform{*this, *this, *this}; }

  // The script, in the order the program meets it.
  Headless& Keys(std::string_view bytes);
  Headless& Key(uint8_t byte);
  Headless& Extended(uint8_t code);  // 0, then the scan code
  Headless& Up() { return Extended(scan::kUp); }
  Headless& Down() { return Extended(scan::kDown); }
  Headless& Enter() { return Key(key::kEnter); }
  Headless& Escape() { return Key(key::kEscape); }
  // Pointer events on a cell of the screen (1-80, 1-25), among the keys.
  Headless& Pointer(PointerEvent::Kind kind, int col, int row);
  // A click (or a tap): a press, then a release on the same cell.
  Headless& Click(int col, int row);
  // Notches of the wheel over a cell: towards the reader (down) for n > 0,
  // away (up) for n < 0.
  Headless& Wheel(int notches, int col = 40, int row = 13);
  // The program waits this long without a key (its time-outs run out).  A
  // look for a key without waiting (a time-out of 0) takes a millisecond of
  // it: Idle(n) lets the program do n pieces of work between two keys.
  Headless& Idle(int64_t ms);
  // A keyboard break (Ctrl-C) at this point.
  Headless& Break();
  // A signal to end at this point.
  Headless& Terminate();
  // Keeps a copy of the screen as presented when the program next waits for
  // a key after everything before this point has been read.
  Headless& Snapshot(const std::string& name);

  // When the script runs out, the program meets a break (default), so every
  // run ends.
  void SetTime(int hour, int minute, int second = 0);

  // Display
  void Present(const ScreenModel& model) override;
  void Beep() override { ++beeps_; }
  void Release(const ScreenModel& model, int first_row, int last_row) override;

  // KeySource
  bool KeyReady() override;
  bool WaitKey(int timeout_ms) override;
  uint8_t ReadKey() override;
  std::optional<PointerEvent> LastPointer() const override { return last_pointer_; }
  BreakKind TakeBreak() override;
  void FlushKeys() override;

  // Clock
  void WaitFrame() override;
  TimeOfDay Now() override;

  // What happened.
  const ScreenModel& Screen() const { return last_; }
  const ScreenModel& SnapshotOf(const std::string& name) const;
  bool HasSnapshot(const std::string& name) const { return snapshots_.count(name) > 0; }
  int64_t Frames() const { return frames_; }
  int64_t Presents() const { return presents_; }
  int Beeps() const { return beeps_; }
  int64_t ElapsedMicros() const { return elapsed_us_; }
  bool Released() const { return released_; }
  int ReleasedFirstRow() const { return released_first_; }
  int ReleasedLastRow() const { return released_last_; }
  bool ScriptDone() const { return script_.empty(); }

 private:
  struct Item {
    enum Kind { kKey, kIdle, kBreak, kTerminate, kSnapshot } kind;
    uint8_t byte = 0;
    int64_t ms = 0;
    std::string name;
    std::optional<PointerEvent> pointer;  // kKey: the byte is a pointer event's
  };
  void TakeSnapshots();

  std::deque<Item> script_;
  std::map<std::string, ScreenModel> snapshots_;
  ScreenModel last_;
  BreakKind pending_break_ = BreakKind::kNone;
  std::optional<PointerEvent> last_pointer_;
  int64_t frames_ = 0, presents_ = 0;
  int beeps_ = 0;
  int64_t elapsed_us_ = 0;
  int64_t day_start_us_ = 0;  // time of day at elapsed 0
  int empty_waits_ = 0;
  bool released_ = false;
  int released_first_ = 1, released_last_ = 0;
};

// Snapshots as text: a row's 80 glyphs in UTF-8, and its colours as two
// characters a cell in the colour-code notation (background, foreground:
// "07" light grey on black, "1F" white on blue).
std::string RowText(const ScreenModel& m, int row);
std::string RowColors(const ScreenModel& m, int row);
std::string ScreenText(const ScreenModel& m);  // 25 rows, each ended by "\n", trailing blanks cut

}  // namespace velmora
