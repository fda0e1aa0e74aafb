// The work directory and the existence checks.  Every path is taken
// relative to the program's directory (the current directory of a real run;
// a scratch directory in tests).
//
// The work directory and its files are the reader's own and are never
// reached through a link: the directory is opened once, without following
// a link, and every work file is made (exclusively), opened, emptied and
// deleted relative to that descriptor, each time checked to be the very
// file the reader made.  A name that something else holds is never used and
// never deleted.  All the system's file calls of this module are in
// workdir.cpp, behind these few operations, and go through os/file.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/work_files.h"
#include "os/file.h"

namespace velmora {

// Places in the work directory's failure reports (subsystem 7).
namespace workdir_place {
inline constexpr Place kMakeDir{7, 1};    // making TEMP or a private work directory
inline constexpr Place kDelete{7, 2};     // deleting a work file
inline constexpr Place kRemoveDir{7, 3};  // removing the work directory
inline constexpr Place kFindData{7, 4};   // looking for the data file
inline constexpr Place kWorkFile{7, 5};   // making or opening a work file
inline constexpr Place kUnpack{7, 6};     // writing a magazine out of an archive
}  // namespace workdir_place

// A path as the user or the data wrote it: "\" is a directory separator too.
std::filesystem::path LocalPath(const std::filesystem::path& base, std::string name);

// True when the named file is a regular file that can be opened for reading;
// an empty name is never there.  A directory, a pipe or a device of that name
// is not (opening a pipe does not wait for a writer).
bool FileExists(const std::filesystem::path& base, const std::string& name);

// True when the path names a directory.  The path keeps at most 67
// characters; "TEMP", "TEMP\" and "TEMP/" all name the directory TEMP.
bool DirExists(const std::filesystem::path& base, std::string path);

// What looking for a file found: the file, nothing (`error` 0), or a
// failure to look (`error`, an errno value: no permission, no descriptor
// left...).  Only a missing entry, or one that is no regular file, is
// "nothing".  A file found is kept open (`opened`): what was checked is
// what is read, whatever takes its name afterwards.
struct Lookup {
  std::filesystem::path file;
  int error = 0;
  os::File opened;
};

// Looks at one named file as FileExists does, telling a failure from a
// missing file: opened once, without waiting (a pipe), and checked to be a
// regular file through that descriptor.
Lookup LookAt(const std::filesystem::path& file);

// What a path names, links followed: nothing, a directory, a regular file,
// or something else (a pipe, a device...); `error` is the errno value of a
// failure to look (0 when the path simply leads nowhere).
struct PathKind {
  enum Kind { kNothing, kDirectory, kFile, kOther } kind = kNothing;
  int error = 0;
};
PathKind KindOf(const std::filesystem::path& path);

// The magazine's data file in `dir`: "VELMORA.DAT", or when no file has
// exactly that name, a file whose name matches it ignoring case (the first
// in name order).
Lookup LookForDataFile(const std::filesystem::path& dir);

// The same, empty when there is none or the look failed.
std::filesystem::path FindDataFile(const std::filesystem::path& base);

// The run's work directory: TEMP beside the magazine, or a private
// directory of the run's own.
class WorkDir final : public WorkFiles {
 public:
  WorkDir() = default;
  // A private directory that is still there is removed (a fault of the
  // program must not leave one behind); TEMP is left to Clear().
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  // TEMP in `base`, made when absent, when this reader can have it: no
  // other reader works in `base` (a lock on the directory, which goes with
  // the process however it ends), TEMP is a directory and no link, it can
  // be written, neither work file name is taken, and a TEMP that was there
  // is the user's own (its owner, nobody else may write in it, and all it
  // holds is the user's).  Otherwise a private directory (OpenPrivate).
  void OpenBeside(const std::filesystem::path& base);
  // A fresh directory of mode 0700 under $TMPDIR, or /tmp when $TMPDIR is
  // unset or no directory can be made there (the system's temporary
  // directory on Windows); never one that another run made.  A failure ends
  // the program, and `Tried` then names where it tried.
  void OpenPrivate();
  const std::vector<std::filesystem::path>& Tried() const { return tried_; }

  bool IsOpen() const { return dir_.is_open(); }
  bool IsPrivate() const { return private_; }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path FilePath(const std::string& name) const { return path_ / os::PathOf(name); }

  // The work file `name` open for reading and writing, empty: made
  // exclusively the first time, emptied afterwards.  A failure ends the
  // program at `place`; so does a name taken by anything but the file the
  // reader made.
  os::File CreateFile(const std::string& name, Place place);
  // A work file the reader made, open for reading.
  os::File OpenFile(const std::string& name, Place place);

  // The magazine's work files, made and opened at the work file's place.
  os::File CreateWorkFile(const char* name) override {
    return CreateFile(name, workdir_place::kWorkFile);
  }
  os::File OpenWorkFile(const char* name) override {
    return OpenFile(name, workdir_place::kWorkFile);
  }
  std::filesystem::path WorkFilePath(const char* name) const override { return FilePath(name); }
  const std::filesystem::path& WorkDirPath() const override { return path_; }

  // True when `file` is, under any name, one of the files the reader made.
  bool Holds(const std::filesystem::path& file) const;

  // Deletes the files the reader made, then the directory: TEMP only when
  // it is then empty (the user's own files stay, and TEMP with them); a
  // failure ends the program, but not one to remove a TEMP that was there
  // before the run.  Does nothing when nothing is open.
  //
  // While a directory is open, a fault's signal handler removes the same
  // (os::CrashCleanup).
  void Clear();
  // The same without reporting anything (an end before the exit handler).
  void ClearQuietly() noexcept;

 private:
  struct Made {
    std::string name;
    uint64_t dev, ino;
  };
  void Adopt(os::Dir parent, std::string dir_name, os::Dir dir, bool is_private, bool made,
             std::filesystem::path path);
  void Close() noexcept;
  const Made* Find(const std::string& name) const;
  // Opens the work file `m`, failing unless it is still that very file.
  os::File OpenOwn(const Made& m, os::AtMode mode, Place place) const;

  os::Dir parent_;    // the directory that holds it
  os::DirLock lock_;  // on TEMP's directory, while this reader has TEMP
  os::Dir dir_;
  std::string dir_name_;
  uint64_t dir_dev_ = 0, dir_ino_ = 0;
  bool private_ = false;
  bool made_dir_ = false;  // this run made the directory
  std::filesystem::path path_;
  std::vector<std::filesystem::path> tried_;
  std::vector<Made> made_;
};

}  // namespace velmora
