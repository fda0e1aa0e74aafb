#include "os/watch.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

namespace velmora::os {

#ifdef __linux__
namespace {

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

class Inotify : public TreeWatch {
 public:
  explicit Inotify(int fd) : fd_(fd) {}
  ~Inotify() override { ::close(fd_); }
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;

  // Watches `dir` and every directory below it; false when the root itself
  // cannot be watched.
  bool Add(const std::filesystem::path& dir) {
    if (::inotify_add_watch(fd_, dir.c_str(), kEvents) < 0) return false;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        dir, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code e;
      if (it->is_directory(e) && !it->is_symlink(e))
        ::inotify_add_watch(fd_, it->path().c_str(), kEvents);
    }
    return true;
  }

  bool Changed() override {
    bool changed = false;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      changed = true;
      // A directory made after the start is watched too: its files are
      // the as much as the others.
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len > 0)
          new_dirs_ = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    if (new_dirs_ && !root_.empty()) {
      Add(root_);  // a watch already there is kept, not doubled
      new_dirs_ = false;
    }
    return changed;
  }

  std::filesystem::path root_;

 private:
  int fd_;
  bool new_dirs_ = false;
};

}  // namespace
#endif

std::unique_ptr<TreeWatch> WatchTree(const std::filesystem::path& root) {
#ifdef __linux__
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd >= 0) {
    auto w = std::make_unique<Inotify>(fd);
    w->root_ = root;
    if (w->Add(root)) return w;
  }
#endif
  return PollTree(root);
}

}  // namespace velmora::os
