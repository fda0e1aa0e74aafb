#include "viewer/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "magazine/record_file.h"

namespace velmora {
namespace {
constexpr size_t kFlushAt = 64 * 1024;
}  // namespace

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::FailWith(int code, Op op) {
  pending_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Fail(code, Place{subsystem_, op});
}

void TextFile::Create(const std::filesystem::path& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) FailWith(ErrorForPath(errno, name), kOpCreate);
  fd_ = fd;
  pending_.clear();
}

void TextFile::WriteLine(std::string_view line) {
  if (fd_ < 0) FailWith(err::kFileNotOpen, kOpWrite);
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= kFlushAt) Flush();
}

void TextFile::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWith(errno == ENOSPC ? err::kDiskWrite : ErrorFromErrno(errno), kOpWrite);
    if (n == 0) FailWith(err::kDiskWrite, kOpWrite);
    done += static_cast<size_t>(n);
  }
  pending_.clear();
}

void TextFile::Close() {
  if (fd_ < 0) FailWith(err::kFileNotOpen, kOpClose);
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) FailWith(ErrorFromErrno(errno), kOpClose);
}

}  // namespace velmora
