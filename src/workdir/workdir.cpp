/*
 * Answers the existence checks and finds the data file by path, and keeps the run's work directory
 * as an open descriptor identified by device and inode. Every work file is made, reopened, emptied
 * and removed relative to that descriptor. Each time it is checked against the device and inode
 * that CreateFile recorded in made_. Adopt arms the crash cleanup once a directory is taken, and
 * Close disarms it.
 */
#include "workdir/workdir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/text_tools.h"
#include "os/file.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

bool Same(const os::Info& info, uint64_t dev, uint64_t ino) {
  return info.id == os::FileId{dev, ino};
}

// Missing, or there but no regular file: both "nothing" for a look-up.
bool IsMissing(int e) {
  // ENOTDIR comes when an earlier component is a file, so "A.DAT/VELMORA.DAT" counts as missing
  // too.
  return e == ENOENT || e == ENOTDIR;
}

// No file: a failure to look with `e`, unless `e` says it is missing.
Lookup NothingFound(int e) {
  Lookup l;
  l.error = IsMissing(e) ? 0 : e;
  return l;
}

}  // namespace

fs::path LocalPath(const fs::path& base, std::string name) {
  // For example, base "/m" and "SUB\VELMORA.DAT" give "/m/SUB/VELMORA.DAT". A name that starts
  // with "/" after the swap is taken as it stands, not under base.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name[0] == '/') return os::PathOf(name);
  return base / os::PathOf(name);
}

Lookup LookAt(const fs::path& file) {
  os::File f;
  if (const os::Error e = os::Open(file, os::Mode::kProbe, f)) return NothingFound(e);
  os::Info info;
  Lookup found;
  if (const os::Error e = os::Stat(f, info)) {
    found.error = e;
  } else if (info.kind == os::Kind::kRegular) {
    found.file = file;
    found.opened = std::move(f);
  }
  return found;
}

PathKind KindOf(const fs::path& path) {
  os::Info info;
  if (path.empty()) return PathKind{};
  if (const os::Error e = os::Stat(path, info))
    return PathKind{PathKind::kNothing, IsMissing(e) ? 0 : e};
  if (info.kind == os::Kind::kDirectory) return PathKind{PathKind::kDirectory};
  return PathKind{info.kind == os::Kind::kRegular ? PathKind::kFile : PathKind::kOther};
}

bool FileExists(const fs::path& base, const std::string& name) {
  if (name.empty()) return false;
  return !LookAt(LocalPath(base, name)).file.empty();
}

bool DirExists(const fs::path& base, std::string path) {
  // The path is cut before the empty check, so only its first 67 characters decide.
  if (path.size() > 67) path.resize(67);
  if (path.empty()) return false;
  os::Info info;
  return os::Stat(LocalPath(base, path), info) == 0 && info.kind == os::Kind::kDirectory;
}

Lookup LookForDataFile(const fs::path& dir) {
  const std::string name = kDataFileName;
  // Listing needs "." for an empty dir, while dir / name leaves the names relative.
  const fs::path where = dir.empty() ? fs::path(".") : dir;
  Lookup exact = LookAt(dir / name);
  // A failure to look at the exact name ends the search instead of falling back to other
  // spellings.
  if (!exact.file.empty() || exact.error != 0) return exact;
  std::vector<std::string> entries;
  if (const os::Error e = os::ListDir(where, entries)) return NothingFound(e);
  std::vector<std::string> candidates;
  for (const std::string& entry : entries)
    if (UpperAscii(entry) == name) candidates.push_back(entry);
  // The same candidate every run: the first in name order.
  std::sort(candidates.begin(), candidates.end());
  // A candidate that is no regular file is skipped for the next one, and the first error ends the
  // search.
  for (const std::string& c : candidates) {
    Lookup l = LookAt(dir / os::PathOf(c));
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
  os::DisarmCrashCleanup(this);
  dir_.Close();
  parent_.Close();
  lock_.Unlock();
  private_ = false;
  made_.clear();
}

void WorkDir::Adopt(os::Dir parent, std::string dir_name, os::Dir dir, bool is_private, bool made,
                    fs::path path) {
  os::Info info;
  os::Stat(dir.handle(), info);
  parent_ = std::move(parent);
  dir_ = std::move(dir);
  dir_name_ = std::move(dir_name);
  // Clear uses these later to check that dir_name_ in parent_ still names this very directory.
  dir_dev_ = info.id.device;
  dir_ino_ = info.id.number;
  private_ = is_private;
  made_dir_ = made;
  path_ = std::move(path);
  made_.clear();
  os::ArmCrashCleanup(this, parent_, dir_name_, info.id, dir_);
}

void WorkDir::OpenBeside(const fs::path& base) {
  const fs::path where = base.empty() ? fs::path(".") : base;
  os::Dir base_dir;
  if (os::OpenDir(where, base_dir) != 0) return OpenPrivate();
  // Another reader works here: it keeps TEMP, this one takes its own.  A
  // file system without locks lets every reader try TEMP.
  if (lock_.TryLock(where) == os::DirLock::kHeldByAnother) return OpenPrivate();
  // When making fails, a TEMP already there is opened below; `made` records whether this run may
  // remove it.
  const bool made = os::MakeDirAt(base_dir, kWorkDirName) == 0;
  os::Dir dir;
  bool usable = os::OpenDirAt(base_dir, kWorkDirName, dir) == 0 && os::CanWrite(dir);
  // A TEMP that someone else made or may write in could be emptied, filled
  // or swapped under the reader: only the user's own is used.
  if (usable && !made && !os::IsOwnOnly(dir)) usable = false;
  // Either work file name already present in TEMP, as anything at all, makes TEMP unusable.
  for (const char* name : {kLanguageFileName, kViewFileName}) {
    os::Info info;
    if (usable && os::StatAt(dir, name, info) == 0) usable = false;
  }
  if (!usable) {
    dir.Close();
    // Only a TEMP this run made is removed, and the lock is released before a private directory is
    // tried.
    if (made) os::RemoveAt(base_dir, kWorkDirName, true);
    lock_.Unlock();
    return OpenPrivate();
  }
  Adopt(std::move(base_dir), kWorkDirName, std::move(dir), false, made, base / kWorkDirName);
}

void WorkDir::OpenPrivate() {
  tried_.clear();
  os::Error e = 0;
  for (const fs::path& parent : {os::TempDir(), os::SystemTempDir()}) {
    // When both calls give the same path, it is tried only once.
    if (!tried_.empty() && parent == tried_.front()) break;
    tried_.push_back(parent);
    errno = 0;
    const fs::path made = os::MakeUniqueDir(parent, "velmora-");
    if (made.empty()) {
      // A failure that sets no errno is reported as EACCES; `e` keeps the last failure for the
      // Fail below.
      e = errno != 0 ? errno : EACCES;
      continue;
    }
    os::Dir parent_dir, dir;
    e = os::OpenDir(parent, parent_dir);
    if (e == 0) e = os::OpenDirAt(parent_dir, made.filename().string(), dir);
    if (e != 0) {
      os::RemoveDir(made);
      continue;
    }
    tried_.clear();
    return Adopt(std::move(parent_dir), made.filename().string(), std::move(dir), true, true, made);
  }
  // Reached only when every parent failed; tried_ still lists them for the report.
  Fail(ErrorFromErrno(e), workdir_place::kMakeDir);
}

const WorkDir::Made* WorkDir::Find(const std::string& name) const {
  for (const Made& m : made_)
    if (m.name == name) return &m;
  return nullptr;
}

os::File WorkDir::OpenOwn(const Made& m, os::AtMode mode, Place place) const {
  os::File f;
  if (const os::Error e = os::OpenAt(dir_, m.name, mode, f)) Fail(ErrorFromErrno(e), place);
  os::Info info;
  // A name now held by a link, a directory or another file fails as access denied instead of being
  // used.
  if (os::Stat(f, info) != 0 || info.kind != os::Kind::kRegular || !Same(info, m.dev, m.ino))
    Fail(err::kAccessDenied, place);
  return f;
}

os::File WorkDir::CreateFile(const std::string& name, Place place) {
  if (!dir_.is_open()) Fail(err::kPathNotFound, place);
  if (const Made* m = Find(name)) {
    // Emptied only once it is known to be the reader's own file: a name
    // swapped for a link or another file is left alone.
    os::File f = OpenOwn(*m, os::AtMode::kReadWrite, place);
    if (const os::Error e = os::Truncate(f, 0)) Fail(ErrorFromErrno(e), place);
    return f;
  }
  os::File f;
  // kCreateNew makes the file exclusively, so a name that is already taken fails here.
  if (const os::Error e = os::OpenAt(dir_, name, os::AtMode::kCreateNew, f))
    Fail(ErrorFromErrno(e), place);
  os::Info info;
  if (const os::Error e = os::Stat(f, info)) Fail(ErrorFromErrno(e), place);
  // The device and inode let later opens, Holds and Clear tell this file from a replacement.
  made_.push_back(Made{name, info.id.device, info.id.number});
  os::AddCrashCleanupFile(this, name, info.id);
  return f;
}

os::File WorkDir::OpenFile(const std::string& name, Place place) {
  const Made* m = Find(name);
  if (!dir_.is_open() || !m) Fail(err::kFileNotFound, place);
  return OpenOwn(*m, os::AtMode::kRead, place);
}

bool WorkDir::Holds(const fs::path& file) const {
  os::Info info;
  // Stat follows the path, so a link or another name to a made file still counts.
  if (made_.empty() || os::Stat(file, info) != 0) return false;
  return std::any_of(made_.begin(), made_.end(),
                     [&](const Made& m) { return Same(info, m.dev, m.ino); });
}

void WorkDir::Clear() {
  if (!dir_.is_open()) return;
  os::DisarmCrashCleanup(this);
  for (auto it = made_.begin(); it != made_.end();) {
    os::Info info;
    // A name that no longer holds the reader's file is not the reader's to
    // delete.
    if (os::StatAt(dir_, it->name, info) == 0 && info.kind == os::Kind::kRegular &&
        Same(info, it->dev, it->ino)) {
      const os::Error e = os::RemoveAt(dir_, it->name, false);
      // ENOENT is tolerated. Each entry leaves made_ whether or not it was removed.
      if (e != 0 && e != ENOENT) Fail(ErrorFromErrno(e), workdir_place::kDelete);
    }
    it = made_.erase(it);
  }
  os::Info info;
  // The directory's own handle goes first: Windows removes no directory
  // that is open.
  dir_.Close();
  if (os::StatAt(parent_, dir_name_, info) == 0 && info.kind == os::Kind::kDirectory &&
      Same(info, dir_dev_, dir_ino_)) {
    const os::Error e = os::RemoveAt(parent_, dir_name_, true);
    // ENOTEMPTY is expected when the user's files are in TEMP; a failure is reported only for a
    // directory this run made.
    if (e != 0 && e != ENOTEMPTY && e != ENOENT && made_dir_) {
      // The handles and the lock are released before Fail ends the program.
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
