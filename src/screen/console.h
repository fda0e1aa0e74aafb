// The text console: an 80x25 screen of cells with an active window, a
// cursor, current colours and the keyboard.  Positions are 1-based and
// relative to the active window.
//
// The window, the cursor and the colours are what one drawing leaves to the
// next.  A drawing that needs a window or colours opens them with a
// ConsoleScope, which gives back what was current when it ends, so that no
// drawing depends on what another one left.
#pragma once

#include <optional>
#include <string_view>

#include "base/text.h"
#include "screen/backend.h"
#include "screen/screen_model.h"

namespace velmora {

// A foreground (0-15) and a background (0-7).
struct ColorPair {
  int foreground, background;
  friend constexpr bool operator==(const ColorPair&, const ColorPair&) = default;
};

// The active window, the cursor (in screen coordinates) and the colours.
struct ConsoleState {
  ScreenArea window;
  int cursor_col, cursor_row;
  ColorPair colors;
  friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};

class Console {
 public:
  explicit Console(Platform platform);

  // The window becomes active with the cursor at its first cell; an area
  // outside the screen changes nothing.
  void SetWindow(int x1, int y1, int x2, int y2);
  void SetWindow(const ScreenArea& area) {
    SetWindow(area.left, area.top, area.right, area.bottom);
  }
  void UseWholeScreen() { SetWindow(kWholeScreen); }
  void MoveCursor(int x, int y);
  int CursorColumn() const { return model_.cursor_col - x1_ + 1; }
  int CursorRow() const { return model_.cursor_row - y1_ + 1; }
  void ClearWindow();
  void ClearLineEnd();
  void InsertLine();
  void SetForeground(int color) { fg_ = static_cast<uint8_t>(color & 0x0F); }
  void SetBackground(int color) { bg_ = static_cast<uint8_t>(color & 0x07); }
  void SetColors(ColorPair colors) {
    SetForeground(colors.foreground);
    SetBackground(colors.background);
  }
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  ColorPair Colors() const { return {fg_, bg_}; }

  // What is current now, and all of it made current again (ConsoleScope).
  ConsoleState State() const;
  void Restore(const ConsoleState& state);
  void PutText(std::string_view bytes);
  void PutText(const Text& t) { PutText(t.view()); }
  void PutText(const char* s) { PutText(std::string_view(s)); }
  void PutChar(uint8_t byte);
  // The byte's glyph at the cursor, then one column right (wrapping like
  // PutChar), even for the bytes that PutChar acts on (7, 8, 10, 13): for
  // texts that must stay in the cells they were given.
  void PutGlyph(uint8_t byte);

  bool KeyWaiting();
  uint8_t GetKey();
  // The pointer event that the key last read stands for (its 0 or its
  // scan::kPointer); nothing after a key.
  std::optional<PointerEvent> Pointer() const { return platform_.keys.LastPointer(); }
  // The key that leaves a screen which any key leaves (the title, the
  // help): of an extended key only its 0 is taken; a pointer event is taken
  // whole, and of those only a press counts (a click, a tap).
  void GetAnyKey();
  // Shows the screen and waits for a key at most timeout_ms milliseconds
  // (-1: no limit).  True when a key is waiting.  A break ends the program.
  bool WaitForKey(int timeout_ms);

  // Reads what the keyboard has sent and ends the program if a break or a
  // signal to end has come: long reads call it between their chunks.
  void PollBreak();

  // Breaks are not looked at while off (the exit handler runs so).
  void SetBreakChecks(bool on) { break_checks_ = on; }
  // Ends the program if a break or a signal to end has come (long work
  // between two writes asks this now and then).
  void CheckBreak();

  // Asks the display to show the screen as it is now.
  void Present() { platform_.display.Present(model_); }

  ScreenModel& model() { return model_; }
  const ScreenModel& model() const { return model_; }
  Platform& platform() { return platform_; }

  // The active window, in screen coordinates.
  int WindowLeft() const { return x1_; }
  int WindowTop() const { return y1_; }
  int WindowRight() const { return x2_; }
  int WindowBottom() const { return y2_; }
  ScreenArea Window() const { return {x1_, y1_, x2_, y2_}; }

 private:
  void ScrollUp();
  void LineFeed();
  uint8_t Attr() const { return MakeAttr(fg_, bg_); }

  Platform platform_;
  ScreenModel model_;
  int x1_ = 1, y1_ = 1, x2_ = kScreenCols, y2_ = kScreenRows;
  uint8_t fg_ = 7, bg_ = 0;
  bool break_checks_ = true;
};

// A window, colours or both made current for as long as the scope lives;
// when it ends, by a return or an exception, what it changed comes back as
// it found it: the window with the cursor in it, the colours.  Scopes nest:
// each gives back what it found.
class ConsoleScope {
 public:
  // The window, the cursor at its first cell; the colours as they are.
  ConsoleScope(Console& con, const ScreenArea& window)
      : con_(con), saved_(con.State()), window_(true), colors_(false) {
    con.SetWindow(window);
  }
  // The colours; the window and the cursor as they are and go on.
  ConsoleScope(Console& con, ColorPair colors)
      : con_(con), saved_(con.State()), window_(false), colors_(true) {
    con.SetColors(colors);
  }
  ConsoleScope(Console& con, const ScreenArea& window, ColorPair colors)
      : con_(con), saved_(con.State()), window_(true), colors_(true) {
    con.SetWindow(window);
    con.SetColors(colors);
  }
  ~ConsoleScope();
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;

 private:
  Console& con_;
  ConsoleState saved_;
  bool window_, colors_;
};

}  // namespace velmora
