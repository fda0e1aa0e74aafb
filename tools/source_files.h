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
};

class DiskSourceFiles : public SourceFiles {
 public:
  explicit DiskSourceFiles(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::string> Read(const std::string& relative) const override;
  std::string Shown(const std::string& relative) const override;

 private:
  std::filesystem::path root_;
};

// Relative path -> content.
class MemorySourceFiles : public SourceFiles {
 public:
  std::map<std::string, std::string> files;
  std::optional<std::string> Read(const std::string& relative) const override;
  std::string Shown(const std::string& relative) const override { return relative; }
};

}  // namespace velmora::tool
