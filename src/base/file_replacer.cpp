#include "base/file_replacer.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "os/file.h"

namespace velmora {
namespace {

constexpr size_t kFlushAt = 64 * 1024;

}  // namespace

int FileReplacer::Begin(const std::filesystem::path& target) {
  Abandon();
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return EISDIR;
  os::Info st;
  bool keep_mode = false;
  if (const os::Error e = os::LinkStat(target, st); e == 0) {
    if (st.kind == os::Kind::kDirectory) return EISDIR;
    if (st.kind == os::Kind::kOther) return EEXIST;  // a pipe, a device, a socket
    keep_mode = st.kind == os::Kind::kRegular;
  } else if (e != ENOENT) {
    return e;
  }
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path temp = dir / (".velmora-" + std::to_string(os::ProcessId()) + "-" +
                                              std::to_string(counter++) + ".tmp");
    // Exclusive: a name that anything holds, a planted link included, is not
    // used.
    os::File f;
    const os::Error e = os::Open(temp, os::Mode::kCreateNew, f);
    if (e == EEXIST) continue;
    if (e != 0) return e;
    // A file of the user's own that is replaced keeps its permissions, but
    // never the set-user-ID, set-group-ID or sticky bits: a program the user
    // overwrote must not come back privileged.  Another user's file gives
    // nothing: its bits were chosen for a file that the new one's owner
    // never had.
    if (keep_mode && st.mine) os::SetMode(f, st.mode & 0777);
    file_ = std::move(f);
    target_ = target;
    temp_ = temp;
    pending_.clear();
    return 0;
  }
  return EEXIST;
}

int FileReplacer::Write(std::string_view bytes) {
  if (!file_.is_open()) return EBADF;
  pending_ += bytes;
  return pending_.size() >= kFlushAt ? Flush() : 0;
}

int FileReplacer::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    os::Error e = 0;
    const int64_t n = os::Write(file_, pending_.data() + done, pending_.size() - done, e);
    if (n < 0) {
      Abandon();
      return e;
    }
    if (n == 0) {
      Abandon();
      return ENOSPC;
    }
    done += static_cast<size_t>(n);
  }
  pending_.clear();
  return 0;
}

int FileReplacer::Commit() {
  if (!file_.is_open()) return EBADF;
  if (int e = Flush()) return e;
  // On the disk before it takes the name: the old file is lost only once the
  // new one is whole.  File systems without it say EINVAL.
  if (const os::Error e = os::Sync(file_); e != 0 && e != EINVAL && e != EROFS) {
    Abandon();
    return e;
  }
  if (const os::Error e = file_.Close()) {
    Abandon();
    return e;
  }
  if (const os::Error e = os::Rename(temp_, target_)) {
    Abandon();
    return e;
  }
  temp_.clear();
  return 0;
}

int FileReplacer::Close(bool sync, std::filesystem::path& temp) {
  if (!file_.is_open()) return EBADF;
  if (int e = Flush()) return e;
  if (sync) {
    if (const os::Error e = os::Sync(file_); e != 0 && e != EINVAL && e != EROFS) {
      Abandon();
      return e;
    }
  }
  if (const os::Error e = file_.Close()) {
    Abandon();
    return e;
  }
  temp = std::move(temp_);
  temp_.clear();
  return 0;
}

void FileReplacer::Abandon() noexcept {
  file_.Close();
  if (!temp_.empty()) os::RemoveFile(temp_);
  temp_.clear();
  pending_.clear();
}

int ReplaceFile(const std::filesystem::path& target, std::string_view bytes) {
  FileReplacer file;
  if (int e = file.Begin(target)) return e;
  if (int e = file.Write(bytes)) return e;
  return file.Commit();
}

int FileBatch::Add(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  if (sync_each_ < 0) {
    const os::Error e = os::SyncVolume(dir);
    sync_each_ = e == ENOSYS ? 1 : 0;
  }
  if (!sync_each_) {
    os::Info info;
    if (const os::Error e = os::Stat(dir, info)) return e;
    if (std::find(devices_.begin(), devices_.end(), info.id.device) == devices_.end()) {
      devices_.push_back(info.id.device);
      dirs_.push_back(dir);
    }
  }
  FileReplacer file;
  if (int e = file.Begin(target)) return e;
  if (int e = file.Write(bytes)) return e;
  Pending p{{}, target};
  if (int e = file.Close(sync_each_ == 1, p.temp)) return e;
  pending_.push_back(std::move(p));
  return 0;
}

int FileBatch::Commit() {
  for (const std::filesystem::path& dir : dirs_) {
    if (const os::Error e = os::SyncVolume(dir); e != 0 && e != EINVAL && e != EROFS) {
      Abandon();
      return e;
    }
  }
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (const os::Error e = os::Rename(pending_[i].temp, pending_[i].target)) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
      Abandon();
      return e;
    }
  }
  pending_.clear();
  dirs_.clear();
  devices_.clear();
  return 0;
}

void FileBatch::Abandon() noexcept {
  for (const Pending& p : pending_) os::RemoveFile(p.temp);
  pending_.clear();
  dirs_.clear();
  devices_.clear();
}

}  // namespace velmora
