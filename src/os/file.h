// The operating system's file calls, and the one place that knows whose they
// are: file_posix.cpp or file_windows.cpp is built, never both, and no other
// file of the program asks which system it runs on.
//
// The layer is thin on purpose: an owned handle, reads and writes at an
// offset, a file's kind, size and identity, directories, and the reader's
// lock on its directory.  Every failure comes back as an errno value of the
// C library (ENOENT, EACCES, ENOSPC, ...), the Windows side translating its
// own codes, so that a failure gets the same report number on both systems.
// Interrupted calls are retried here, unless the process has been told to
// end (SetEndPending): then they fail with EINTR, and the caller's end
// comes at once rather than after a call that may never return.  Files are
// always binary: no system in this layer rewrites line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::os {

// 0, or the errno value of a failure.
using Error = int;

// Says whether the process has been told to end (null: never).  Set by the
// terminal back end while its signal handlers are in place.
void SetEndPending(bool (*pending)());

// An open file or directory, closed with the object.  `native` is a POSIX
// descriptor or a Windows handle.
class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(File&& other) noexcept : native_(other.native_) { other.native_ = kNone; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      native_ = other.native_;
      other.native_ = kNone;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return native_ != kNone; }
  // Closes the file (when open) and says whether that failed.
  Error Close() noexcept;

  static constexpr intptr_t kNone = -1;
  explicit File(intptr_t native) : native_(native) {}
  intptr_t native() const { return native_; }
  // Gives the handle up without closing it.
  intptr_t Release() {
    const intptr_t n = native_;
    native_ = kNone;
    return n;
  }

 private:
  intptr_t native_ = kNone;
};

enum class Mode {
  kRead,        // an existing file, for reading
  kProbe,       // for reading, without waiting on a pipe that has no writer
  kCreate,      // created or emptied, for writing
  kCreateRead,  // created or emptied, for reading and writing
  kCreateNew    // a new file for writing; EEXIST when the name is taken, even
                // by a link
};

// Opens `path`; on success `out` holds the file.  Files made here get the
// ordinary permissions (rw-r--r-- less the umask on POSIX).
Error Open(const std::filesystem::path& path, Mode mode, File& out);

// kLink only from LinkStat and StatAt: a symbolic link (a reparse point on
// Windows) seen as itself.
enum class Kind { kRegular, kDirectory, kLink, kOther };

// What makes a file the same file under any name: its device and its number
// there (inode; volume serial and file index on Windows).
struct FileId {
  uint64_t device = 0;
  uint64_t number = 0;
  bool operator==(const FileId&) const = default;
};

struct Info {
  Kind kind = Kind::kOther;
  int64_t size = 0;
  FileId id;
  // The permission bits (POSIX); on Windows 0444 for a read-only file, 0666
  // otherwise.
  uint32_t mode = 0;
  // Owned by the user this process acts as (POSIX: the effective user);
  // always on Windows, where a file's access comes from its directory.
  bool mine = false;
  // When the content last changed, and when the file's content or its entry
  // last changed (the last write on Windows, which keeps no such time), in
  // nanoseconds of the system's clock: with the size and the identity they
  // tell whether a file changed while it was open.
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
};

Error Stat(const File& file, Info& out);
// By name, following symbolic links.
Error Stat(const std::filesystem::path& path, Info& out);
// By name, the link itself when the name is a symbolic link.
Error LinkStat(const std::filesystem::path& path, Info& out);

// Reads at most `size` bytes at byte `offset`: the count read (0 at the end
// of the file), or -1 with `error` set.
int64_t ReadAt(const File& file, void* buf, size_t size, int64_t offset, Error& error);
// Writes at most `size` bytes at byte `offset`: the count written, or -1.
int64_t WriteAt(const File& file, const void* buf, size_t size, int64_t offset, Error& error);
// Writes at the file's own position, which then moves on.
int64_t Write(const File& file, const void* buf, size_t size, Error& error);

// Gives the file the permission bits `mode` (POSIX).  Windows: nothing; a
// file takes its access list from its directory.
Error SetMode(const File& file, uint32_t mode);
// On the disk before this returns (fsync; FlushFileBuffers).
Error Sync(const File& file);
// Everything written to the file system that holds `path` on the disk
// before this returns (Linux's syncfs); ENOSYS where the system has no such
// call, and then only Sync of each file does it.
Error SyncVolume(const std::filesystem::path& path);
// Renames `from` to `to`, replacing a file or a link of that name; on
// Windows not a read-only file (EACCES).
Error Rename(const std::filesystem::path& from, const std::filesystem::path& to);
// This process's number, for names that no other process uses at once.
unsigned long ProcessId();

Error MakeDir(const std::filesystem::path& path);
Error RemoveFile(const std::filesystem::path& path);
// Only an empty directory; a directory with files in it is ENOTEMPTY.
Error RemoveDir(const std::filesystem::path& path);

// Truncates (or extends with zeros) the file to `length` bytes.
Error Truncate(const File& file, int64_t length);

// A directory held open, for calls relative to it that never follow a link
// in the last name.  POSIX: its descriptor (openat and kin).  Windows: its
// handle and its path; each name under it is opened without following a
// reparse point and refused when it is one.
class Dir {
 public:
  bool is_open() const { return handle_.is_open(); }
  const File& handle() const { return handle_; }
  const std::filesystem::path& path() const { return path_; }
  Error Close() noexcept { return handle_.Close(); }

 private:
  friend Error OpenDir(const std::filesystem::path&, Dir&);
  friend Error OpenDirAt(const Dir&, const std::string&, Dir&);
  File handle_;
  std::filesystem::path path_;
};

// The directory `path` (links followed: it is where the user pointed).
Error OpenDir(const std::filesystem::path& path, Dir& out);
// The directory `name` in `parent`; ENOTDIR or ELOOP when it is a link or no
// directory.
Error OpenDirAt(const Dir& parent, const std::string& name, Dir& out);
// Makes `name` in `parent` (rwxr-xr-x less the umask); EEXIST when taken.
Error MakeDirAt(const Dir& parent, const std::string& name);
// Removes the file, or the empty directory, `name` from `parent`; a link is
// removed itself.
Error RemoveAt(const Dir& parent, const std::string& name, bool directory);
// What `name` in `dir` is, the link itself when it is one.
Error StatAt(const Dir& dir, const std::string& name, Info& out);

// Every open is made without waiting: a pipe or a device in a file's place
// is never waited on (its kind is for the caller to check).
enum class AtMode {
  kRead,       // an existing file, for reading
  kReadWrite,  // an existing file, for reading and writing
  kCreateNew   // a new file, only the user's (rw-------), for reading and
               // writing; EEXIST when the name is taken, even by a link
};
// Opens `name` in `dir`, never through a link (ELOOP).
Error OpenAt(const Dir& dir, const std::string& name, AtMode mode, File& out);
// True when files can be made and removed in the directory by this process.
bool CanWrite(const Dir& dir);

// The names in a directory ("." and ".." left out), in no set order.
Error ListDir(const std::filesystem::path& path, std::vector<std::string>& names);

// Where the user's temporary files go: $TMPDIR or /tmp; on Windows the
// system's answer (TMP, TEMP, the profile's own).
std::filesystem::path TempDir();
// Where they go when the user named nowhere usable: /tmp; on Windows the
// system's answer again.
std::filesystem::path SystemTempDir();

// True when the directory and every entry in it belong to this process's
// user, and nobody else may write in it (POSIX: its owner is the effective
// user, it is not writable by group or others).  Always true on Windows,
// whose directories take their access list from where they are.
bool IsOwnOnly(const Dir& dir);

// What a crash removes (a fault's signal handler, which cannot wait for the
// program's own end): the files the reader made in its work directory,
// each only while its name still holds that very file, then the directory
// itself when it is then empty and still the one that was opened.  The
// descriptors of `parent` and `dir` must stay open while it is armed.
// `owner` tells one work directory from another: only its owner disarms it.
void ArmCrashCleanup(const void* owner, const Dir& parent, const std::string& dir_name,
                     FileId dir_id, const Dir& dir);
void AddCrashCleanupFile(const void* owner, const std::string& name, FileId id);
void DisarmCrashCleanup(const void* owner);
// Runs the clean-up when armed, once, with async-signal-safe calls only
// (fstatat, unlinkat); nothing on Windows.
void CrashCleanup() noexcept;

// True when the process's standard output is a terminal (a console).
bool StandardOutputIsTerminal();

// The environment variable that names the temporary directory first: TMPDIR;
// TMP on Windows.
extern const char* const kTempDirVariable;
// Sets an environment variable of the process, or removes it (null).
void SetEnvironment(const char* name, const char* value);

// A new directory, only the user's, with a name that nothing had:
// `parent`/`prefix` and a few random characters.  Empty on failure.
std::filesystem::path MakeUniqueDir(const std::filesystem::path& parent, const std::string& prefix);

// The reader's lock on its directory: exclusive between every reader (two in
// one process too), given up with the object or when the process ends,
// however it ends.  No file is made for it.
class DirLock {
 public:
  enum Result { kLocked, kHeldByAnother, kUnavailable };
  DirLock() = default;
  ~DirLock() { Unlock(); }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

  // kUnavailable: no lock can be had here at all (a file system without
  // locks, a directory that cannot be opened).
  Result TryLock(const std::filesystem::path& dir);
  bool held() const { return held_; }
  void Unlock() noexcept;

 private:
  // POSIX: the directory's descriptor under flock.  Windows: a named mutex,
  // and its name, which the process keeps in a list of the locks it holds
  // (a mutex lets its owner take it again).
  intptr_t handle_ = File::kNone;
  std::wstring name_;
  bool held_ = false;
};

}  // namespace velmora::os
