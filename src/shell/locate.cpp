#include "shell/locate.h"

#include <cerrno>

#include "base/failure.h"
#include "os/file.h"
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

Located FileOrMissing(Lookup found) {
  Located at;
  if (!found.file.empty()) {
    at.kind = Located::Kind::kFile;
    at.file = std::move(found.file);
    at.opened = std::move(found.opened);
  }
  return at;
}

// A member is picked by its label: its name, with "#2"... for the later
// ones of a name that several members share.
Located InArchive(Lookup found, const ArchiveListing& listing,
                  const std::optional<std::string>& member) {
  Located at;
  for (const ArchiveMember& m : listing.magazines) {
    if (member && m.label != *member) continue;
    if (at.names.empty()) at.member = m;
    at.names.push_back(m.label);
    if (member) break;
  }
  if (at.names.size() == 1) {
    at.kind = Located::Kind::kMember;
    at.opened = std::move(found.opened);
  } else if (at.names.size() > 1) {
    at.kind = Located::Kind::kSeveral;
  }
  at.file = std::move(found.file);
  return at;
}

}  // namespace

Located LocateMagazine(const RunOptions& o) {
  if (!o.path) return FileOrMissing(Found(LookForDataFile(o.base_dir), false));
  if (o.path->empty()) return Located{};
  const fs::path path = o.base_dir / os::PathOf(*o.path);  // an absolute PATH stays itself
  const PathKind kind = KindOf(path);
  if (kind.error != 0) {
    // A path that cannot be followed names no magazine either.
    const int e = kind.error;
    if (e == EACCES || e == ELOOP || e == ENAMETOOLONG) return Located{};
    Fail(ErrorFromErrno(e), workdir_place::kFindData);
  }
  if (kind.kind == PathKind::kDirectory) {
    if (o.member) return Located{};
    return FileOrMissing(Found(LookForDataFile(path), true));
  }
  if (kind.kind != PathKind::kFile) return Located{};
  Lookup found = Found(LookAt(path), true);
  if (found.file.empty()) return Located{};
  const ArchiveListing listing = ListMagazines(found.opened);
  if (listing.is_archive) return InArchive(std::move(found), listing, o.member);
  if (o.member) return Located{};
  return FileOrMissing(std::move(found));
}

}  // namespace velmora
