#include "base/file_replacer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {
namespace {

constexpr size_t kFlushAt = 64 * 1024;

}  // namespace

int FileReplacer::Begin(const std::filesystem::path& target) {
  Abandon();
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return EISDIR;
  struct stat st {};
  bool keep_mode = false;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return EEXIST;
    keep_mode = S_ISREG(st.st_mode);
  } else if (errno != ENOENT) {
    return errno;
  }
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path temp =
        dir / (".velmora-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
    // O_EXCL: a name that anything holds, a planted link included, is not
    // used.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    // A file that is replaced keeps its permissions.
    if (keep_mode) ::fchmod(fd, st.st_mode & 07777);
    fd_ = fd;
    target_ = target;
    temp_ = temp;
    pending_.clear();
    return 0;
  }
  return EEXIST;
}

int FileReplacer::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  pending_ += bytes;
  return pending_.size() >= kFlushAt ? Flush() : 0;
}

int FileReplacer::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      Abandon();
      return e;
    }
    if (n == 0) {
      Abandon();
      return ENOSPC;
    }
    done += static_cast<size_t>(n);
  }
  pending_.clear();
  return 0;
}

int FileReplacer::Commit() {
  if (fd_ < 0) return EBADF;
  if (int e = Flush()) return e;
  // On the disk before it takes the name: the old file is lost only once the
  // new one is whole.  File systems without it say EINVAL.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    const int e = errno;
    Abandon();
    return e;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    const int e = errno;
    Abandon();
    return e;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    Abandon();
    return e;
  }
  temp_.clear();
  return 0;
}

void FileReplacer::Abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  pending_.clear();
}

int ReplaceFile(const std::filesystem::path& target, std::string_view bytes) {
  FileReplacer file;
  if (int e = file.Begin(target)) return e;
  if (int e = file.Write(bytes)) return e;
  return file.Commit();
}

}  // namespace velmora
