// The file calls on Windows, straight to the system (CreateFileW and its
// kin) rather than through the C library's POSIX imitations: names stay
// wide, nothing is opened in text mode, and a file's identity is its volume
// and index.  Files are opened sharing read, write and delete, as a POSIX
// reader would let others replace or remove what it reads.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>

#include "os/file.h"

namespace velmora::os {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One call moves at most this much; the callers loop.
constexpr size_t kMaxTransfer = size_t{1} << 30;

Error FromWindows(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_BUSY:
    case ERROR_PATH_BUSY:
      return EBUSY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

Error LastError() {
  return FromWindows(::GetLastError());
}

HANDLE Handle(const File& f) {
  return reinterpret_cast<HANDLE>(f.native());
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return ov;
}

Error InfoOf(HANDLE h, bool link_itself, Info& out) {
  BY_HANDLE_FILE_INFORMATION fi{};
  const DWORD type = ::GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    out = Info{};
    out.kind = Kind::kOther;
    return 0;
  }
  if (!::GetFileInformationByHandle(h, &fi)) return LastError();
  out.kind = (link_itself && (fi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ? Kind::kLink
             : (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kDirectory
                                                                : Kind::kRegular;
  out.size = static_cast<int64_t>((uint64_t{fi.nFileSizeHigh} << 32) | fi.nFileSizeLow);
  out.mode = (fi.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  out.mine = true;
  out.id = FileId{fi.dwVolumeSerialNumber, (uint64_t{fi.nFileIndexHigh} << 32) | fi.nFileIndexLow};
  // FILETIME counts 100 ns steps.
  const uint64_t written =
      (uint64_t{fi.ftLastWriteTime.dwHighDateTime} << 32) | fi.ftLastWriteTime.dwLowDateTime;
  out.modified_ns = static_cast<int64_t>(written) * 100;
  out.changed_ns = out.modified_ns;
  return 0;
}

Error StatByName(const std::filesystem::path& path, bool link_itself, Info& out) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (link_itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  const Error e = InfoOf(h, link_itself, out);
  ::CloseHandle(h);
  return e;
}

// The directory locks that this process holds, by name: a mutex lets the
// thread that owns it take it again, and a second reader in the same process
// must be refused as one in another process is.
std::mutex g_held_mutex;
std::set<std::wstring> g_held;

}  // namespace

Error File::Close() noexcept {
  if (native_ == kNone) return 0;
  HANDLE h = reinterpret_cast<HANDLE>(native_);
  native_ = kNone;
  return ::CloseHandle(h) ? 0 : LastError();
}

// No call here is interrupted by a signal: nothing to stop retrying.
void SetEndPending(bool (*)()) {}

Error Open(const std::filesystem::path& path, Mode mode, File& out) {
  DWORD access = GENERIC_READ, disposition = OPEN_EXISTING;
  switch (mode) {
    case Mode::kRead:
    case Mode::kProbe:
      break;
    case Mode::kCreate:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case Mode::kCreateRead:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case Mode::kCreateNew:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;  // fails on any name that exists, a link too
      break;
  }
  HANDLE h = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A directory opened as a file is refused as "access denied" already;
    // on POSIX it is EISDIR, which maps to the same report number.
    return LastError();
  }
  out = File(reinterpret_cast<intptr_t>(h));
  return 0;
}

Error Stat(const File& file, Info& out) {
  return InfoOf(Handle(file), false, out);
}

Error Stat(const std::filesystem::path& path, Info& out) {
  return StatByName(path, false, out);
}

Error LinkStat(const std::filesystem::path& path, Info& out) {
  return StatByName(path, true, out);
}

int64_t ReadAt(const File& file, void* buf, size_t size, int64_t offset, Error& error) {
  OVERLAPPED ov = At(offset);
  DWORD n = 0;
  if (!::ReadFile(Handle(file), buf, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, &ov)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    error = FromWindows(code);
    return -1;
  }
  return n;
}

int64_t WriteAt(const File& file, const void* buf, size_t size, int64_t offset, Error& error) {
  OVERLAPPED ov = At(offset);
  DWORD n = 0;
  if (!::WriteFile(Handle(file), buf, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n, &ov)) {
    error = LastError();
    return -1;
  }
  return n;
}

int64_t Write(const File& file, const void* buf, size_t size, Error& error) {
  DWORD n = 0;
  if (!::WriteFile(Handle(file), buf, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n,
                   nullptr)) {
    error = LastError();
    return -1;
  }
  return n;
}

Error SetMode(const File&, uint32_t) {
  return 0;
}

Error Sync(const File& file) {
  return ::FlushFileBuffers(Handle(file)) ? 0 : LastError();
}

Error SyncVolume(const std::filesystem::path&) {
  return ENOSYS;  // a volume is flushed only by its administrator
}

Error Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Windows replaces no read-only file; said here, so that every Windows
  // (and Wine, which would) agrees.
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return EACCES;
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : LastError();
}

unsigned long ProcessId() {
  return ::GetCurrentProcessId();
}

Error MakeDir(const std::filesystem::path& path) {
  return ::CreateDirectoryW(path.c_str(), nullptr) ? 0 : LastError();
}

Error RemoveFile(const std::filesystem::path& path) {
  return ::DeleteFileW(path.c_str()) ? 0 : LastError();
}

Error RemoveDir(const std::filesystem::path& path) {
  return ::RemoveDirectoryW(path.c_str()) ? 0 : LastError();
}

Error Truncate(const File& file, int64_t length) {
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = length;
  return ::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &info, sizeof info)
             ? 0
             : LastError();
}

namespace {

// Opens `path` as a directory; with `no_link`, a reparse point (a link, a
// junction) in the last name is refused.
Error OpenDirectory(const std::filesystem::path& path, bool no_link, File& out) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (no_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE h = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                           kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  File f(reinterpret_cast<intptr_t>(h));
  BY_HANDLE_FILE_INFORMATION fi{};
  if (!::GetFileInformationByHandle(h, &fi)) return LastError();
  if (no_link && (fi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return ELOOP;
  if (!(fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
  out = std::move(f);
  return 0;
}

}  // namespace

Error OpenDir(const std::filesystem::path& path, Dir& out) {
  const std::filesystem::path where = path.empty() ? std::filesystem::path(L".") : path;
  if (const Error e = OpenDirectory(where, false, out.handle_)) return e;
  out.path_ = where;
  return 0;
}

Error OpenDirAt(const Dir& parent, const std::string& name, Dir& out) {
  const std::filesystem::path where = parent.path() / name;
  if (const Error e = OpenDirectory(where, true, out.handle_)) return e;
  out.path_ = where;
  return 0;
}

Error MakeDirAt(const Dir& parent, const std::string& name) {
  return MakeDir(parent.path() / name);
}

Error RemoveAt(const Dir& parent, const std::string& name, bool directory) {
  return directory ? RemoveDir(parent.path() / name) : RemoveFile(parent.path() / name);
}

Error StatAt(const Dir& dir, const std::string& name, Info& out) {
  return StatByName(dir.path() / name, true, out);
}

Error OpenAt(const Dir& dir, const std::string& name, AtMode mode, File& out) {
  DWORD access = GENERIC_READ | GENERIC_WRITE, disposition = OPEN_EXISTING;
  if (mode == AtMode::kRead) access = GENERIC_READ;
  if (mode == AtMode::kCreateNew) disposition = CREATE_NEW;
  HANDLE h = ::CreateFileW((dir.path() / name).c_str(), access, kShareAll, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  File f(reinterpret_cast<intptr_t>(h));
  BY_HANDLE_FILE_INFORMATION fi{};
  if (!::GetFileInformationByHandle(h, &fi)) return LastError();
  if (fi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
  out = std::move(f);
  return 0;
}

bool CanWrite(const Dir& dir) {
  // Windows decides by the directory's access list, which only the attempt
  // reads reliably: a file made and gone at once.
  wchar_t name[64];
  std::swprintf(name, 64, L".velmora-probe-%lu", ::GetCurrentProcessId());
  HANDLE h =
      ::CreateFileW((dir.path() / name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

Error ListDir(const std::filesystem::path& path, std::vector<std::string>& names) {
  const std::filesystem::path where = path.empty() ? std::filesystem::path(L".") : path;
  WIN32_FIND_DATAW found{};
  HANDLE h = ::FindFirstFileW((where / L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? 0 : FromWindows(code);
  }
  Error e = 0;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    try {
      names.push_back(std::filesystem::path(name).string());
    } catch (const std::exception&) {
      // A name that the program's narrow strings cannot hold: no name it
      // looks for, nor one it could open again.
    }
  } while (::FindNextFileW(h, &found));
  if (::GetLastError() != ERROR_NO_MORE_FILES) e = LastError();
  ::FindClose(h);
  return e;
}

const char* const kTempDirVariable = "TMP";

void SetEnvironment(const char* name, const char* value) {
  // The C library's copy (getenv) and the system's (GetTempPathW) both.
  ::_putenv_s(name, value ? value : "");
  ::SetEnvironmentVariableA(name, value);
}

std::filesystem::path TempDir() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path(L".") : dir;
}

std::filesystem::path SystemTempDir() {
  return TempDir();
}

bool IsOwnOnly(const Dir&) {
  return true;
}

void ArmCrashCleanup(const void*, const Dir&, const std::string&, FileId, const Dir&) {}
void AddCrashCleanupFile(const void*, const std::string&, FileId) {}
void DisarmCrashCleanup(const void*) {}
void CrashCleanup() noexcept {}

std::filesystem::path MakeUniqueDir(const std::filesystem::path& parent,
                                    const std::string& prefix) {
  // The name need not be secret: creation fails when it exists, and the
  // directory inherits its parent's access list (the user's own under the
  // user's temporary directory).
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%08x", static_cast<unsigned>(random()));
    const std::filesystem::path dir = parent / (prefix + tail);
    if (::CreateDirectoryW(dir.c_str(), nullptr)) return dir;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// Windows has no lock on a directory; a named mutex stands for it, named
// after the directory's volume and index, so that every name of the
// directory (case, short names, links) finds the same one.  The system
// releases it when the process ends, however it ends.
DirLock::Result DirLock::TryLock(const std::filesystem::path& dir) {
  if (held_) return kLocked;
  Info info;
  if (Stat(dir.empty() ? std::filesystem::path(L".") : dir, info) != 0 ||
      info.kind != Kind::kDirectory)
    return kUnavailable;
  wchar_t key[64];
  std::swprintf(key, 64, L"velmora-dir-%08llx-%016llx",
                static_cast<unsigned long long>(info.id.device),
                static_cast<unsigned long long>(info.id.number));
  // Global: readers of one shared directory in two sessions see each other.
  std::wstring name = std::wstring(L"Global\\") + key;
  HANDLE m = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (!m) {
    name = std::wstring(L"Local\\") + key;
    m = ::CreateMutexW(nullptr, FALSE, name.c_str());
  }
  if (!m) return kUnavailable;
  std::lock_guard<std::mutex> guard(g_held_mutex);
  if (g_held.count(name) != 0) {
    ::CloseHandle(m);
    return kHeldByAnother;
  }
  const DWORD waited = ::WaitForSingleObject(m, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(m);
    return waited == WAIT_TIMEOUT ? kHeldByAnother : kUnavailable;
  }
  g_held.insert(name);
  handle_ = reinterpret_cast<intptr_t>(m);
  name_ = name;
  held_ = true;
  return kLocked;
}

void DirLock::Unlock() noexcept {
  if (!held_) return;
  HANDLE m = reinterpret_cast<HANDLE>(handle_);
  ::ReleaseMutex(m);
  ::CloseHandle(m);
  {
    std::lock_guard<std::mutex> guard(g_held_mutex);
    g_held.erase(name_);
  }
  handle_ = File::kNone;
  name_.clear();
  held_ = false;
}

bool StandardOutputIsTerminal() {
  return _isatty(_fileno(stdout)) != 0;
}

}  // namespace velmora::os
