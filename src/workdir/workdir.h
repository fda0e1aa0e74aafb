// The work directory "TEMP" and the existence checks.  Every path is taken
// relative to the program's directory (the current directory of a real run;
// a scratch directory in tests).
#pragma once

#include <filesystem>
#include <string>

#include "os/file.h"

namespace velmora {

inline constexpr const char* kWorkDirName = "TEMP";
inline constexpr const char* kLanguageFileName = "LANGUAGE.DAT";
inline constexpr const char* kViewFileName = "VIEWFILE.DAT";

// A path as the user or the data wrote it: "\" is a directory separator too.
std::filesystem::path LocalPath(const std::filesystem::path& base, std::string name);

// True when the named file is a regular file that can be opened for reading;
// an empty name is never there.  A directory, a pipe or a device of that name
// is not (opening a pipe does not wait for a writer).
bool FileExists(const std::filesystem::path& base, const std::string& name);

// True when the path names a directory.  The path keeps at most 67
// characters; "TEMP", "TEMP\" and "TEMP/" all name the directory TEMP.
bool DirExists(const std::filesystem::path& base, std::string path);

// The magazine's data file: "VELMORA.DAT", or when no file has exactly that
// name, a file whose name matches it ignoring case.  Empty when none exists.
std::filesystem::path FindDataFile(const std::filesystem::path& base);

// Creates TEMP when it is absent; a failure ends the program.
void MakeWorkDir(const std::filesystem::path& base);

// Deletes the program's two work files from TEMP and removes TEMP when it is
// then empty.  Files that the program did not put there stay, and so does
// TEMP with them.  A failed deletion or removal ends the program.
void ClearWorkDir(const std::filesystem::path& base);

// Keeps a second reader out of the directory while the first one works in
// it: an exclusive lock on the directory itself, taken before TEMP is used.
// No file is made for it, and it goes with the process however that ends.
class DirLock {
 public:
  DirLock() = default;
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

  // False when another reader holds the directory.  Where no lock can be had
  // at all (a file system without locks, a directory that cannot be opened)
  // the reader goes on without one: true.
  bool TryLock(const std::filesystem::path& base);

 private:
  os::DirLock lock_;
};

}  // namespace velmora
