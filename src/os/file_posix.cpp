// The file calls on POSIX systems.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/file.h"

namespace velmora::os {
namespace {

// The one error that the other system has no number for: a full quota is a
// full disk.
Error LastError() {
  return errno == EDQUOT ? ENOSPC : errno;
}

int Fd(const File& f) {
  return static_cast<int>(f.native());
}

Info InfoOf(const struct stat& st) {
  Info info;
  info.kind = S_ISREG(st.st_mode)   ? Kind::kRegular
              : S_ISDIR(st.st_mode) ? Kind::kDirectory
                                    : Kind::kOther;
  info.size = st.st_size;
  info.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return info;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = other.native_;
    other.native_ = kNone;
  }
  return *this;
}

Error File::Close() noexcept {
  if (native_ == kNone) return 0;
  const int fd = static_cast<int>(native_);
  native_ = kNone;
  // After EINTR the descriptor is gone all the same (Linux): not an error.
  if (::close(fd) != 0 && errno != EINTR) return LastError();
  return 0;
}

Error Open(const std::filesystem::path& path, Mode mode, File& out) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kProbe:
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case Mode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::kCreateRead:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  int fd;
  do fd = ::open(path.c_str(), flags, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  out = File(fd);
  return 0;
}

Error Stat(const File& file, Info& out) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return LastError();
  out = InfoOf(st);
  return 0;
}

Error Stat(const std::filesystem::path& path, Info& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LastError();
  out = InfoOf(st);
  return 0;
}

Error LinkStat(const std::filesystem::path& path, Info& out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return LastError();
  out = InfoOf(st);
  return 0;
}

int64_t ReadAt(const File& file, void* buf, size_t size, int64_t offset, Error& error) {
  for (;;) {
    const ssize_t n = ::pread(Fd(file), buf, size, offset);
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = LastError();
      return -1;
    }
  }
}

int64_t WriteAt(const File& file, const void* buf, size_t size, int64_t offset, Error& error) {
  for (;;) {
    const ssize_t n = ::pwrite(Fd(file), buf, size, offset);
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = LastError();
      return -1;
    }
  }
}

int64_t Write(const File& file, const void* buf, size_t size, Error& error) {
  for (;;) {
    const ssize_t n = ::write(Fd(file), buf, size);
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = LastError();
      return -1;
    }
  }
}

Error MakeDir(const std::filesystem::path& path) {
  return ::mkdir(path.c_str(), 0755) == 0 ? 0 : LastError();
}

Error RemoveFile(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : LastError();
}

Error RemoveDir(const std::filesystem::path& path) {
  if (::rmdir(path.c_str()) == 0) return 0;
  // Some systems say EEXIST for a directory that is not empty.
  return errno == EEXIST ? ENOTEMPTY : LastError();
}

std::filesystem::path MakeUniqueDir(const std::filesystem::path& parent,
                                    const std::string& prefix) {
  std::string templ = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(templ.data())) return {};
  return templ;
}

DirLock::Result DirLock::TryLock(const std::filesystem::path& dir) {
  if (held_) return kLocked;
  File f;
  int fd;
  do fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return kUnavailable;
  f = File(fd);
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) return errno == EWOULDBLOCK ? kHeldByAnother : kUnavailable;
  handle_ = f.Release();
  held_ = true;
  return kLocked;
}

void DirLock::Unlock() noexcept {
  if (handle_ != File::kNone) ::close(static_cast<int>(handle_));
  handle_ = File::kNone;
  held_ = false;
}

}  // namespace velmora::os
