#include "shell/locate.h"

#include <cerrno>

#include "base/failure.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// For a PATH, a file the user may not read names no magazine either.
Lookup Found(Lookup l, bool unreadable_is_missing) {
  if (l.error == EACCES && unreadable_is_missing) l.error = 0;
  if (l.error != 0) Fail(ErrorFromErrno(l.error), workdir_place::kFindData);
  return l;
}

Located FileOrMissing(const fs::path& file) {
  Located at;
  if (!file.empty()) {
    at.kind = Located::Kind::kFile;
    at.file = file;
  }
  return at;
}

Located InArchive(const fs::path& file, const ArchiveListing& listing,
                  const std::optional<std::string>& member) {
  Located at;
  at.file = file;
  for (const ArchiveMember& m : listing.magazines) {
    if (member && m.name != *member) continue;
    if (at.names.empty()) at.member = m;  // MEMBER named twice: the first
    at.names.push_back(m.name);
    if (member) break;
  }
  if (at.names.size() == 1) {
    at.kind = Located::Kind::kMember;
  } else if (at.names.size() > 1) {
    at.kind = Located::Kind::kSeveral;
  }
  return at;
}

}  // namespace

Located LocateMagazine(const RunOptions& o) {
  if (!o.path) return FileOrMissing(Found(LookForDataFile(o.base_dir), false).file);
  if (o.path->empty()) return Located{};
  const fs::path path = o.base_dir / fs::path(*o.path);  // an absolute PATH stays itself
  const PathKind kind = KindOf(path);
  if (kind.error != 0) {
    // A path that cannot be followed names no magazine either.
    const int e = kind.error;
    if (e == EACCES || e == ELOOP || e == ENAMETOOLONG) return Located{};
    Fail(ErrorFromErrno(e), workdir_place::kFindData);
  }
  if (kind.kind == PathKind::kDirectory) {
    if (o.member) return Located{};
    return FileOrMissing(Found(LookForDataFile(path), true).file);
  }
  if (kind.kind != PathKind::kFile || Found(LookAt(path), true).file.empty()) return Located{};
  const ArchiveListing listing = ListMagazines(path);
  if (listing.is_archive) return InArchive(path, listing, o.member);
  if (o.member) return Located{};
  return FileOrMissing(path);
}

}  // namespace velmora
