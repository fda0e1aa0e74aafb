// The records of a data file, read by number: from memory (a file already
// split, in tests and the unpack) or from the file itself through a window
// of a few hundred records, so that a verb that walks the file holds only
// that window, whatever the file's size.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/text.h"

namespace velmora::tool {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Whole records; a last partial record does not count.
  virtual size_t size() const = 0;
  // Record i < size().  The reference holds until the next call.
  virtual const Text& at(size_t i) = 0;
};

class MemoryRecords : public RecordSource {
 public:
  explicit MemoryRecords(const std::vector<Text>& records) : records_(records) {}
  size_t size() const override { return records_.size(); }
  const Text& at(size_t i) override { return records_[i]; }

 private:
  const std::vector<Text>& records_;
};

class FileRecords : public RecordSource {
 public:
  // False when the file cannot be opened.
  bool Open(const std::filesystem::path& file);
  size_t size() const override { return size_; }
  // A record that cannot be read (the file shrank) reads as empty, and
  // failed() says so.
  const Text& at(size_t i) override;
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kWindow = 256;  // records: 64 KB
  std::ifstream in_;
  size_t size_ = 0;
  size_t first_ = 0;  // the window holds records first_ .. first_ + window_.size()
  std::vector<Text> window_;
  Text empty_;
  bool failed_ = false;
};

}  // namespace velmora::tool
