// The file calls on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/file.h"

namespace velmora::os {
namespace {

// The one error that the other system has no number for: a full quota is a
// full disk.
Error LastError() {
  // Call this right after the failing call, because any call in between can overwrite errno.
  return errno == EDQUOT ? ENOSPC : errno;
}

// Null means an interrupted call is always retried. The value is atomic so that SetEndPending can
// store it while Retry loads it.
std::atomic<bool (*)()> g_end_pending{nullptr};

// True when a call that failed should be made again: it was interrupted by
// a signal, and that signal did not ask the process to end.
bool Retry() {
  // Any failure other than EINTR is final for the caller.
  if (errno != EINTR) return false;
  bool (*pending)() = g_end_pending.load();
  // With no callback, or one that says false, the call is made again. Only a pending end makes the
  // caller give up with the EINTR it got.
  return !(pending && pending());
}

int Fd(const File& f) {
  // Narrows the stored intptr_t back to a descriptor. kNone becomes -1, which the system calls
  // refuse with EBADF.
  return static_cast<int>(f.native());
}

Info InfoOf(const struct stat& st) {
  Info info;
  info.kind = S_ISREG(st.st_mode)   ? Kind::kRegular
              : S_ISDIR(st.st_mode) ? Kind::kDirectory
              : S_ISLNK(st.st_mode) ? Kind::kLink
                                    : Kind::kOther;
  info.size = st.st_size;
  // Keeps the permission, setuid, setgid and sticky bits only; the type bits are already in kind.
  info.mode = st.st_mode & 07777;
  info.mine = st.st_uid == ::geteuid();
  // An inode number identifies a file only within one device, so both are kept.
  info.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  // Whole seconds are scaled to nanoseconds and the fraction is added: 12 s and 500 ns give
  // 12000000500.
  info.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // ctime also moves on a chmod, rename or link change, so it catches entry changes that
  // modified_ns misses.
  info.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return info;
}

}  // namespace

void SetEndPending(bool (*pending)()) {
  // Only stored here; Retry calls it when an interrupted call needs a decision.
  g_end_pending.store(pending);
}

Error File::Close() noexcept {
  // Closing a closed or moved-from File is a no-op that returns 0, so the destructor can always
  // call Close.
  if (native_ == kNone) return 0;
  const int fd = static_cast<int>(native_);
  // Marked closed before close runs, so a failed close is never tried again on a descriptor number
  // that may already be reused.
  native_ = kNone;
  // After EINTR the descriptor is gone all the same (Linux): not an error.
  if (::close(fd) != 0 && errno != EINTR) return LastError();
  return 0;
}

Error Open(const std::filesystem::path& path, Mode mode, File& out) {
  // O_CLOEXEC on every open keeps descriptors out of child processes.
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kProbe:
      // The descriptor stays non-blocking afterwards, so reading an empty pipe fails with EAGAIN
      // instead of waiting.
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case Mode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::kCreateRead:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case Mode::kCreateNew:
      // O_CREAT with O_EXCL fails with EEXIST on any existing name, and it does not follow a link
      // in the last component.
      flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  int fd;
  // The mode counts only when O_CREAT creates the file, and the umask then clears bits: 0666 under
  // umask 022 gives 0644.
  do fd = ::open(path.c_str(), flags, mode == Mode::kCreateNew ? 0666 : 0644);
  while (fd < 0 && Retry());
  if (fd < 0) return LastError();
  // Move-assigning closes whatever out held before.
  out = File(fd);
  return 0;
}

Error Stat(const File& file, Info& out) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return LastError();
  out = InfoOf(st);
  return 0;
}

Error Stat(const std::filesystem::path& path, Info& out) {
  struct stat st {};
  // stat follows every link, so a dangling link is ENOENT here but kLink from LinkStat.
  if (::stat(path.c_str(), &st) != 0) return LastError();
  out = InfoOf(st);
  return 0;
}

Error LinkStat(const std::filesystem::path& path, Info& out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return LastError();
  out = InfoOf(st);
  return 0;
}

int64_t ReadAt(const File& file, void* buf, size_t size, int64_t offset, Error& error) {
  for (;;) {
    // pread leaves the descriptor's own position alone, so reads at offsets do not disturb Write.
    // A short count is returned as it is, and filling the buffer is the caller's loop.
    const ssize_t n = ::pread(Fd(file), buf, size, offset);
    if (n >= 0) return n;
    if (!Retry()) {
      error = LastError();
      return -1;
    }
  }
}

int64_t WriteAt(const File& file, const void* buf, size_t size, int64_t offset, Error& error) {
  for (;;) {
    const ssize_t n = ::pwrite(Fd(file), buf, size, offset);
    if (n >= 0) return n;
    if (!Retry()) {
      error = LastError();
      return -1;
    }
  }
}

int64_t Write(const File& file, const void* buf, size_t size, Error& error) {
  for (;;) {
    // Unlike pread and pwrite, write uses the shared file position and moves it on.
    const ssize_t n = ::write(Fd(file), buf, size);
    if (n >= 0) return n;
    if (!Retry()) {
      error = LastError();
      return -1;
    }
  }
}

Error SetMode(const File& file, uint32_t mode) {
  // Only the low twelve bits are passed, so type bits in mode never reach fchmod.
  return ::fchmod(Fd(file), mode & 07777) == 0 ? 0 : LastError();
}

Error Sync(const File& file) {
  int r;
  do r = ::fsync(Fd(file));
  while (r != 0 && Retry());
  return r == 0 ? 0 : LastError();
}

Error SyncVolume(const std::filesystem::path& path) {
#ifdef __linux__
  // syncfs needs only some descriptor on the file system, and the path opened read-only serves, a
  // directory included.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const int r = ::syncfs(fd);
  // The error is taken before close, so close cannot change errno first.
  const Error e = r == 0 ? 0 : LastError();
  ::close(fd);
  return e;
#else
  (void)path;
  return ENOSYS;
#endif
}

Error Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename replaces an existing target in one step on the same file system; across devices it
  // fails with EXDEV.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(::getpid());
}

Error MakeDir(const std::filesystem::path& path) {
  return ::mkdir(path.c_str(), 0755) == 0 ? 0 : LastError();
}

Error RemoveFile(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : LastError();
}

Error RemoveDir(const std::filesystem::path& path) {
  if (::rmdir(path.c_str()) == 0) return 0;
  // Some systems say EEXIST for a directory that is not empty.
  return errno == EEXIST ? ENOTEMPTY : LastError();
}

Error Truncate(const File& file, int64_t length) {
  int r;
  do r = ::ftruncate(Fd(file), length);
  while (r != 0 && Retry());
  return r == 0 ? 0 : LastError();
}

Error OpenDir(const std::filesystem::path& path, Dir& out) {
  int fd;
  // An empty path means the current directory, because open("") fails with ENOENT.
  do fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && Retry());
  if (fd < 0) return LastError();
  out.handle_ = File(fd);
  // The stored path matches what was opened, so OpenDirAt can join names to it.
  out.path_ = path.empty() ? std::filesystem::path(".") : path;
  return 0;
}

Error OpenDirAt(const Dir& parent, const std::string& name, Dir& out) {
  int fd;
  // Resolved against the parent's descriptor, not its path. O_NOFOLLOW refuses a link as the name
  // with ELOOP, and O_DIRECTORY refuses a non-directory with ENOTDIR.
  do
    fd = ::openat(Fd(parent.handle()), name.c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && Retry());
  if (fd < 0) return LastError();
  out.handle_ = File(fd);
  out.path_ = parent.path() / name;
  return 0;
}

Error MakeDirAt(const Dir& parent, const std::string& name) {
  return ::mkdirat(Fd(parent.handle()), name.c_str(), 0755) == 0 ? 0 : LastError();
}

Error RemoveAt(const Dir& parent, const std::string& name, bool directory) {
  // AT_REMOVEDIR makes unlinkat act as rmdir. Without it, a directory fails with EISDIR and a link
  // is removed rather than its target.
  if (::unlinkat(Fd(parent.handle()), name.c_str(), directory ? AT_REMOVEDIR : 0) == 0) return 0;
  // EEXIST is remapped only for directories, as in RemoveDir.
  return directory && errno == EEXIST ? ENOTEMPTY : LastError();
}

Error StatAt(const Dir& dir, const std::string& name, Info& out) {
  struct stat st {};
  if (::fstatat(Fd(dir.handle()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  out = InfoOf(st);
  return 0;
}

Error OpenAt(const Dir& dir, const std::string& name, AtMode mode, File& out) {
  // O_NONBLOCK in every mode keeps a FIFO or device under the name from blocking the open, and
  // later reads as well.
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case AtMode::kRead:
      flags |= O_RDONLY;
      break;
    case AtMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case AtMode::kCreateNew:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
  }
  int fd;
  // 0600 counts only for kCreateNew, the one mode with O_CREAT.
  do fd = ::openat(Fd(dir.handle()), name.c_str(), flags, 0600);
  while (fd < 0 && Retry());
  if (fd < 0) return LastError();
  out = File(fd);
  return 0;
}

bool CanWrite(const Dir& dir) {
  // Testing "." checks the directory itself. W_OK|X_OK is what creating and removing entries
  // needs, and AT_EACCESS uses the effective user, as Info::mine does.
  return ::faccessat(Fd(dir.handle()), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

Error ListDir(const std::filesystem::path& path, std::vector<std::string>& names) {
  DIR* d = ::opendir(path.empty() ? "." : path.c_str());
  if (!d) return LastError();
  // readdir returns null both at the end and on failure, and only errno tells the two apart.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Taken before closedir, which may set errno.
  const Error e = errno;
  ::closedir(d);
  // The same EDQUOT folding as LastError, written out because e may be 0 here.
  return e == EDQUOT ? ENOSPC : e;
}

const char* const kTempDirVariable = "TMPDIR";

void SetEnvironment(const char* name, const char* value) {
  // An overwrite flag of 1 replaces any existing value.
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

std::filesystem::path TempDir() {
  // An empty TMPDIR counts as unset.
  const char* env = std::getenv("TMPDIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
}

std::filesystem::path SystemTempDir() {
  return "/tmp";
}

bool IsOwnOnly(const Dir& dir) {
  struct stat st {};
  const uid_t me = ::geteuid();
  // The directory must belong to the effective user and carry no group or other write bit (022):
  // 0775 fails, while 0755 and 0700 pass.
  if (::fstat(Fd(dir.handle()), &st) != 0 || st.st_uid != me || (st.st_mode & 022) != 0)
    return false;
  // A second descriptor is opened through ".", because closedir closes the descriptor given to
  // fdopendir and the Dir's own handle must stay open.
  const int fd = ::openat(Fd(dir.handle()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool own = true;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat entry {};
    // Each entry is judged as itself, links included. An entry owned by someone else, or one whose
    // fstatat fails, ends the scan with false.
    if (::fstatat(::dirfd(d), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || entry.st_uid != me) {
      own = false;
      break;
    }
  }
  ::closedir(d);
  return own;
}

namespace {

// The crash clean-up's state: fixed storage, written before it is armed (or
// a file before it is counted), read by the handler only.
struct CrashFile {
  // Fixed-size storage, so the handler never allocates. A name of 64 characters or more is not
  // recorded (CopyName).
  char name[64];
  FileId id;
};
constexpr int kCrashFiles = 8;
// Gates the handler. Every other field is written only while this is false and is published by
// storing true.
std::atomic<bool> g_cleanup_armed{false};
std::atomic<const void*> g_cleanup_owner{nullptr};
int g_cleanup_parent = -1, g_cleanup_dir = -1;
char g_cleanup_dir_name[256];
FileId g_cleanup_dir_id;
CrashFile g_cleanup_files[kCrashFiles];
// Raised only after the entry's name and id are written, so the handler reads complete entries
// only.
std::atomic<int> g_cleanup_count{0};

bool CopyName(char* to, size_t room, const std::string& name) {
  // Leaves room for the terminating NUL: a 64-byte field takes names of up to 63 characters.
  if (name.size() >= room) return false;
  std::memcpy(to, name.c_str(), name.size() + 1);
  return true;
}

bool StillThere(int dir_fd, const char* name, FileId id, bool directory) {
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW means a link put in the entry's place is seen as a link and never matches.
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // The kind and identity must both match, so a name that now holds another file is left alone.
  if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
  return static_cast<uint64_t>(st.st_dev) == id.device &&
         static_cast<uint64_t>(st.st_ino) == id.number;
}

}  // namespace

void ArmCrashCleanup(const void* owner, const Dir& parent, const std::string& dir_name,
                     FileId dir_id, const Dir& dir) {
  // Disarmed and emptied before the fields change, so a fault in the meantime removes nothing.
  g_cleanup_armed.store(false);
  g_cleanup_count.store(0);
  // A directory name that does not fit leaves the clean-up disarmed.
  if (!CopyName(g_cleanup_dir_name, sizeof g_cleanup_dir_name, dir_name)) return;
  // The descriptors are borrowed, not duplicated, which is why both Dirs must stay open while
  // armed.
  g_cleanup_parent = Fd(parent.handle());
  g_cleanup_dir = Fd(dir.handle());
  g_cleanup_dir_id = dir_id;
  g_cleanup_owner.store(owner);
  g_cleanup_armed.store(true);
}

void AddCrashCleanupFile(const void* owner, const std::string& name, FileId id) {
  // Only the current owner may add, and only while armed.
  if (g_cleanup_owner.load() != owner || !g_cleanup_armed.load()) return;
  const int n = g_cleanup_count.load();
  if (n >= kCrashFiles || !CopyName(g_cleanup_files[n].name, sizeof g_cleanup_files[n].name, name))
    return;
  g_cleanup_files[n].id = id;
  g_cleanup_count.store(n + 1);
}

void DisarmCrashCleanup(const void* owner) {
  // A call from another owner changes nothing, so one work directory cannot disarm another's
  // clean-up.
  if (g_cleanup_owner.load() != owner) return;
  g_cleanup_armed.store(false);
  g_cleanup_owner.store(nullptr);
}

void CrashCleanup() noexcept {
  // exchange lets only the first caller run the clean-up.
  if (!g_cleanup_armed.exchange(false)) return;
  // The interrupted code may read errno afterwards, so the handler's own calls must not change it.
  const int saved_errno = errno;
  const int n = g_cleanup_count.load();
  for (int i = 0; i < n; ++i) {
    const CrashFile& f = g_cleanup_files[i];
    // StillThere has already required a regular file, which plain unlinkat removes.
    if (StillThere(g_cleanup_dir, f.name, f.id, false)) ::unlinkat(g_cleanup_dir, f.name, 0);
  }
  // Only when empty: a TEMP that holds the user's own files stays.
  if (StillThere(g_cleanup_parent, g_cleanup_dir_name, g_cleanup_dir_id, true))
    ::unlinkat(g_cleanup_parent, g_cleanup_dir_name, AT_REMOVEDIR);
  errno = saved_errno;
}

std::filesystem::path MakeUniqueDir(const std::filesystem::path& parent,
                                    const std::string& prefix) {
  // mkdtemp replaces the six X's with random characters and creates the directory with mode 0700.
  std::string templ = (parent / (prefix + "XXXXXX")).string();
  // On failure only the empty path comes back.
  if (!::mkdtemp(templ.data())) return {};
  return templ;
}

DirLock::Result DirLock::TryLock(const std::filesystem::path& dir) {
  // Locking again while held returns kLocked without a second lock.
  if (held_) return kLocked;
  File f;
  int fd;
  // The directory's own descriptor is what gets locked, so no lock file is made.
  do fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && Retry());
  if (fd < 0) return kUnavailable;
  // Held in a File so that every early return closes the descriptor.
  f = File(fd);
  int r;
  // flock belongs to the open file description, so a second open of the same directory conflicts
  // even within this process. LOCK_NB returns at once instead of waiting.
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && Retry());
  // EWOULDBLOCK means another holder; any other failure, such as ENOLCK or a given-up EINTR, is
  // kUnavailable.
  if (r != 0) return errno == EWOULDBLOCK ? kHeldByAnother : kUnavailable;
  // Released from the File so its destructor leaves the descriptor open; the lock lasts until
  // Unlock closes it.
  handle_ = f.Release();
  held_ = true;
  return kLocked;
}

void DirLock::Unlock() noexcept {
  // Closing the descriptor drops the flock. On an unlocked object this only resets the fields.
  if (handle_ != File::kNone) ::close(static_cast<int>(handle_));
  handle_ = File::kNone;
  held_ = false;
}

bool StandardOutputIsTerminal() {
  // isatty is true only when descriptor 1, standard output, refers to a terminal.
  return isatty(1) == 1;
}

}  // namespace velmora::os
