#include "workdir/workdir.h"

#include <algorithm>
#include <cerrno>

#include "base/failure.h"
#include "os/file.h"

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
  os::File file;
  if (os::Open(LocalPath(base, name), os::Mode::kProbe, file) != 0) return false;
  os::Info info;
  bool ok = os::Stat(file, info) == 0 && info.kind == os::Kind::kRegular;
  if (file.Close() != 0) ok = false;
  return ok;
}

bool DirExists(const fs::path& base, std::string path) {
  if (path.size() > 67) path.resize(67);
  if (path.empty()) return false;
  os::Info info;
  return os::Stat(LocalPath(base, path), info) == 0 && info.kind == os::Kind::kDirectory;
}

fs::path FindDataFile(const fs::path& base) {
  const std::string name = "VELMORA.DAT";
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
  if (const os::Error e = os::MakeDir(base / kWorkDirName))
    Fail(ErrorFromErrno(e), Place{kSubsystem, kOpMakeDir});
}

void ClearWorkDir(const fs::path& base) {
  if (!DirExists(base, kWorkDirName)) return;
  const fs::path dir = base / kWorkDirName;
  for (const char* name : {kLanguageFileName, kViewFileName}) {
    const fs::path file = dir / name;
    os::Info info;
    if (os::LinkStat(file, info) != 0) continue;
    if (const os::Error e = os::RemoveFile(file))
      Fail(ErrorFromErrno(e), Place{kSubsystem, kOpDelete});
  }
  if (const os::Error e = os::RemoveDir(dir)) {
    if (e == ENOTEMPTY) return;  // the user's own files stay
    Fail(ErrorFromErrno(e), Place{kSubsystem, kOpRemoveDir});
  }
}

bool DirLock::TryLock(const fs::path& base) {
  return lock_.TryLock(base) != os::DirLock::kHeldByAnother;
}

}  // namespace velmora
