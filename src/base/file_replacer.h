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

#include <filesystem>
#include <string>
#include <string_view>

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

 private:
  int Flush();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  os::File file_;
  std::string pending_;
};

// The whole content at once.
int ReplaceFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace velmora
