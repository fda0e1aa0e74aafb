// What the benchmark's parts share: timing, figures as text, the peak
// memory of this process, and a magazine loaded on a headless back end that
// notes when things happened.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"
#include "issues.h"
#include "magazine/layout.h"
#include "platform/headless/headless.h"
#include "reading/reading.h"
#include "viewer/viewer.h"
#include "workdir/workdir.h"

namespace velmora::bench {

using SteadyClock = std::chrono::steady_clock;

inline double Since(SteadyClock::time_point t0) {
  return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

template <typename F>
double BestOf(int runs, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

inline std::string Ms(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f ms", s * 1000);
  return b;
}

inline std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// This process's peak resident memory in kB (VmHWM), -1 when unknown.
inline int64_t PeakRssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

// This benchmark program run again with `args` (an internal mode that
// measures one thing in a fresh process): the number it prints, or -1.
inline int64_t NumberFromChild(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    std::vector<char*> argv{const_cast<char*>("velmora_bench")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  char buf[64] = {};
  const ssize_t got = ::read(fds[0], buf, sizeof buf - 1);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return got > 0 ? std::atoll(buf) : -1;
}

// The headless back end with the wall-clock times of what the program did:
// the title screen drawn, the first wait for a key, the first row of the
// article list's window filled (search results).
class Probe : public Headless {
 public:
  void Present(const ScreenModel& model) override {
    if (!title_ && RowText(model, 1).rfind(kTitleFirstLine, 0) == 0) title_ = SteadyClock::now();
    if (!listed_ &&
        RowText(model, kArticleListArea.top).find_first_not_of(' ') != std::string::npos)
      listed_ = SteadyClock::now();
    Headless::Present(model);
  }
  bool WaitKey(int timeout_ms) override {
    if (!first_wait_) first_wait_ = SteadyClock::now();
    return Headless::WaitKey(timeout_ms);
  }
  std::optional<SteadyClock::time_point> title_, first_wait_, listed_;
};

// A magazine loaded as start-up loads it, for opening articles directly.
struct Open {
  explicit Open(const std::filesystem::path& dir) : con(p.platform()), fader(con), mag(dir) {
    mag.work_dir.OpenBeside(dir);
    mag.Load(FindDataFile(dir));
  }
  ~Open() {
    mag.CloseFilesQuietly();
    try {
      mag.work_dir.Clear();
    } catch (...) {
    }
  }
  // From the call to the viewer's first wait for a key: the article copied
  // to its work file and the screen drawn.
  double View(int32_t number) {
    p.first_wait_.reset();
    const auto t0 = SteadyClock::now();
    try {
      ViewArticle(reading, number);  // the script is empty: a break ends the view
    } catch (const ProgramEnd&) {
    }
    if (!p.first_wait_) throw std::runtime_error("the viewer never waited for a key");
    return std::chrono::duration<double>(*p.first_wait_ - t0).count();
  }
  Probe p;
  Console con;
  Fader fader;
  Magazine mag;
  Reading reading{con, fader, mag};
};

}  // namespace velmora::bench
