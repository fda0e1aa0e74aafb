// Tells when a file under a directory changes: written, made, removed or
// renamed, in the directory or any directory below it.  On Linux the
// kernel says so (inotify) and asking costs one read that never waits;
// elsewhere, and where the kernel refuses, each question compares the
// files' sizes and times with those of the question before.
#pragma once

#include <filesystem>
#include <memory>

namespace velmora::os {

class TreeWatch {
 public:
  virtual ~TreeWatch() = default;
  // True when anything has changed since the last call (or since the watch
  // was made); never waits.
  virtual bool Changed() = 0;
};

// The system's own way where it has one, else PollTree.
std::unique_ptr<TreeWatch> WatchTree(const std::filesystem::path& root);
// Compares the tree's files at each question.
std::unique_ptr<TreeWatch> PollTree(const std::filesystem::path& root);

}  // namespace velmora::os
