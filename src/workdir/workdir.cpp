#include "workdir/workdir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/failure.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
constexpr uint16_t kSubsystem = 7;
enum : uint16_t { kOpMakeDir = 1, kOpDelete = 2, kOpRemoveDir = 3 };

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

fs::path LocalPath(const fs::path& base, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name[0] == '/') return fs::path(name);
  return base / name;
}

bool FileExists(const fs::path& base, const std::string& name) {
  if (name.empty()) return false;
  int fd = ::open(LocalPath(base, name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool DirExists(const fs::path& base, std::string path) {
  if (path.size() > 67) path.resize(67);
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(LocalPath(base, path).c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

fs::path FindDataFile(const fs::path& base) {
  const std::string name = kDataFileName;
  if (FileExists(base, name)) return base / name;
  std::error_code ec;
  fs::path found;
  for (fs::directory_iterator it(base.empty() ? fs::path(".") : base, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (Upper(entry) == name && FileExists(base, entry)) {
      // The same candidate every run: the first in name order.
      if (found.empty() || entry < found.filename().string()) found = base / entry;
    }
  }
  return found;
}

void MakeWorkDir(const fs::path& base) {
  if (DirExists(base, kWorkDirName)) return;
  if (::mkdir((base / kWorkDirName).c_str(), 0755) != 0)
    Fail(ErrorFromErrno(errno), Place{kSubsystem, kOpMakeDir});
}

void ClearWorkDir(const fs::path& base) {
  if (!DirExists(base, kWorkDirName)) return;
  const fs::path dir = base / kWorkDirName;
  for (const char* name : {kLanguageFileName, kViewFileName}) {
    const fs::path file = dir / name;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) continue;
    if (::unlink(file.c_str()) != 0) Fail(ErrorFromErrno(errno), Place{kSubsystem, kOpDelete});
  }
  if (::rmdir(dir.c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) return;  // the user's own files stay
    Fail(ErrorFromErrno(errno), Place{kSubsystem, kOpRemoveDir});
  }
}

DirLock::~DirLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DirLock::TryLock(const fs::path& base) {
  if (fd_ >= 0) return true;
  const int fd = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  fd_ = fd;
  return true;
}

}  // namespace velmora
