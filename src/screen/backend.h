// The three narrow interfaces between the console model and whatever shows
// it: a display, a key source and a clock.  Every back end implements them
// (src/platform/: the terminal, the Windows console, the page, the headless
// one for tests), the key source of those fed by a device through one key
// queue (screen/key_queue.h).
#pragma once

#include <cstdint>
#include <optional>

#include "screen/screen_model.h"

namespace velmora {

class Display {
 public:
  virtual ~Display() = default;
  // Takes the screen over (called once, after the data file is found).
  virtual void Acquire() {}
  // Shows the model as it is now: its cells through its palette, the cursor.
  virtual void Present(const ScreenModel& model) = 0;
  virtual void Beep() = 0;
  // Gives the screen back.  Rows first_row..last_row of the model (none when
  // first_row > last_row) are the last words of the program and are left
  // visible where the user will read them.
  virtual void Release(const ScreenModel& /*model*/, int /*first_row*/, int /*last_row*/) {}
};

enum class BreakKind {
  kNone,
  kBreak,      // Ctrl-C: "^C", then status 255
  kTerminate,  // a signal to end: status 255, nothing drawn
};

// The pointer (a mouse, a touch) over a cell of the screen: the main
// button pressed or let go, or one notch of the wheel.  Every back end that
// has a pointer reports these four, whatever its platform calls them.
struct PointerEvent {
  enum class Kind : uint8_t { kPress, kRelease, kWheelUp, kWheelDown };
  Kind kind = Kind::kPress;
  int col = 1, row = 1;  // the screen's cell, from 1
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// A pointer event comes in among the keys, in its turn, as an extended key
// of its own: 0, then scan::kPointer (screen/keys.h).  Code that knows
// nothing of pointers takes it as a key that does nothing.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // True when a key byte is waiting; never waits.
  virtual bool KeyReady() = 0;
  // Waits until a key byte or a break is there, at most timeout_ms
  // milliseconds (-1: no limit).  True when a key byte is ready.
  virtual bool WaitKey(int timeout_ms) = 0;
  // The next key byte; only after KeyReady() or WaitKey() said so.  An
  // extended key arrives as 0, then its scan code.
  virtual uint8_t ReadKey() = 0;
  // The pointer event that the byte last read belongs to; nothing when it
  // was a key's.
  virtual std::optional<PointerEvent> LastPointer() const = 0;
  // A break that has come in since the last call, taken once.  Cheap: it is
  // asked at every character written.
  virtual BreakKind TakeBreak() = 0;
  virtual void FlushKeys() = 0;
};

struct TimeOfDay {
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Returns at the start of the next display frame (70 per second).
  virtual void WaitFrame() = 0;
  virtual TimeOfDay Now() = 0;
};

// The three as the console takes them.  They stay three interfaces rather
// than one: the shared pieces fill one role each (platform/host/paced_display.h
// the display and the clock of the terminal and the Windows console,
// screen/key_queue.h the key source of every back end fed by a device), and
// a back end is made of those it needs.
struct Platform {
  Display& display;
  KeySource& keys;
  Clock& clock;
};

}  // namespace velmora
