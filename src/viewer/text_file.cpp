/*
 * Buffers lines in memory, each followed by CR LF, and writes them out once 64 KiB gather or on
 * Close. Create must come first. Any failure clears the buffer, closes the file and ends through
 * Fail, with the subsystem given at construction and the operation that failed.
 */
#include "viewer/text_file.h"

#include <cerrno>

#include "magazine/record_file.h"

namespace velmora {
namespace {
// A WriteLine that brings the buffer to this size or more flushes it at once.
constexpr size_t kFlushAt = 64 * 1024;
}  // namespace

TextFile::~TextFile() = default;

void TextFile::FailWith(int code, Op op) {
  pending_.clear();
  file_.Close();
  Fail(code, Place{subsystem_, op});
}

void TextFile::Create(const std::filesystem::path& name) {
  os::File file;
  if (const os::Error e = os::Open(name, os::Mode::kCreate, file))
    FailWith(ErrorForPath(e, name), kOpCreate);
  file_ = std::move(file);
  pending_.clear();
}

void TextFile::WriteLine(std::string_view line) {
  if (!file_.is_open()) FailWith(err::kFileNotOpen, kOpWrite);
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= kFlushAt) Flush();
}

void TextFile::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    os::Error e = 0;
    const int64_t n = os::Write(file_, pending_.data() + done, pending_.size() - done, e);
    if (n < 0) FailWith(e == ENOSPC ? err::kDiskWrite : ErrorFromErrno(e), kOpWrite);
    // A zero-byte write counts as a disk write failure, since `done` would otherwise never
    // advance.
    if (n == 0) FailWith(err::kDiskWrite, kOpWrite);
    done += static_cast<size_t>(n);
  }
  pending_.clear();
}

void TextFile::Close() {
  if (!file_.is_open()) FailWith(err::kFileNotOpen, kOpClose);
  Flush();
  if (const os::Error e = file_.Close()) FailWith(ErrorFromErrno(e), kOpClose);
}

}  // namespace velmora
