// The host screen on POSIX systems: the terminal of /dev/tty.
#include "platform/host.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal.h"

namespace velmora {
namespace {

// Wraps the opened terminal so that callers see it only as a HostScreen; platform and Restore both
// pass straight to it.
class TerminalHost : public HostScreen {
 public:
  explicit TerminalHost(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {}
  Platform platform() override { return terminal_->platform(); }
  void Restore() noexcept override { terminal_->Restore(); }

 private:
  std::unique_ptr<Terminal> terminal_;
};

}  // namespace

void PrepareProcess() {
  signals::IgnoreWriteSignals();
}

// Always opens /dev/tty; a failed open gives null, with `error` passed on to Terminal::Open.
std::unique_ptr<HostScreen> OpenHostScreen(std::string* error, bool pointer) {
  std::unique_ptr<Terminal> terminal = Terminal::Open(error, "/dev/tty", pointer);
  if (!terminal) return nullptr;
  return std::make_unique<TerminalHost>(std::move(terminal));
}

// Works through Terminal's static RestoreActive, so no HostScreen object is needed.
void RestoreHostScreen() noexcept {
  Terminal::RestoreActive();
}

}  // namespace velmora
