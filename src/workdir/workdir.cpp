#include "workdir/workdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool Same(const struct stat& st, uint64_t dev, uint64_t ino) {
  return static_cast<uint64_t>(st.st_dev) == dev && static_cast<uint64_t>(st.st_ino) == ino;
}

// Missing, or there but no regular file: both "nothing" for a look-up.
bool IsMissing(int e) {
  return e == ENOENT || e == ENOTDIR;
}

}  // namespace

fs::path LocalPath(const fs::path& base, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name[0] == '/') return fs::path(name);
  return base / name;
}

Lookup LookAt(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Lookup{{}, IsMissing(errno) ? 0 : errno};
  struct stat st {};
  Lookup found;
  if (::fstat(fd, &st) != 0) {
    found.error = errno;
  } else if (S_ISREG(st.st_mode)) {
    found.file = file;
  }
  ::close(fd);
  return found;
}

PathKind KindOf(const fs::path& path) {
  struct stat st {};
  if (path.empty()) return PathKind{};
  if (::stat(path.c_str(), &st) != 0)
    return PathKind{PathKind::kNothing, IsMissing(errno) ? 0 : errno};
  if (S_ISDIR(st.st_mode)) return PathKind{PathKind::kDirectory};
  return PathKind{S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kOther};
}

bool FileExists(const fs::path& base, const std::string& name) {
  if (name.empty()) return false;
  return !LookAt(LocalPath(base, name)).file.empty();
}

bool DirExists(const fs::path& base, std::string path) {
  if (path.size() > 67) path.resize(67);
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(LocalPath(base, path).c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

Lookup LookForDataFile(const fs::path& dir) {
  const std::string name = kDataFileName;
  const fs::path where = dir.empty() ? fs::path(".") : dir;
  Lookup exact = LookAt(dir / name);
  if (!exact.file.empty() || exact.error != 0) return exact;
  DIR* d = ::opendir(where.c_str());
  if (!d) return Lookup{{}, IsMissing(errno) ? 0 : errno};
  std::vector<std::string> candidates;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (Upper(e->d_name) == name) candidates.emplace_back(e->d_name);
  }
  const int listing_error = errno;
  ::closedir(d);
  if (listing_error != 0) return Lookup{{}, listing_error};
  // The same candidate every run: the first in name order.
  std::sort(candidates.begin(), candidates.end());
  for (const std::string& c : candidates) {
    Lookup l = LookAt(dir / c);
    if (!l.file.empty() || l.error != 0) return l;
  }
  return Lookup{};
}

fs::path FindDataFile(const fs::path& base) {
  return LookForDataFile(base).file;
}

// ---- The work directory ----

WorkDir::~WorkDir() {
  if (private_) ClearQuietly();
  Close();
}

void WorkDir::Close() noexcept {
  if (dir_fd_ >= 0) ::close(dir_fd_);
  if (parent_fd_ >= 0) ::close(parent_fd_);  // and the lock on it with it
  dir_fd_ = parent_fd_ = -1;
  private_ = false;
  made_.clear();
}

void WorkDir::Adopt(int parent_fd, std::string dir_name, int dir_fd, bool is_private,
                    fs::path path) {
  struct stat st {};
  ::fstat(dir_fd, &st);
  parent_fd_ = parent_fd;
  dir_fd_ = dir_fd;
  dir_name_ = std::move(dir_name);
  dir_dev_ = st.st_dev;
  dir_ino_ = st.st_ino;
  private_ = is_private;
  path_ = std::move(path);
  made_.clear();
}

void WorkDir::OpenBeside(const fs::path& base) {
  const fs::path where = base.empty() ? fs::path(".") : base;
  const int base_fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base_fd < 0) return OpenPrivate();
  // Another reader works here: it keeps TEMP, this one takes its own.  A
  // file system without locks lets every reader try TEMP.
  if (::flock(base_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(base_fd);
    return OpenPrivate();
  }
  const bool made = ::mkdirat(base_fd, kWorkDirName, 0755) == 0;
  const int dir_fd =
      ::openat(base_fd, kWorkDirName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool usable = dir_fd >= 0 && ::faccessat(dir_fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
  for (const char* name : {kLanguageFileName, kViewFileName}) {
    struct stat st {};
    if (usable && ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) usable = false;
  }
  if (!usable) {
    if (dir_fd >= 0) ::close(dir_fd);
    if (made) ::unlinkat(base_fd, kWorkDirName, AT_REMOVEDIR);
    ::close(base_fd);
    return OpenPrivate();
  }
  Adopt(base_fd, kWorkDirName, dir_fd, false, base / kWorkDirName);
}

void WorkDir::OpenPrivate() {
  const char* env = std::getenv("TMPDIR");
  const fs::path parent = env && *env ? fs::path(env) : fs::path("/tmp");
  std::string templ = (parent / "velmora-XXXXXX").string();
  if (!::mkdtemp(templ.data())) Fail(ErrorFromErrno(errno), workdir_place::kMakeDir);
  const fs::path made(templ);
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int dir_fd = parent_fd < 0 ? -1
                                   : ::openat(parent_fd, made.filename().c_str(),
                                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) {
    const int e = errno;
    ::rmdir(templ.c_str());
    if (parent_fd >= 0) ::close(parent_fd);
    Fail(ErrorFromErrno(e), workdir_place::kMakeDir);
  }
  Adopt(parent_fd, made.filename().string(), dir_fd, true, made);
}

const WorkDir::Made* WorkDir::Find(const std::string& name) const {
  for (const Made& m : made_)
    if (m.name == name) return &m;
  return nullptr;
}

int WorkDir::OpenOwn(const Made& m, int flags, Place place) const {
  const int fd = ::openat(dir_fd_, m.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail(ErrorFromErrno(errno), place);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !Same(st, m.dev, m.ino)) {
    ::close(fd);
    Fail(err::kAccessDenied, place);
  }
  return fd;
}

int WorkDir::CreateFile(const std::string& name, Place place) {
  if (dir_fd_ < 0) Fail(err::kPathNotFound, place);
  if (const Made* m = Find(name)) {
    // Emptied only once it is known to be the reader's own file: a name
    // swapped for a link or another file is left alone.
    const int fd = OpenOwn(*m, O_RDWR, place);
    if (::ftruncate(fd, 0) != 0) {
      const int e = errno;
      ::close(fd);
      Fail(ErrorFromErrno(e), place);
    }
    return fd;
  }
  const int fd =
      ::openat(dir_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) Fail(ErrorFromErrno(errno), place);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    Fail(ErrorFromErrno(e), place);
  }
  made_.push_back(Made{name, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  return fd;
}

int WorkDir::OpenFile(const std::string& name, Place place) {
  const Made* m = Find(name);
  if (dir_fd_ < 0 || !m) Fail(err::kFileNotFound, place);
  return OpenOwn(*m, O_RDONLY, place);
}

bool WorkDir::Holds(const fs::path& file) const {
  struct stat st {};
  if (made_.empty() || ::stat(file.c_str(), &st) != 0) return false;
  return std::any_of(made_.begin(), made_.end(),
                     [&](const Made& m) { return Same(st, m.dev, m.ino); });
}

void WorkDir::Clear() {
  if (dir_fd_ < 0) return;
  for (auto it = made_.begin(); it != made_.end();) {
    struct stat st {};
    // A name that no longer holds the reader's file is not the reader's to
    // delete.
    if (::fstatat(dir_fd_, it->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && Same(st, it->dev, it->ino) &&
        ::unlinkat(dir_fd_, it->name.c_str(), 0) != 0 && errno != ENOENT)
      Fail(ErrorFromErrno(errno), workdir_place::kDelete);
    it = made_.erase(it);
  }
  struct stat st {};
  if (::fstatat(parent_fd_, dir_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode) && Same(st, dir_dev_, dir_ino_) &&
      ::unlinkat(parent_fd_, dir_name_.c_str(), AT_REMOVEDIR) != 0) {
    const int e = errno;
    if (e != ENOTEMPTY && e != EEXIST && e != ENOENT) {
      Close();
      Fail(ErrorFromErrno(e), workdir_place::kRemoveDir);
    }
  }
  Close();
}

void WorkDir::ClearQuietly() noexcept {
  try {
    Clear();
  } catch (...) {
    Close();
  }
}

}  // namespace velmora
