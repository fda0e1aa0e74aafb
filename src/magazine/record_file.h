// A file of 256-byte text records with a position counted in records.
// Every failure ends the program (FileFailure) with the report's number:
// 100 for a short read, 101 for a short write, 103 for closing a file that is
// not open, the system's failure mapped otherwise.
//
// Sequential reads and writes go through a buffer, so a scan of the whole
// magazine costs a few system calls, not one per record.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/failure.h"
#include "base/text.h"
#include "magazine/byte_source.h"
#include "os/file.h"

namespace velmora {

// What tells one state of a file from another without reading it: its
// identity, size and times of change.  A write in place changes the times.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modified_ns = 0, changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class RecordFile {
 public:
  // `subsystem` is the first half of the place in a failure report.
  explicit RecordFile(uint16_t subsystem) : subsystem_(subsystem) {}
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens an existing file for reading; position 0.  A file that a
  // ByteSource serves is read through it; otherwise `opened`, when open, is
  // the file, already opened under that name.  A name is opened without
  // waiting (a pipe) and must be a regular file.
  void Open(const std::filesystem::path& name, os::File opened = {});
  // Creates the file, or empties an existing one; read and write; position 0.
  void Create(const std::filesystem::path& name);
  // Takes over a file opened elsewhere (a work file); position 0.
  void Adopt(os::File file);
  void Seek(int32_t n) { pos_ = n < 0 ? 0 : n; }
  // The record at the position, all 256 bytes; position + 1.
  Text Read();
  // Reads records until one equals `marker` and returns it, as repeated
  // Reads would; the records before it are compared where they stand in the
  // buffer instead of being copied out one by one.
  Text ReadUntil(const Text& marker);
  void Write(const Text& line);
  int32_t Position() const { return pos_; }
  int32_t Size() const { return static_cast<int32_t>(size_bytes_ / Text::kRecordSize); }
  bool AtEnd() const { return static_cast<int64_t>(pos_) * Text::kRecordSize >= size_bytes_; }
  void Close();
  bool IsOpen() const { return file_.is_open() || source_ != nullptr; }
  // The open file's stamp now; the empty stamp when it is not open or
  // cannot be asked.  A served file cannot change while it is open: its
  // stamp is its size.
  FileStamp Stamp() const;
  // Forgets the records held in the read buffer, so that the next read sees
  // the file as it is now (it has changed since they were read).
  void DropReadBuffer() { read_len_ = 0; }
  // Closes without reporting anything (the end of the program's clean-up).
  void CloseQuietly();

  // Called between the reads from the disk, a few milliseconds apart at
  // most, so that a break or a signal to end is answered within a frame
  // during the scan of a huge file; it ends the program by throwing.
  void SetReadCheck(std::function<void()> check) { check_ = std::move(check); }

  // Operation numbers, the second half of the place in a report.
  enum Op : uint16_t { kOpOpen = 1, kOpCreate, kOpRead, kOpWrite, kOpClose };

 private:
  [[noreturn]] void FailWith(int code, Op op) const;
  void Flush();
  // Makes the read buffer hold the record at byte offset `at`.
  void Fill(int64_t at);

  uint16_t subsystem_;
  os::File file_;
  std::unique_ptr<ByteSource> source_;  // instead of file_ for a served file
  int32_t pos_ = 0;
  int64_t size_bytes_ = 0;
  // Read buffer: bytes [read_start_, read_start_ + read_len_) of the file.
  std::vector<uint8_t> read_buf_;
  int64_t read_start_ = 0;
  int64_t read_len_ = 0;
  // Write buffer: records waiting to go to the file from write_start_ on.
  std::vector<uint8_t> write_buf_;
  int64_t write_start_ = 0;
  std::function<void()> check_;
  std::chrono::steady_clock::time_point last_check_{};
};

// The report's number for a failed open or create of `path`: a missing
// directory on the way is "path not found" rather than "file not found".
int ErrorForPath(int errno_value, const std::filesystem::path& path);

}  // namespace velmora
