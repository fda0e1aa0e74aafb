// The unpack: a data file back to the sources that the build reads.
//
// A file in the usual layout (the build's own) gives the plain sources:
// manifest, screen files, one file per article.  Any other file gives the
// record layout: a manifest "layout: records" and records.txt, which lists
// every record in order, so that the build makes the same texts again.
//
// The file is read through a window of records, a few times from its first
// record to its last: once to see its layout, once to build the sources in
// memory a batch of records at a time and compare what the build makes of
// them with the records they come from, once to write them, each file as
// soon as it is complete.  Nothing is written unless every batch gives its
// records back, so the memory used does not grow with the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_replacer.h"
#include "base/text.h"
#include "magazine/writer.h"
#include "source_files.h"

namespace velmora::tool {

// The records of a data file, by number, and the bytes of a last partial
// record.
class Records {
 public:
  virtual ~Records() = default;
  virtual size_t size() const = 0;
  // The record at `i` < size().
  virtual Text At(size_t i) const = 0;
  virtual const std::string& tail() const = 0;
};

// A data file held whole in memory (tests, the reader view).
struct DataFile : Records {
  std::vector<Text> records;
  std::string tail_bytes;
  size_t size() const override { return records.size(); }
  Text At(size_t i) const override { return records[i]; }
  const std::string& tail() const override { return tail_bytes; }
};
DataFile SplitRecords(const std::string& bytes);

// A data file read from a stream through a few blocks of records kept in
// memory.  A failure to read shows as empty records and Failed().
class StreamRecords : public Records {
 public:
  explicit StreamRecords(std::istream& in);
  ~StreamRecords() override;
  size_t size() const override { return size_; }
  Text At(size_t i) const override;
  const std::string& tail() const override { return tail_; }
  bool Failed() const { return failed_; }

 private:
  struct Block;
  std::istream& in_;
  size_t size_ = 0;
  std::string tail_;
  mutable bool failed_ = false;
  mutable std::vector<std::unique_ptr<Block>> blocks_;  // the most recently used first
};

// Where the sources go: whole files, and files written a part at a time
// (the manifest, the records list), complete at Finish.
class SourceSink {
 public:
  virtual ~SourceSink() = default;
  virtual bool Put(const std::string& relative, const std::string& content) = 0;
  virtual bool Append(const std::string& relative, std::string_view content) = 0;
  virtual bool Finish() = 0;
};

class MemorySink : public SourceSink {
 public:
  MemorySourceFiles files;
  bool Put(const std::string& relative, const std::string& content) override;
  bool Append(const std::string& relative, std::string_view content) override;
  bool Finish() override { return true; }
};

// Writes each file under a directory as it comes, through a hidden file
// renamed into place.  `failed` names the file that could not be written, and why.
class DirectorySink : public SourceSink {
 public:
  explicit DirectorySink(std::filesystem::path dir);
  ~DirectorySink() override;
  bool Put(const std::string& relative, const std::string& content) override;
  bool Append(const std::string& relative, std::string_view content) override;
  bool Finish() override;
  size_t files() const { return files_; }
  std::string failed;

 private:
  bool Prepare(const std::filesystem::path& p);
  std::filesystem::path dir_;
  std::vector<std::pair<std::string, std::unique_ptr<FileReplacer>>> open_;
  size_t files_ = 0;
};

// Writes to `sink` the sources whose build gives the file's texts back: the
// plain form when that holds, else the record layout.  Whether the record
// layout was written; nothing when neither form gives the texts back (a
// fault of the tool), or the sink failed.
struct UnpackOutcome {
  bool written = false;
  bool records_layout = false;
};
UnpackOutcome UnpackTo(const Records& file, SourceSink& sink);

struct UnpackResult {
  MemorySourceFiles files;
  bool records_layout = false;
};
// The same, into memory (tests).
std::optional<UnpackResult> Unpack(const Records& file);

}  // namespace velmora::tool
