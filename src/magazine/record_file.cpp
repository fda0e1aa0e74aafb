/*
 * Reads and writes fixed-size records of a disk file, or of a file that a ByteSource serves,
 * keeping a position in records and the file's size in bytes. Reads go through Fill, which loads a
 * chunk of up to 64 KiB starting at the wanted record and runs the optional read check at most
 * every few milliseconds. Writes gather consecutive records in write_buf_ and go out through
 * Flush. Every read flushes pending writes first, and a write that overlaps the read buffer drops
 * it, so reads see what was written. Each failure goes through FailWith, which does not return.
 */
#include "magazine/record_file.h"

#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

constexpr int64_t kReadChunk = 64 * 1024;
constexpr size_t kWriteChunk = 64 * 1024;
// Well within a display frame (1/70 s).
constexpr std::chrono::milliseconds kCheckEvery{4};

}  // namespace

// An ENOENT becomes kPathNotFound only when the path has a parent that is not a directory or
// cannot be checked; a missing file in an existing directory falls through to ErrorFromErrno.
int ErrorForPath(int errno_value, const std::filesystem::path& path) {
  if (errno_value == ENOENT) {
    std::error_code ec;
    auto parent = path.parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return err::kPathNotFound;
  }
  return ErrorFromErrno(errno_value);
}

RecordFile::~RecordFile() {
  CloseQuietly();
}

void RecordFile::FailWith(int code, Op op) const {
  Fail(code, Place{subsystem_, op});
}

// A served file takes precedence over both `opened` and the disk; only the disk path ends in
// Adopt.
void RecordFile::Open(const std::filesystem::path& name, os::File opened) {
  CloseQuietly();
  if ((source_ = OpenByteSource(name))) {
    pos_ = 0;
    size_bytes_ = source_->Size();
    read_len_ = 0;
    write_buf_.clear();
    return;
  }
  // A file opened by the caller skips the probe and the kOther test; Adopt still refuses a
  // directory.
  if (opened.is_open()) return Adopt(std::move(opened));
  os::File file;
  if (const os::Error e = os::Open(name, os::Mode::kProbe, file))
    FailWith(ErrorForPath(e, name), kOpOpen);
  os::Info info;
  // A failed Stat is not reported here; Adopt stats again and reports it.
  if (os::Stat(file, info) == 0 && info.kind == os::Kind::kOther)
    FailWith(err::kAccessDenied, kOpOpen);
  Adopt(std::move(file));
}

void RecordFile::Adopt(os::File file) {
  CloseQuietly();
  os::Info info;
  // A directory stats without error, so EISDIR is supplied to give the report a code.
  if (os::Error e = os::Stat(file, info); e != 0 || info.kind == os::Kind::kDirectory) {
    if (e == 0) e = EISDIR;
    FailWith(ErrorFromErrno(e), kOpOpen);
  }
  file_ = std::move(file);
  pos_ = 0;
  size_bytes_ = info.size;
  read_len_ = 0;
  write_buf_.clear();
  // Starts the check interval now, so the first Fill does not run the check at once.
  last_check_ = std::chrono::steady_clock::now();
}

void RecordFile::Create(const std::filesystem::path& name) {
  CloseQuietly();
  os::File file;
  if (const os::Error e = os::Open(name, os::Mode::kCreateRead, file))
    FailWith(ErrorForPath(e, name), kOpCreate);
  file_ = std::move(file);
  pos_ = 0;
  size_bytes_ = 0;
  read_len_ = 0;
  write_buf_.clear();
  last_check_ = std::chrono::steady_clock::now();
}

// Partial writes continue from the bytes done, at the matching file offset. The buffer is cleared
// before failing so a later Close does not write the same records again; a zero-byte write is
// reported like ENOSPC.
void RecordFile::Flush() {
  size_t done = 0;
  while (done < write_buf_.size()) {
    os::Error e = 0;
    const int64_t n = os::WriteAt(file_, write_buf_.data() + done, write_buf_.size() - done,
                                  write_start_ + static_cast<int64_t>(done), e);
    if (n < 0) {
      write_buf_.clear();
      FailWith(e == ENOSPC ? err::kDiskWrite : ErrorFromErrno(e), kOpWrite);
    }
    if (n == 0) {
      write_buf_.clear();
      FailWith(err::kDiskWrite, kOpWrite);
    }
    done += static_cast<size_t>(n);
  }
  write_buf_.clear();
}

// Returns at once when the whole record is buffered. Otherwise reads from `at` until at least one
// record is in: a refill at record 10 starts at byte 2560 and can hold records 10 to 265.
void RecordFile::Fill(int64_t at) {
  if (at >= read_start_ && at + Text::kRecordSize <= read_start_ + read_len_) return;
  if (check_) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_check_ >= kCheckEvery) {
      last_check_ = now;
      read_len_ = 0;  // what was read stays consistent if the check throws
      check_();
    }
  }
  read_buf_.resize(kReadChunk);
  read_start_ = at;
  read_len_ = 0;
  while (read_len_ < Text::kRecordSize) {
    uint8_t* const into = read_buf_.data() + read_len_;
    const int64_t want = kReadChunk - read_len_;
    os::Error e = 0;
    int64_t n;
    if (source_) {
      n = source_->ReadAt(at + read_len_, into, want);
      // A source reports failure as a negated errno value.
      if (n < 0) e = static_cast<int>(-n);
    } else {
      n = os::ReadAt(file_, into, static_cast<size_t>(want), at + read_len_, e);
    }
    if (n < 0) {
      read_len_ = 0;
      FailWith(ErrorFromErrno(e), kOpRead);
    }
    if (n == 0) break;
    read_len_ += n;
  }
  // Less than one whole record before end of file is reported as reading past the end.
  if (read_len_ < Text::kRecordSize) {
    read_len_ = 0;
    FailWith(err::kReadPastEnd, kOpRead);
  }
}

Text RecordFile::Read() {
  if (!IsOpen()) FailWith(err::kFileNotOpen, kOpRead);
  if (!write_buf_.empty()) Flush();
  const int64_t at = static_cast<int64_t>(pos_) * Text::kRecordSize;
  Fill(at);
  Text line;
  std::memcpy(line.record(), read_buf_.data() + (at - read_start_), Text::kRecordSize);
  ++pos_;
  return line;
}

Text RecordFile::ReadUntil(const Text& marker) {
  if (!IsOpen()) FailWith(err::kFileNotOpen, kOpRead);
  if (!write_buf_.empty()) Flush();
  // The length byte and the text: what makes two records equal.
  const size_t compared = static_cast<size_t>(marker.size()) + 1;
  // Compares the length byte and text only, so for "-[ end ]-" ten bytes count. Each pass scans
  // every whole record left in the buffer, advancing pos_ past each; Fill then loads the next
  // chunk, and at end of file fails with kReadPastEnd, so a missing marker ends in that failure
  // rather than looping.
  for (;;) {
    int64_t at = static_cast<int64_t>(pos_) * Text::kRecordSize;
    Fill(at);
    const uint8_t* p = read_buf_.data() + (at - read_start_);
    const uint8_t* const end = read_buf_.data() + read_len_;
    for (; p + Text::kRecordSize <= end; p += Text::kRecordSize) {
      ++pos_;
      if (std::memcmp(p, marker.record(), compared) == 0) {
        Text line;
        std::memcpy(line.record(), p, Text::kRecordSize);
        return line;
      }
    }
  }
}

void RecordFile::Write(const Text& line) {
  if (!IsOpen()) FailWith(err::kFileNotOpen, kOpWrite);
  if (source_) FailWith(ErrorFromErrno(EBADF), kOpWrite);  // opened for reading
  const int64_t at = static_cast<int64_t>(pos_) * Text::kRecordSize;
  // write_buf_ holds one contiguous run from write_start_, so a record that does not follow it
  // (after a Seek) flushes the run first.
  if (!write_buf_.empty() && at != write_start_ + static_cast<int64_t>(write_buf_.size())) Flush();
  if (write_buf_.empty()) write_start_ = at;
  write_buf_.insert(write_buf_.end(), line.record(), line.record() + Text::kRecordSize);
  // What is read back must see this record.
  if (at < read_start_ + read_len_ && at + Text::kRecordSize > read_start_) read_len_ = 0;
  // Size and AtEnd rely on this size, not on the system.
  if (at + Text::kRecordSize > size_bytes_) size_bytes_ = at + Text::kRecordSize;
  ++pos_;
  if (write_buf_.size() >= kWriteChunk) Flush();
}

void RecordFile::Close() {
  if (!IsOpen()) FailWith(err::kFileNotOpen, kOpClose);
  if (source_) {
    source_.reset();
    return;
  }
  if (!write_buf_.empty()) {
    // On a failed flush the file is still closed before the failure goes on.
    try {
      Flush();
    } catch (...) {
      file_.Close();
      throw;
    }
  }
  if (const os::Error e = file_.Close()) FailWith(ErrorFromErrno(e), kOpClose);
}

FileStamp RecordFile::Stamp() const {
  // A served file has no device or times; the nonzero inode keeps its stamp from equalling the
  // empty stamp.
  if (source_) {
    FileStamp s;
    s.inode = 1;  // known
    s.size = source_->Size();
    return s;
  }
  os::Info info;
  if (!file_.is_open() || os::Stat(file_, info) != 0) return FileStamp{};
  FileStamp s;
  s.device = info.id.device;
  s.inode = info.id.number;
  s.size = info.size;
  s.modified_ns = info.modified_ns;
  s.changed_ns = info.changed_ns;
  return s;
}

// Drops unwritten records and ignores the close result, so it never fails; Open, Create, Adopt and
// the destructor all begin with it.
void RecordFile::CloseQuietly() {
  source_.reset();
  if (!file_.is_open()) return;
  write_buf_.clear();
  file_.Close();
}

}  // namespace velmora
