// The Windows console back end: the host screen on Windows (host.h).
//
// It shows the screen model on the process's console (CONIN$ and CONOUT$,
// whatever standard input and output are), reads keys from its input
// records and paces display frames on a waitable timer.  Two ways to draw:
//  - cells (the default): a screen buffer of the program's own, made active
//    at Acquire(), written as console cells (WriteConsoleOutputW); its colour
//    table holds the palette's colours, so a fade rewrites the table only;
//  - VT: the terminal renderer's bytes in 24-bit colour, for a console that
//    interprets them (Windows Terminal, where a colour table set by the
//    program is not shown).  Chosen when WT_SESSION says so and the console
//    takes the VT mode; VELMORA_CONSOLE=cells or =vt decides otherwise.
//
// Ctrl-C and Ctrl-Break come through the control handler as the keyboard
// break; closing the console window, logging off or shutting down as a
// termination, and the handler holds the system back (its few seconds)
// until the program has ended through its exit handler.  The input and
// output modes, the code page, the colour table, the cursor and the active
// screen buffer are put back at Release(), at Restore() and in the
// destructor, whichever comes first.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "platform/host/host.h"
#include "platform/host/paced_display.h"
#include "platform/renderer.h"
#include "platform/windows/console_cells.h"
#include "screen/key_queue.h"

namespace velmora {
namespace {

// The underline cursor of the text screen, in percent of the cell.
constexpr DWORD kCursorSize = 15;
// How long the control handler lets the program end after the console is
// closed (the system allows a few seconds in all).
constexpr DWORD kCloseWaitMs = 4000;
// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which MinGW's headers lack.
constexpr DWORD kHighResolutionTimer = 0x00000002;

using SteadyClock = std::chrono::steady_clock;

enum Flag : unsigned { kInterruptFlag = 1, kTerminateFlag = 2 };
std::atomic<unsigned> g_flags{0};
std::atomic<HANDLE> g_wake{nullptr};   // set when a flag is raised
std::atomic<HANDLE> g_ended{nullptr};  // set once the console is given back

BOOL WINAPI OnControl(DWORD type) {
  const bool interrupt = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
  g_flags.fetch_or(interrupt ? kInterruptFlag : kTerminateFlag);
  if (HANDLE wake = g_wake.load()) ::SetEvent(wake);
  if (!interrupt) {
    // The process ends when this returns: first the program's own end.
    if (HANDLE ended = g_ended.load()) ::WaitForSingleObject(ended, kCloseWaitMs);
  }
  return TRUE;
}

bool GetInfo(HANDLE out, CONSOLE_SCREEN_BUFFER_INFOEX& info) {
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  return ::GetConsoleScreenBufferInfoEx(out, &info);
}

// Sets a buffer's colour table.  Setting the table sets the window too, and
// some consoles take the window's size one cell short: it is put back.
void SetColorTable(HANDLE out, const uint32_t* table) {
  CONSOLE_SCREEN_BUFFER_INFOEX info;
  if (!GetInfo(out, info)) return;
  const SMALL_RECT window = info.srWindow;
  std::memcpy(info.ColorTable, table, sizeof info.ColorTable);
  ::SetConsoleScreenBufferInfoEx(out, &info);
  CONSOLE_SCREEN_BUFFER_INFOEX after;
  if (GetInfo(out, after) && std::memcmp(&after.srWindow, &window, sizeof window) != 0)
    ::SetConsoleWindowInfo(out, TRUE, &window);
}

class WinConsole : public HostScreen, public PacedDisplay, public QueuedKeySource {
 public:
  WinConsole(HANDLE in, HANDLE out, bool vt, bool pointer)
      : in_(in), out_(out), vt_(vt), pointer_(pointer) {
    wake_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ended_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A high-resolution timer where the system has one (Windows 10 1803
    // on); the ordinary one steps by the scheduler's tick otherwise.
    timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    if (!timer_) timer_ = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }
  ~WinConsole() override {
    Restore();
    for (HANDLE h : {wake_, ended_, timer_, in_, out_})
      if (h) ::CloseHandle(h);
  }
  WinConsole(const WinConsole&) = delete;
  WinConsole& operator=(const WinConsole&) = delete;

  Platform platform() override { return Platform{*this, *this, *this}; }

  void Restore() noexcept override {
    GiveBack();
    if (installed_) {
      ::SetConsoleCtrlHandler(OnControl, FALSE);
      installed_ = false;
      g_wake.store(nullptr);
    }
    if (active_ == this) active_ = nullptr;
    // The program has ended as far as the console is concerned: a control
    // handler that waits for that may let the system go on.
    if (ended_) ::SetEvent(ended_);
  }
  static void RestoreActive() noexcept {
    if (active_) active_->Restore();
  }

  // ---- Display ----
  void Acquire() override {
    g_flags.store(0);
    g_wake.store(wake_);
    g_ended.store(ended_);
    ::ResetEvent(ended_);
    ::SetConsoleCtrlHandler(OnControl, TRUE);
    installed_ = true;
    active_ = this;
    TakeOver();
  }

  void Beep() override {
    if (held_) ::WriteConsoleW(vt_ ? out_ : screen_, L"\a", 1, nullptr, nullptr);
  }

  void Release(const ScreenModel& model, int first_row, int last_row) override {
    Restore();
    if (first_row <= last_row) WriteLines(model, first_row, last_row);
  }

 private:
  using TimePoint = SteadyClock::time_point;

  // ---- PacedDisplay ----
  bool Ending() const override { return gone_ || (g_flags.load() & kTerminateFlag); }
  void WaitUntil(TimePoint deadline) override { WaitInput(deadline); }

  // ---- QueuedKeySource ----
  void CollectBreaks() override {
    if (gone_) RaiseBreak(BreakKind::kTerminate);
    if (g_flags.load(std::memory_order_relaxed) != 0) {
      const unsigned flags = g_flags.exchange(0);
      RaiseBreak(flags & kTerminateFlag ? BreakKind::kTerminate : BreakKind::kBreak);
    }
  }
  bool BreakWaiting() const override { return g_flags.load() != 0; }

  void TakeOver() {
    ::GetConsoleMode(in_, &saved_in_mode_);
    ::GetConsoleMode(out_, &saved_out_mode_);
    saved_output_cp_ = ::GetConsoleOutputCP();
    have_saved_info_ = GetInfo(out_, saved_info_);
    have_saved_cursor_ = ::GetConsoleCursorInfo(out_, &saved_cursor_);
    // Keys one by one, Ctrl-C as a control event, no mouse selection; the
    // mouse's records unless the user keeps the mouse for the console.
    ::SetConsoleMode(in_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                              (pointer_ ? ENABLE_MOUSE_INPUT : 0));
    if (vt_) {
      ::SetConsoleMode(out_, saved_out_mode_ | ENABLE_PROCESSED_OUTPUT |
                                 ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
      ::SetConsoleOutputCP(CP_UTF8);
      options_.depth = ColorDepth::kTrueColor;
      WriteVt(TakeOverBytes(options_));
      term_.Invalidate();
    } else {
      screen_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
      if (screen_ == INVALID_HANDLE_VALUE) screen_ = nullptr;
      if (!screen_) {
        gone_ = true;
        RaiseBreak(BreakKind::kTerminate);
        return;
      }
      FitBuffer(out_);
      ::SetConsoleActiveScreenBuffer(screen_);
      table_set_ = false;
      shown_valid_ = false;
    }
    held_ = true;
  }

  // The program's buffer: the size of the window of `from`, so that nothing
  // scrolls; the screen centred in it, as in a terminal, or the notice when
  // it is smaller than the screen.
  void FitBuffer(HANDLE from) {
    CONSOLE_SCREEN_BUFFER_INFOEX info;
    SHORT cols = kScreenCols, rows = kScreenRows;
    if (GetInfo(from, info)) {
      cols = std::max<SHORT>(1, info.srWindow.Right - info.srWindow.Left + 1);
      rows = std::max<SHORT>(1, info.srWindow.Bottom - info.srWindow.Top + 1);
    }
    // A buffer is never smaller than its window: the window first when it
    // shrinks.
    const SMALL_RECT window{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
    ::SetConsoleWindowInfo(screen_, TRUE, &window);
    ::SetConsoleScreenBufferSize(screen_, COORD{cols, rows});
    ::SetConsoleWindowInfo(screen_, TRUE, &window);
    cols_ = cols;
    rows_ = rows;
    options_.left = CentredLeft(cols_);
    options_.top = CentredTop(rows_);
    clear_first_ = true;
    shown_valid_ = false;
  }

  bool TooSmall() const { return !vt_ && (cols_ < kScreenCols || rows_ < kScreenRows); }
  bool KeysDropped() const override { return held_ && TooSmall(); }

  // The whole buffer blank on black: the margin around the screen.
  void ClearBuffer() {
    const DWORD count = static_cast<DWORD>(cols_) * static_cast<DWORD>(rows_);
    DWORD done = 0;
    ::FillConsoleOutputAttribute(screen_, 0, count, COORD{0, 0}, &done);
    ::FillConsoleOutputCharacterW(screen_, L' ', count, COORD{0, 0}, &done);
  }

  // The notice in place of the screen, drawn once for a size.
  void DrawTooSmall() {
    if (!clear_first_) return;
    const std::vector<ConsoleCell> cells = TooSmallCells(cols_, rows_);
    std::vector<CHAR_INFO> buf(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      buf[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].ch);
      buf[i].Attributes = cells[i].attr;
    }
    SMALL_RECT region{0, 0, static_cast<SHORT>(cols_ - 1), static_cast<SHORT>(rows_ - 1)};
    ::WriteConsoleOutputW(screen_, buf.data(),
                          COORD{static_cast<SHORT>(cols_), static_cast<SHORT>(rows_)}, COORD{0, 0},
                          &region);
    const CONSOLE_CURSOR_INFO hidden{kCursorSize, FALSE};
    ::SetConsoleCursorInfo(screen_, &hidden);
    clear_first_ = false;
  }

  // A size change of the program's buffer (the user resized the window):
  // the buffer fitted to the new window and everything drawn again.
  void Resized() {
    CONSOLE_SCREEN_BUFFER_INFOEX info;
    if (!screen_ || !GetInfo(screen_, info)) return;
    const int cols = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (cols == cols_ && rows == rows_ && info.dwSize.X == cols_ && info.dwSize.Y == rows_) return;
    FitBuffer(screen_);
    Draw();
  }

  void GiveBack() noexcept {
    if (!held_) return;
    held_ = false;
    if (vt_) {
      WriteVt(RestoreBytes(options_));
      term_.Invalidate();
    } else {
      ::SetConsoleActiveScreenBuffer(out_);
      if (screen_) ::CloseHandle(screen_);
      screen_ = nullptr;
    }
    // The colour table may be the console's rather than the buffer's.
    CONSOLE_SCREEN_BUFFER_INFOEX now;
    if (have_saved_info_ && GetInfo(out_, now) &&
        std::memcmp(now.ColorTable, saved_info_.ColorTable, sizeof now.ColorTable) != 0) {
      SetColorTable(out_, reinterpret_cast<const uint32_t*>(saved_info_.ColorTable));
    }
    if (have_saved_cursor_) ::SetConsoleCursorInfo(out_, &saved_cursor_);
    ::SetConsoleOutputCP(saved_output_cp_);
    ::SetConsoleMode(out_, saved_out_mode_);
    // Keys typed and not read would go to the shell.
    ::FlushConsoleInputBuffer(in_);
    ::SetConsoleMode(in_, saved_in_mode_);
  }

  void Draw() override {
    if (!held_ || gone_ || !have_last()) return;
    if (vt_) {
      WriteVt(RenderFrame(term_, last(), options_));
      return;
    }
    const ColorTable table = ColorTableOf(last().palette);
    if (!table_set_ || table != table_) {
      SetColorTable(screen_, table.data());
      table_ = table;
      table_set_ = true;
    }
    // The notice is drawn through the colour table too, and fades with it.
    if (TooSmall()) return DrawTooSmall();
    if (clear_first_) {
      ClearBuffer();
      clear_first_ = false;
      shown_valid_ = false;
    }
    const ConsoleCells cells = CellsOf(last());
    if (!shown_valid_ || cells != shown_) {
      CHAR_INFO buf[kScreenCols * kScreenRows];
      for (size_t i = 0; i < cells.size(); ++i) {
        buf[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].ch);
        buf[i].Attributes = cells[i].attr;
      }
      const SHORT left = static_cast<SHORT>(options_.left), top = static_cast<SHORT>(options_.top);
      SMALL_RECT region{left, top, static_cast<SHORT>(left + kScreenCols - 1),
                        static_cast<SHORT>(top + kScreenRows - 1)};
      if (!::WriteConsoleOutputW(screen_, buf, COORD{kScreenCols, kScreenRows}, COORD{0, 0},
                                 &region)) {
        shown_valid_ = false;
        return;
      }
      shown_ = cells;
      shown_valid_ = true;
    }
    const ScreenModel& model = last();
    const CONSOLE_CURSOR_INFO cursor{kCursorSize, model.cursor_visible ? TRUE : FALSE};
    ::SetConsoleCursorInfo(screen_, &cursor);
    if (model.cursor_visible) {
      ::SetConsoleCursorPosition(screen_,
                                 COORD{static_cast<SHORT>(options_.left + model.cursor_col - 1),
                                       static_cast<SHORT>(options_.top + model.cursor_row - 1)});
    }
  }

  void WriteVt(const std::string& bytes) noexcept {
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD n = 0;
      if (!::WriteFile(out_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr) ||
          n == 0) {
        return;
      }
      done += n;
    }
  }

  // The last words, at the cursor of the console's own buffer, in their
  // colours, up to LastWordsEnd.
  void WriteLines(const ScreenModel& model, int first_row, int last_row) {
    const WORD plain = have_saved_info_ ? saved_info_.wAttributes : 0x07;
    for (int row = std::max(first_row, 1); row <= std::min(last_row, kScreenRows); ++row) {
      const int end = LastWordsEnd(model, row);
      std::wstring run;
      WORD attr = 0;
      auto flush = [&] {
        if (run.empty()) return;
        ::SetConsoleTextAttribute(out_, attr);
        ::WriteConsoleW(out_, run.data(), static_cast<DWORD>(run.size()), nullptr, nullptr);
        run.clear();
      };
      for (int col = 1; col <= end; ++col) {
        const Cell& c = model.at(col, row);
        const WORD a = c.attr & 0x7F;
        if (a != attr) flush();
        attr = a;
        run += static_cast<wchar_t>(c.ch == 0 ? u' ' : Cp437ToUnicode(c.ch));
      }
      flush();
      ::SetConsoleTextAttribute(out_, plain);
      ::WriteConsoleW(out_, L"\r\n", 2, nullptr, nullptr);
    }
  }

  // Waits for input or a control event, at most until `until` (none: no
  // limit), on the timer for a wait of its own, then reads the input that
  // is there.
  void WaitInput(std::optional<TimePoint> until) override {
    HANDLE handles[3] = {in_, wake_, nullptr};
    DWORD count = 2;
    DWORD wait = until ? static_cast<DWORD>(MillisUntil(*until)) : INFINITE;
    if (wait > 0 && wait != INFINITE && timer_) {
      LARGE_INTEGER due;
      due.QuadPart = -std::max<int64_t>(
          1, std::chrono::duration_cast<std::chrono::nanoseconds>(*until - SteadyClock::now())
                     .count() /
                 100);
      if (::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
        handles[count++] = timer_;
        wait = INFINITE;
      }
    }
    const DWORD r = ::WaitForMultipleObjects(count, handles, FALSE, wait);
    if (count == 3) ::CancelWaitableTimer(timer_);
    if (r == WAIT_FAILED) {
      gone_ = true;
      return;
    }
    ReadInput();
  }

  void ReadInput() {
    for (;;) {
      DWORD available = 0;
      if (!::GetNumberOfConsoleInputEvents(in_, &available)) {
        gone_ = true;
        return;
      }
      if (available == 0) return;
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (!::ReadConsoleInputW(in_, records, std::min<DWORD>(available, 64), &got)) {
        gone_ = true;
        return;
      }
      for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& rec = records[i];
        // A terminal may reflow what it shows when its size changes; a
        // buffer of cells keeps them (and setting its colour table reports
        // a size change each time).
        if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT && held_ && vt_) {
          term_.Invalidate();
          Draw();
        }
        // In the program's buffer, a change of the window's size only.
        if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT && held_ && !vt_) Resized();
        if (rec.EventType == MOUSE_EVENT) {
          const MOUSE_EVENT_RECORD& m = rec.Event.MouseEvent;
          std::vector<PointerEvent> events;
          if (TooSmall()) continue;
          mouse_.Feed({m.dwMousePosition.X - options_.left, m.dwMousePosition.Y - options_.top,
                       m.dwButtonState, m.dwEventFlags},
                      events);
          for (const PointerEvent& e : events) FeedPointer(e);
          continue;
        }
        if (rec.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
        ConsoleKeyEvent e;
        e.down = k.bKeyDown;
        e.repeat = k.wRepeatCount;
        e.virtual_key = k.wVirtualKeyCode;
        e.scan_code = k.wVirtualScanCode;
        e.unit = static_cast<char16_t>(k.uChar.UnicodeChar);
        e.modifiers = k.dwControlKeyState;
        std::string bytes;
        reader_.Feed(e, bytes);
        // Ctrl-C as a key (the console did not take it as a control
        // event) is the keyboard break all the same.
        FeedKeys(bytes);
      }
    }
  }

  HANDLE in_, out_;
  bool vt_;
  bool pointer_;
  HANDLE screen_ = nullptr;
  HANDLE wake_ = nullptr, ended_ = nullptr, timer_ = nullptr;

  DWORD saved_in_mode_ = 0, saved_out_mode_ = 0;
  UINT saved_output_cp_ = 0;
  CONSOLE_SCREEN_BUFFER_INFOEX saved_info_{};
  bool have_saved_info_ = false;
  CONSOLE_CURSOR_INFO saved_cursor_{};
  bool have_saved_cursor_ = false;

  bool installed_ = false;
  bool held_ = false;
  // The window's size, in cells, and the screen or the notice drawn again
  // in full at the next frame.
  int cols_ = kScreenCols, rows_ = kScreenRows;
  bool clear_first_ = true;
  bool gone_ = false;

  RenderOptions options_;
  TermState term_;
  ColorTable table_{};
  bool table_set_ = false;
  ConsoleCells shown_{};
  bool shown_valid_ = false;

  ConsoleKeyReader reader_;
  ConsoleMouseReader mouse_;

  static WinConsole* active_;
};

WinConsole* WinConsole::active_ = nullptr;

HANDLE OpenConsoleFile(const wchar_t* name) {
  HANDLE h = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// VT output: asked for, or Windows Terminal's console when it takes the
// mode (tried on the handle, then put back).
bool WantVt(HANDLE out) {
  const char* choice = std::getenv("VELMORA_CONSOLE");
  if (choice && std::strcmp(choice, "cells") == 0) return false;
  const bool asked = choice && std::strcmp(choice, "vt") == 0;
  if (!asked && !std::getenv("WT_SESSION")) return false;
  DWORD mode = 0;
  if (!::GetConsoleMode(out, &mode)) return false;
  if (!::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  ::SetConsoleMode(out, mode);
  return true;
}

}  // namespace

void PrepareProcess() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::unique_ptr<HostScreen> OpenHostScreen(std::string* error, bool pointer) {
  HANDLE in = OpenConsoleFile(L"CONIN$");
  HANDLE out = OpenConsoleFile(L"CONOUT$");
  DWORD mode = 0;
  if (!in || !out || !::GetConsoleMode(in, &mode) || !::GetConsoleMode(out, &mode)) {
    if (error) *error = "the process has no console";
    if (in) ::CloseHandle(in);
    if (out) ::CloseHandle(out);
    return nullptr;
  }
  return std::make_unique<WinConsole>(in, out, WantVt(out), pointer);
}

void RestoreHostScreen() noexcept {
  WinConsole::RestoreActive();
}

TimeOfDay LocalTimeOfDay() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  TimeOfDay t;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond > 59 ? 59 : st.wSecond;
  t.hundredths = static_cast<uint16_t>(st.wMilliseconds / 10);
  return t;
}

}  // namespace velmora
