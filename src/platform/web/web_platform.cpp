#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/cp437.h"
#include "platform/frame_schedule.h"
#include "platform/web/web_keys.h"

// clang-format off
// The cells as (character, attribute) pairs, the 16 text colours as 6-bit
// red, green, blue, the screen's text in UTF-8 (null when it is as last
// time), the cursor and the row of a list's highlighted item (0: none).
EM_JS(void, velmora_js_present, (const uint8_t* cells, const uint8_t* colors, const char* text, int col, int row, int visible, int marked), {
  Module.velmora.present(HEAPU8.slice(cells, cells + 4000), HEAPU8.slice(colors, colors + 48),
                         text ? UTF8ToString(text) : null, col, row, visible !== 0, marked);
});
EM_JS(void, velmora_js_beep, (), { Module.velmora.beep(); });
// The next key event: its key value into `out`, the modifiers as the
// result; -1 when none waits.  A pointer event is -2, with its kind, column
// and row in `pointer`.  The page's request to end the run at once (to start
// it again elsewhere) is -3.
EM_JS(int, velmora_js_next_key, (char* out, int capacity, int* pointer), {
  const e = Module.velmora.nextKey();
  if (!e) return -1;
  if (e.end) return -3;
  if (e.pointer !== undefined) {
    HEAP32.set([e.pointer, e.col, e.row], pointer >> 2);
    return -2;
  }
  stringToUTF8(e.key, out, capacity);
  return e.mods;
});
EM_JS(int, velmora_js_keys_waiting, (), { return Module.velmora.keysWaiting(); });
EM_ASYNC_JS(void, velmora_js_wait_key, (int timeout_ms), {
  await Module.velmora.waitKey(timeout_ms);
});
EM_ASYNC_JS(void, velmora_js_sleep_until, (double when_ms), {
  await Module.velmora.sleepUntil(when_ms);
});
EM_JS(double, velmora_js_now_ms, (), { return performance.now(); });
EM_JS(double, velmora_js_ms_of_day, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});
EM_JS(double, velmora_js_magazine_size, (), { return Module.velmora.magazineSize(); });
// Reads up to `len` bytes at `offset` of the page's magazine into `out`:
// the count, or -1 when the browser could not read the file.
EM_ASYNC_JS(int, velmora_js_read_slice, (double offset, uint8_t* out, int len), {
  const bytes = await Module.velmora.readSlice(offset, len);
  if (!bytes) return -1;
  HEAPU8.set(bytes, out);
  return bytes.length;
});
// clang-format on

namespace velmora {
namespace {

constexpr double kFrameMs = 1000.0 / 70;
// Frames this far behind are not made up.
constexpr double kFrameRestartMs = 200;

}  // namespace

void WebPlatform::Present(const ScreenModel& model) {
  std::array<uint8_t, kScreenCols * kScreenRows * 2> cells;
  for (size_t i = 0; i < model.cells.size(); ++i) {
    cells[2 * i] = model.cells[i].ch;
    cells[2 * i + 1] = model.cells[i].attr;
  }
  std::array<uint8_t, 48> colors;
  for (int c = 0; c < 16; ++c) {
    const RgbTriple rgb = model.Rgb(c);
    colors[3 * c] = rgb.red;
    colors[3 * c + 1] = rgb.green;
    colors[3 * c + 2] = rgb.blue;
  }
  // The text layer's rows, as the glyphs of code page 437, byte 0 a blank.
  const char* text = nullptr;
  if (!have_text_ || cells != last_cells_) {
    text_.clear();
    for (int r = 1; r <= kScreenRows; ++r) {
      std::string bytes;
      for (int c = 1; c <= kScreenCols; ++c) bytes += static_cast<char>(model.at(c, r).ch);
      text_ += Cp437ToUtf8(bytes);
      if (r < kScreenRows) text_ += '\n';
    }
    last_cells_ = cells;
    have_text_ = true;
    text = text_.c_str();
  }
  velmora_js_present(cells.data(), colors.data(), text, model.cursor_col, model.cursor_row,
                     model.cursor_visible, model.marked_row);
}

void WebPlatform::Beep() {
  velmora_js_beep();
}

// The page keeps the last screen as it is: it stays on view when the
// program has ended.
void WebPlatform::Release(const ScreenModel& model, int, int) {
  Present(model);
}

void WebPlatform::Pump() {
  char key[64];
  int pointer[3];
  for (;;) {
    const int mods = velmora_js_next_key(key, sizeof key, pointer);
    if (mods == -2) {
      const int kind = pointer[0];
      if (kind >= 0 && kind <= static_cast<int>(PointerEvent::Kind::kWheelDown)) {
        FeedPointer({static_cast<PointerEvent::Kind>(kind), pointer[1], pointer[2]});
      }
      continue;
    }
    if (mods == -3) {
      RaiseBreak(BreakKind::kTerminate);
      continue;
    }
    if (mods < 0) return;
    FeedKeys(WebKeyBytes(key, static_cast<unsigned>(mods)));
  }
}

void WebPlatform::WaitInput(std::optional<TimePoint> until) {
  Pump();
  if (until && *until <= std::chrono::steady_clock::now()) return;
  velmora_js_wait_key(until ? MillisUntil(*until) : -1);
  Pump();
}

void WebPlatform::CollectBreaks() {
  if (velmora_js_keys_waiting()) Pump();
}

void WebPlatform::WaitFrame() {
  const double now = velmora_js_now_ms();
  // Frames follow one another from the first of a run, so a wait that the
  // browser ends late is made up by the next ones and a fade keeps its
  // length.  A run ends when the program waited for a key or did something
  // else than wait for frames for a while, or when the browser has fallen
  // far behind.
  if (!frames_running_ || now - last_frame_ms_ > 2 * kFrameMs ||
      now > frame_epoch_ms_ + frame_index_ * kFrameMs + kFrameRestartMs) {
    frame_epoch_ms_ = now;
    frame_index_ = 0;
    frames_running_ = true;
  }
  ++frame_index_;
  // Always through the browser's event loop, even when the frame is due:
  // the page draws and takes keys meanwhile.
  velmora_js_sleep_until(frame_epoch_ms_ + frame_index_ * kFrameMs);
  last_frame_ms_ = velmora_js_now_ms();
}

TimeOfDay WebPlatform::Now() {
  const int64_t ms = static_cast<int64_t>(velmora_js_ms_of_day());
  TimeOfDay t;
  t.hundredths = static_cast<uint16_t>(ms / 10 % 100);
  t.second = static_cast<uint16_t>(ms / 1000 % 60);
  t.minute = static_cast<uint16_t>(ms / 60000 % 60);
  t.hour = static_cast<uint16_t>(ms / 3600000 % 24);
  return t;
}

namespace {

// The page's magazine, read through windows: a read that goes on forward
// from the last window (a scan, the article list's heads) doubles it up to
// a few megabytes, so a scan of the whole file asks the browser for a slice
// every few megabytes, not for every record; a read elsewhere (a far
// article, the last record) takes a small one, so that a file read over
// the network is not fetched megabytes at a time for a few records.  The
// last few small windows are kept: start-up goes from the file's head to its last
// record and back, an article opened from a link to its block and back to
// the screens.
class PageMagazine : public ByteSource {
 public:
  PageMagazine() : size_(static_cast<int64_t>(velmora_js_magazine_size())) {}
  int64_t Size() override { return size_; }
  int64_t ReadAt(int64_t offset, uint8_t* out, int64_t len) override {
    if (offset >= size_ || len <= 0) return 0;
    // A window that holds the offset serves what it has from there (the
    // record file asks again for the rest).
    const auto holds = [offset](const Window& w) {
      return offset >= w.start && offset < w.start + w.len;
    };
    if (!holds(windows_[last_])) {
      const auto kept = std::find_if(windows_.begin(), windows_.end(), holds);
      if (kept != windows_.end()) {
        last_ = static_cast<size_t>(kept - windows_.begin());
      } else if (const int64_t got = Fetch(offset, len); got < 0) {
        return got;
      }
    }
    Window& w = windows_[last_];
    w.used = ++uses_;
    const int64_t n = std::min(len, w.start + w.len - offset);
    std::memcpy(out, w.bytes.data() + (offset - w.start), static_cast<size_t>(n));
    return n;
  }

 private:
  struct Window {
    std::vector<uint8_t> bytes;
    int64_t start = 0;
    int64_t len = 0;
    uint64_t used = 0;  // when it was last read from
  };

  // Reads a window from `offset` in place of the one used longest ago.
  int64_t Fetch(int64_t offset, int64_t len) {
    const Window& last = windows_[last_];
    const int64_t end = last.start + last.len;
    const bool onward = last.len > 0 && offset >= end && offset - end <= last.len;
    next_ = onward ? std::min(2 * next_, kWindow) : kFirstWindow;
    const int64_t want = std::min(std::max(len, next_), size_ - offset);
    last_ = static_cast<size_t>(
        std::min_element(windows_.begin(), windows_.end(),
                         [](const Window& a, const Window& b) { return a.used < b.used; }) -
        windows_.begin());
    // A scan keeps one window only: its memory stays that of one window.
    if (want > kFirstWindow) {
      for (Window& other : windows_) other = Window();
    }
    Window& w = windows_[last_];
    w.bytes.resize(static_cast<size_t>(want));
    const int n =
        velmora_js_read_slice(static_cast<double>(offset), w.bytes.data(), static_cast<int>(want));
    w.start = offset;
    w.len = n < 0 ? 0 : n;
    return n < 0 ? -EIO : n;
  }

  static constexpr int64_t kWindow = 4 << 20;
  static constexpr int64_t kFirstWindow = 64 << 10;
  int64_t size_;
  std::array<Window, 3> windows_;
  size_t last_ = 0;  // the window read last
  uint64_t uses_ = 0;
  int64_t next_ = kFirstWindow;
};

}  // namespace

std::unique_ptr<ByteSource> OpenPageMagazine() {
  return std::make_unique<PageMagazine>();
}

}  // namespace velmora
