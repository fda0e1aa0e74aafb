// The back end of a process without a terminal.  The only run that it can
// serve is the one that ends before the screen is taken over (no data
// file): those lines are printed as plain text on standard output.  Taking
// the screen over fails with a one-line message on standard error.
#pragma once

#include <string>

#include "screen/backend.h"

namespace velmora {

inline constexpr int kNoTerminalStatus = 1;

class LineDisplay : public Display, public KeySource, public Clock {
 public:
  explicit LineDisplay(std::string reason) : reason_(std::move(reason)) {}
  Platform platform() { return Platform{*this, *this, *this}; }

  // Says why there is no screen and ends the program with kNoTerminalStatus.
  void Acquire() override;
  void Present(const ScreenModel&) override {}
  void Beep() override {}
  void Release(const ScreenModel& model, int first_row, int last_row) override;

  bool KeyReady() override { return false; }
  // Nothing can be typed: a wait for a key ends the program (it cannot come
  // to that, as the screen is never taken over).
  bool WaitKey(int timeout_ms) override;
  uint8_t ReadKey() override;
  std::optional<PointerEvent> LastPointer() const override { return std::nullopt; }
  BreakKind TakeBreak() override { return BreakKind::kNone; }
  void FlushKeys() override {}

  void WaitFrame() override {}
  TimeOfDay Now() override;

 private:
  std::string reason_;
};

}  // namespace velmora
