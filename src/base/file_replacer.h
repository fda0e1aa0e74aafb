// Writing a file so that its name only ever stands for a whole file.  The
// bytes go to a new, hidden file beside the target (made exclusively, so
// never through a link planted there), which is flushed to the disk and then
// renamed over the target.  A link of the target's name is replaced, never
// followed; a failure on the way (a full disk, a file size limit) removes the
// new file and leaves the target as it was.  A target that exists and is not
// a regular file or a link (a directory, a pipe, a device, a socket) is never
// opened and never replaced: a write to it could block or go elsewhere.
// The new file keeps a replaced file's permission bits only when that file
// was the user's own, and never its set-user-ID, set-group-ID or sticky
// bits; otherwise it has the ordinary permissions of a new file.
//
// Every writer of user-visible files uses this: the reader's saved articles
// and every file the magazine tool writes.  Results are errno values (0 for
// success), so each caller reports failures its own way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "os/file.h"

namespace velmora {

class FileReplacer {
 public:
  FileReplacer() = default;
  ~FileReplacer() { Abandon(); }
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // Makes the hidden file in the target's directory.  EISDIR for a
  // directory, EEXIST for another file that is not regular.
  int Begin(const std::filesystem::path& target);
  int Write(std::string_view bytes);
  // Flushes, closes and renames into place.  After a failure the hidden file
  // is gone.
  int Commit();
  // Removes the hidden file, if any (the destructor does it too).
  void Abandon() noexcept;
  // For FileBatch: flushes and closes the hidden file, on the disk only
  // when `sync`, without renaming it; its name goes to `temp`, and it is
  // then the caller's.
  int Close(bool sync, std::filesystem::path& temp);

 private:
  int Flush();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  os::File file_;
  std::string pending_;
};

// The whole content at once.
int ReplaceFile(const std::filesystem::path& target, std::string_view bytes);

// Many files replaced as ReplaceFile does each, at a fraction of its
// cost: each is written whole to its hidden file as it is added, and
// Commit puts them all on the disk with one call for each file system
// (where the system has one; otherwise each file as it is added), then
// gives each its name, in the order added.  Until then no target changes;
// what is not committed is removed.
class FileBatch {
 public:
  FileBatch() = default;
  ~FileBatch() { Abandon(); }
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

  int Add(const std::filesystem::path& target, std::string_view bytes);
  // After a failure, what was not yet renamed is gone.
  int Commit();
  void Abandon() noexcept;

 private:
  struct Pending {
    std::filesystem::path temp, target;
  };
  std::vector<Pending> pending_;
  std::vector<std::filesystem::path> dirs_;  // one on each file system written to
  std::vector<uint64_t> devices_;
  int sync_each_ = -1;  // unknown until the first file: 1 where volumes cannot be synced
};

}  // namespace velmora
