/*
 * Stands in for display and keyboard by playing a script: the builder methods queue keys, pointer
 * events, idle pauses, breaks, terminations and snapshot markers, and the input calls consume them
 * in order. Time is simulated: elapsed_us_ grows only through idle pauses, zero-timeout looks and
 * WaitFrame, and Now adds it to a settable start of day. Present and Release keep the last screen,
 * which snapshot markers copy under a name.
 */
#include "platform/headless/headless.h"

#include <stdexcept>

#include "base/cp437.h"

namespace velmora {
namespace {
// Integer division gives 14285 microseconds per frame.
constexpr int64_t kFrameMicros = 1000000 / 70;
constexpr int64_t kDayMicros = 24LL * 3600 * 1000000;
}  // namespace

Headless::Headless() {
  SetTime(12, 0, 0);
}

Headless& Headless::Keys(std::string_view bytes) {
  for (char c : bytes) Key(static_cast<uint8_t>(c));
  return *this;
}
Headless& Headless::Key(uint8_t byte) {
  script_.push_back({Item::kKey, byte, 0, {}, std::nullopt});
  return *this;
}
Headless& Headless::Extended(uint8_t code) {
  return Key(key::kExtended).Key(code);
}
Headless& Headless::Pointer(PointerEvent::Kind kind, int col, int row) {
  const PointerEvent event{kind, col, row};
  // A pointer event is two key items, the extended prefix then scan::kPointer, both carrying the
  // event so ReadKey records it with either byte.
  script_.push_back({Item::kKey, key::kExtended, 0, {}, event});
  script_.push_back({Item::kKey, scan::kPointer, 0, {}, event});
  return *this;
}
Headless& Headless::Click(int col, int row) {
  return Pointer(PointerEvent::Kind::kPress, col, row)
      .Pointer(PointerEvent::Kind::kRelease, col, row);
}
Headless& Headless::Wheel(int notches, int col, int row) {
  const auto kind = notches > 0 ? PointerEvent::Kind::kWheelDown : PointerEvent::Kind::kWheelUp;
  // The sign picks the direction and the size the count: -3 queues three wheel-up events, 0 queues
  // none.
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) Pointer(kind, col, row);
  return *this;
}
Headless& Headless::Idle(int64_t ms) {
  script_.push_back({Item::kIdle, 0, ms, {}, std::nullopt});
  return *this;
}
Headless& Headless::Break() {
  script_.push_back({Item::kBreak, 0, 0, {}, std::nullopt});
  return *this;
}
Headless& Headless::Terminate() {
  script_.push_back({Item::kTerminate, 0, 0, {}, std::nullopt});
  return *this;
}
Headless& Headless::Snapshot(const std::string& name) {
  script_.push_back({Item::kSnapshot, 0, 0, name, std::nullopt});
  return *this;
}

void Headless::SetTime(int hour, int minute, int second) {
  // Subtracting elapsed_us_ makes Now read exactly the given time at this moment; the
  // constructor's noon with nothing elapsed gives 43,200,000,000.
  day_start_us_ = ((hour * 60LL + minute) * 60 + second) * 1000000 - elapsed_us_;
}

void Headless::Present(const ScreenModel& model) {
  last_ = model;
  ++presents_;
}

void Headless::Release(const ScreenModel& model, int first_row, int last_row) {
  last_ = model;
  released_ = true;
  released_first_ = first_row;
  released_last_ = last_row;
}

bool Headless::KeyReady() {
  // Breaks and signals come in as the script reaches them, even while the
  // program only asks whether a key is there.
  while (!script_.empty() &&
         (script_.front().kind == Item::kBreak || script_.front().kind == Item::kTerminate)) {
    pending_break_ =
        script_.front().kind == Item::kBreak ? BreakKind::kBreak : BreakKind::kTerminate;
    script_.pop_front();
  }
  // A pending break hides any key until TakeBreak clears it.
  return !script_.empty() && script_.front().kind == Item::kKey &&
         pending_break_ == BreakKind::kNone;
}

void Headless::TakeSnapshots() {
  while (!script_.empty() && script_.front().kind == Item::kSnapshot) {
    snapshots_[script_.front().name] = last_;
    script_.pop_front();
  }
}

bool Headless::WaitKey(int timeout_ms) {
  int64_t left_us = timeout_ms < 0 ? -1 : timeout_ms * 1000LL;
  for (;;) {
    TakeSnapshots();
    if (KeyReady()) return true;
    if (pending_break_ != BreakKind::kNone) return false;
    if (script_.empty()) {
      // The script is over: end the run as a break would.
      if (++empty_waits_ > 1000) throw std::runtime_error("headless run does not end");
      pending_break_ = BreakKind::kBreak;
      return false;
    }
    Item& idle = script_.front();  // only an idle pause is left at the front
    if (timeout_ms == 0) {
      // A look that finds no key lets a millisecond of the pause go by: a
      // script lets the program work that many times between keys.
      elapsed_us_ += 1000;
      // A 3 ms pause thus survives three zero-timeout looks, each returning false, before it is
      // dropped.
      if (--idle.ms <= 0) script_.pop_front();
      return false;
    }
    const int64_t want = idle.ms * 1000;
    // A timeout shorter than the pause eats part of it: a 50 ms pause under a 20 ms wait adds
    // 20,000 µs and leaves 30 ms.
    if (left_us >= 0 && left_us < want) {
      elapsed_us_ += left_us;
      idle.ms -= left_us / 1000;
      return false;
    }
    elapsed_us_ += want;
    if (left_us >= 0) left_us -= want;
    script_.pop_front();
    // With the timeout spent exactly, the answer is whether a key is now next; a negative timeout
    // keeps looping until a key, a break or the script's end.
    if (left_us == 0) return KeyReady();
  }
}

uint8_t Headless::ReadKey() {
  if (!KeyReady()) throw std::logic_error("ReadKey without a key");
  const uint8_t b = script_.front().byte;
  last_pointer_ = script_.front().pointer;
  script_.pop_front();
  return b;
}

BreakKind Headless::TakeBreak() {
  // Running KeyReady first lets a break at the front of the script be seen even when nothing has
  // asked for a key.
  if (pending_break_ == BreakKind::kNone) KeyReady();
  BreakKind b = pending_break_;
  pending_break_ = BreakKind::kNone;
  return b;
}

void Headless::FlushKeys() {
  while (!script_.empty() && script_.front().kind == Item::kKey) script_.pop_front();
}

void Headless::WaitFrame() {
  elapsed_us_ += kFrameMicros;
  ++frames_;
}

TimeOfDay Headless::Now() {
  // The double modulo keeps t within one day even when day_start_us_ is negative after a SetTime
  // late in a run.
  int64_t t = ((day_start_us_ + elapsed_us_) % kDayMicros + kDayMicros) % kDayMicros;
  TimeOfDay tod;
  tod.hundredths = static_cast<uint16_t>(t / 10000 % 100);
  int64_t s = t / 1000000;
  tod.second = static_cast<uint16_t>(s % 60);
  tod.minute = static_cast<uint16_t>(s / 60 % 60);
  tod.hour = static_cast<uint16_t>(s / 3600);
  return tod;
}

const ScreenModel& Headless::SnapshotOf(const std::string& name) const {
  auto it = snapshots_.find(name);
  if (it == snapshots_.end()) throw std::out_of_range("no snapshot " + name);
  return it->second;
}

std::string RowText(const ScreenModel& m, int row) {
  std::string bytes;
  // Columns are 1-based, and the cell bytes are CP437, converted to UTF-8 only once the row is
  // whole.
  for (int c = 1; c <= kScreenCols; ++c) bytes += static_cast<char>(m.at(c, row).ch);
  return Cp437ToUtf8(bytes);
}

std::string RowColors(const ScreenModel& m, int row) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c) {
    const Cell& cell = m.at(c, row);
    // Two hex digits per column, background first, so each row string is twice kScreenCols long.
    out += kHex[cell.bg()];
    out += kHex[cell.fg()];
  }
  return out;
}

std::string ScreenText(const ScreenModel& m) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string row = RowText(m, r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row;
    out += '\n';
  }
  return out;
}

}  // namespace velmora
