#include "shelf/discovery.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "base/printable.h"
#include "os/file.h"
#include "shelf/issue_summary.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr size_t kReadBlock = 64 * 1024;

ShelfStamp StampOf(const os::Info& info) {
  return {info.size, info.modified_ns, info.changed_ns, info.id.device, info.id.number};
}

// The bytes of one issue go to its summary and to whatever the memory
// watches them with.
class IssueReading final : public ByteSink {
 public:
  explicit IssueReading(ByteSink* also) : also_(also) {}
  void Bytes(const uint8_t* bytes, size_t size) override {
    scan_.Feed(bytes, size);
    if (also_) also_->Bytes(bytes, size);
  }
  // Fills in what the bytes say; `fallback_name` when the title screen has
  // no text.
  void Describe(ShelfEntry& e, const std::string& fallback_name) const {
    const IssueFacts f = scan_.Facts();
    e.label = f.label.str();
    e.articles = f.articles;
    e.content_id = f.content_id;
    e.name = f.title.empty() ? fallback_name : f.title.str();
  }

 private:
  IssueSummaryScan scan_;
  ByteSink* also_;
};

std::string ParentName(const std::string& member) {
  const size_t cut = member.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : member.substr(0, cut);
}

// Shows `sink` the file's bytes; false when a read failed or the file did
// not hold `size` bytes.
bool StreamFile(const os::File& file, int64_t size, ByteSink& sink,
                const std::function<void()>& poll) {
  std::vector<uint8_t> block(kReadBlock);
  int64_t at = 0;
  for (;;) {
    if (poll) poll();
    os::Error error = 0;
    const int64_t n = os::ReadAt(file, block.data(), block.size(), at, error);
    if (n < 0) return false;
    if (n == 0) break;
    sink.Bytes(block.data(), static_cast<size_t>(n));
    at += n;
  }
  return at == size;
}

// A file the walk found and the memory did not recall: read later, a
// file a step.
struct ToRead {
  fs::path path;
  enum Kind { kFolder, kFile, kRoot } kind;  // kRoot: PATH itself, a file
};

}  // namespace

class ShelfLook::Walker final : public MagazineVisitor {
 public:
  explicit Walker(const ShelfOptions& o) : options_(o) {}

  void Start(const fs::path& root) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec) root_ = fs::absolute(root, ec).lexically_normal();
    Look(root, options_.depth);
  }

  std::vector<ShelfEntry> Take() { return std::move(found_); }

  bool ReadNext() {
    if (next_ == to_read_.size()) return false;
    const ToRead file = to_read_[next_++];
    if (file.kind == ToRead::kFolder) {
      const Lookup data = LookForDataFile(file.path);
      if (!data.file.empty()) ReadFolderIssue(file.path, data);
    } else {
      ReadFile(file.path, file.kind == ToRead::kRoot);
    }
    return true;
  }
  size_t files_read() const { return next_; }
  size_t files_to_read() const { return to_read_.size(); }

  // MagazineVisitor: the members of the archive being read.
  ByteSink* Begin(const ArchiveMember& m, int64_t modified_s) override {
    Poll();
    ShelfEntry e;
    e.path = archive_path_;
    e.member = m.label;
    e.member_index = m.index;
    e.date = modified_s;
    reading_.emplace(options_.memory ? options_.memory->Reading(e) : nullptr);
    entry_ = std::move(e);
    return &*reading_;
  }
  void End(bool whole) override {
    std::string fallback = ParentName(entry_.member);
    fallback = archive_path_.filename().string() + (fallback.empty() ? "" : "/" + fallback);
    reading_->Describe(entry_, PrintableCp437(fallback));
    entry_.whole = whole;
    reading_.reset();
    Keep(entry_, archive_entries_);
  }

 private:
  void Poll() const {
    if (options_.poll) options_.poll();
  }

  void Look(const fs::path& path, int depth) {
    Poll();
    os::Info info;
    if (os::Stat(path, info) != 0) return;
    if (info.kind == os::Kind::kDirectory) {
      if (!visited_.insert({info.id.device, info.id.number}).second) return;
      Folder(path, depth);
    } else if (info.kind == os::Kind::kRegular) {
      File(path, depth == options_.depth);
    }
  }

  void Keep(const ShelfEntry& e, std::vector<ShelfEntry>& into) {
    if (options_.memory) options_.memory->Read(e);
    into.push_back(e);
  }

  // What the memory recalls of `file` goes to the found entries, each
  // with `path`; false when it recalls nothing, or what `fits` refuses.
  bool Recalled(const fs::path& file, const os::File& opened, const fs::path& path,
                bool (*fits)(const std::vector<ShelfEntry>&, bool), bool is_root) {
    os::Info info;
    std::vector<ShelfEntry> entries;
    if (!options_.memory || os::Stat(opened, info) != 0 ||
        !options_.memory->Recall(file, StampOf(info), entries) || !fits(entries, is_root))
      return false;
    for (ShelfEntry& e : entries) {
      e.path = path;
      found_.push_back(std::move(e));
    }
    return true;
  }

  void Folder(const fs::path& dir, int depth) {
    Lookup data = LookForDataFile(dir);
    if (!data.file.empty()) {
      if (!Recalled(data.file, data.opened, dir, IsDataFile, false))
        to_read_.push_back({dir, ToRead::kFolder});
      return;
    }
    if (depth == 0) return;
    std::vector<std::string> names;
    if (os::ListDir(dir, names) != 0) return;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const fs::path child = dir / os::PathOf(name);
      os::Info link;
      if (os::LinkStat(child, link) != 0) continue;
      if (link.kind == os::Kind::kLink && !LeadsInside(child)) continue;
      Look(child, depth - 1);
    }
  }

  bool LeadsInside(const fs::path& link) const {
    std::error_code ec;
    const fs::path target = fs::canonical(link, ec);
    if (ec) return false;
    auto r = root_.begin(), t = target.begin();
    for (; r != root_.end(); ++r, ++t) {
      if (t == target.end() || *r != *t) return false;
    }
    return true;
  }

  // What a file recalled must have been learned as: below PATH an archive
  // (or nothing, a file that is no archive); as PATH an archive or a data
  // file of its own. What was learned of it the other way is read again.
  static bool Fits(const std::vector<ShelfEntry>& recalled, bool is_root) {
    if (is_root) return !recalled.empty();
    return std::all_of(recalled.begin(), recalled.end(),
                       [](const ShelfEntry& e) { return !e.member.empty(); });
  }
  static bool IsDataFile(const std::vector<ShelfEntry>& recalled, bool) {
    return recalled.size() == 1 && recalled[0].member.empty();
  }

  // A regular file: an archive of magazines, or (only as PATH itself) a
  // data file of its own.
  void File(const fs::path& path, bool is_root) {
    const Lookup file = LookAt(path);
    if (file.file.empty() || Recalled(path, file.opened, path, Fits, is_root)) return;
    to_read_.push_back({path, is_root ? ToRead::kRoot : ToRead::kFile});
  }

  void ReadFolderIssue(const fs::path& dir, const Lookup& data) {
    os::Info info;
    if (os::Stat(data.opened, info) != 0) return;
    const ShelfStamp stamp = StampOf(info);
    ShelfEntry e;
    e.path = dir;
    e.date = info.modified_ns / 1000000000;
    IssueReading reading(options_.memory ? options_.memory->Reading(e) : nullptr);
    e.whole = StreamFile(data.opened, info.size, reading, options_.poll);
    std::error_code ec;
    fs::path shown = fs::absolute(dir, ec).lexically_normal();
    if (!shown.has_filename()) shown = shown.parent_path();
    reading.Describe(e, PrintableCp437(shown.filename().string()));
    std::vector<ShelfEntry> entries;
    Keep(e, entries);
    found_.push_back(e);
    if (options_.memory && e.whole) options_.memory->Learn(data.file, stamp, entries);
  }

  void ReadFile(const fs::path& path, bool is_root) {
    Lookup file = LookAt(path);
    if (file.file.empty()) return;
    os::Info info;
    if (os::Stat(file.opened, info) != 0) return;
    const ShelfStamp stamp = StampOf(info);
    archive_path_ = path;
    archive_entries_.clear();
    const std::function<void()> poll = [this] { Poll(); };
    const bool is_archive = ReadMagazines(file.opened, *this, &poll);
    if (!is_archive && is_root) {
      // A data file named as PATH: a shelf of that one issue.
      Lookup data;
      data.file = path;
      data.opened = std::move(file.opened);
      ReadFolderIssue(path, data);
      return;
    }
    const bool whole = std::all_of(archive_entries_.begin(), archive_entries_.end(),
                                   [](const ShelfEntry& e) { return e.whole; });
    // A file that is no archive is remembered too, as holding no issue, so
    // that it is not looked into again while it stays as it is.
    if (options_.memory && (!is_archive || whole))
      options_.memory->Learn(path, stamp, archive_entries_);
    for (ShelfEntry& e : archive_entries_) found_.push_back(std::move(e));
  }

  const ShelfOptions& options_;
  fs::path root_;
  std::set<std::pair<uint64_t, uint64_t>> visited_;
  std::vector<ShelfEntry> found_;
  std::vector<ToRead> to_read_;
  size_t next_ = 0;
  // The archive being read.
  fs::path archive_path_;
  std::vector<ShelfEntry> archive_entries_;
  ShelfEntry entry_;
  std::optional<IssueReading> reading_;
};

namespace {

// Shows the sink one member of an archive.
class OneMember final : public MagazineVisitor {
 public:
  OneMember(int64_t index, ByteSink& sink) : index_(index), sink_(sink) {}
  ByteSink* Begin(const ArchiveMember& m, int64_t) override {
    return m.index == index_ ? &sink_ : nullptr;
  }
  void End(bool whole) override { whole_ = whole; }
  bool whole() const { return whole_; }

 private:
  int64_t index_;
  ByteSink& sink_;
  bool whole_ = false;
};

}  // namespace

bool ReadIssue(const ShelfEntry& entry, ByteSink& sink, const std::function<void()>& poll) {
  os::Info info;
  if (entry.member.empty()) {
    Lookup data = os::Stat(entry.path, info) == 0 && info.kind == os::Kind::kDirectory
                      ? LookForDataFile(entry.path)
                      : LookAt(entry.path);
    if (data.file.empty() || os::Stat(data.opened, info) != 0) return false;
    return StreamFile(data.opened, info.size, sink, poll);
  }
  Lookup file = LookAt(entry.path);
  if (file.file.empty()) return false;
  OneMember one(entry.member_index, sink);
  return ReadMagazines(file.opened, one, poll ? &poll : nullptr) && one.whole();
}

bool ShelfOrder(const ShelfEntry& a, const ShelfEntry& b) {
  if (a.label != b.label) return a.label < b.label;
  if (a.path != b.path) return a.path.native() < b.path.native();
  return a.member_index < b.member_index;
}

ShelfLook::ShelfLook(const fs::path& root, ShelfOptions options)
    : root_(root), options_(std::move(options)), walker_(std::make_unique<Walker>(options_)) {}

ShelfLook::~ShelfLook() = default;

std::vector<ShelfEntry> ShelfLook::Walk() {
  walker_->Start(root_);
  return walker_->Take();
}

bool ShelfLook::Step(std::vector<ShelfEntry>& found) {
  if (!walker_->ReadNext()) return false;
  for (ShelfEntry& e : walker_->Take()) found.push_back(std::move(e));
  return true;
}

size_t ShelfLook::files_read() const {
  return walker_->files_read();
}

size_t ShelfLook::files_to_read() const {
  return walker_->files_to_read();
}

std::vector<ShelfEntry> FindIssues(const fs::path& root, const ShelfOptions& options) {
  ShelfLook look(root, options);
  std::vector<ShelfEntry> found = look.Walk();
  while (look.Step(found)) {
  }
  std::stable_sort(found.begin(), found.end(), ShelfOrder);
  return found;
}

}  // namespace velmora
