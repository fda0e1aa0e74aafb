// Where the build reads its source files from: a directory on disk, or
// files held in memory (the unpack's own trial build, and tests).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velmora::tool {

// The whole content of a file, or nothing when it cannot be read or is not
// a regular file.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Why the tool will not read `file` as a data file, or empty when it is a
// regular file that can be opened.  A directory, a pipe or a device
// (/dev/zero) is no issue of a magazine; opening a pipe does not wait.
std::string InputProblem(const std::filesystem::path& file);

class SourceFiles {
 public:
  virtual ~SourceFiles() = default;
  // The content of the file at a path relative to the source directory.
  virtual std::optional<std::string> Read(const std::string& relative) const = 0;
  // The name to show in messages.
  virtual std::string Shown(const std::string& relative) const = 0;
  // Why Read gave nothing ("No such file or directory", "a directory").
  virtual std::string WhyUnreadable(const std::string& relative) const = 0;
  // Writes a file anew (through a temporary file and a rename); 0 or an
  // errno value.
  virtual int Replace(const std::string& relative, const std::string& content) const = 0;
};

class DiskSourceFiles : public SourceFiles {
 public:
  explicit DiskSourceFiles(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::string> Read(const std::string& relative) const override;
  std::string Shown(const std::string& relative) const override;
  std::string WhyUnreadable(const std::string& relative) const override;
  int Replace(const std::string& relative, const std::string& content) const override;

 private:
  std::filesystem::path root_;
};

// Relative path -> content.
class MemorySourceFiles : public SourceFiles {
 public:
  mutable std::map<std::string, std::string> files;
  std::optional<std::string> Read(const std::string& relative) const override;
  std::string Shown(const std::string& relative) const override { return relative; }
  std::string WhyUnreadable(const std::string&) const override { return "no such file"; }
  int Replace(const std::string& relative, const std::string& content) const override {
    files[relative] = content;
    return 0;
  }
};

// Why the tool cannot read `file` (a missing file, no permission, a
// directory...), in words, or empty when it can.
std::string ReadProblemReason(const std::filesystem::path& file);

}  // namespace velmora::tool
