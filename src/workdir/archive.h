// Magazines inside archives (ZIP, 7-Zip, LHA, RAR, tar, cpio, ISO images...,
// compressed or not), read with libarchive.  An archive is known by its
// content, never by its name.  A magazine in an archive is a member named
// VELMORA.DAT (any case) in any folder, that is a regular file and whose
// name stays inside the archive's tree; any other member of that name (a
// link, a device, "../VELMORA.DAT", "/VELMORA.DAT") is never written.
//
// A member is streamed into a work file block by block, never held whole in
// memory, and never past kMaxMemberBytes.
//
// The archive is read through the descriptor that the look-up opened and
// checked, from its first byte each time; its name is never opened again.
// A gzip stream is inflated here, not by libarchive, so that its trailer
// (the CRC and the length of each member of the stream) is checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os/file.h"
#include "workdir/workdir.h"

namespace velmora {

// The largest magazine taken out of an archive: about twice the largest the
// format holds as docs/benchmarks.md measures it (5000 articles of 100 lines, 136 MB),
// room for long articles, and no more, so that an archive that inflates
// to gigabytes never fills the disk.
inline constexpr int64_t kMaxMemberBytes = int64_t{256} << 20;

// Why a member could not be unpacked, when the archive is at fault rather
// than the system: the run ends with a message of the program's own
// (status 2) instead of a failure report.
struct ArchiveFault {
  enum Kind { kTooLarge, kDamaged, kEncrypted, kCutShort };
  Kind kind;
};
// The message's end, after "[erreur] PATH".
const char* ArchiveFaultText(ArchiveFault::Kind kind);

struct ArchiveMember {
  int64_t index = 0;  // its place among the archive's entries, from 0
  std::string name;   // its path in the archive, as stored
  // How it is shown and picked: its name, with "#2", "#3"... after the
  // second and later members of that very name (no magazine's name ends
  // so: the last part of one is VELMORA.DAT).
  std::string label;
};

struct ArchiveListing {
  bool is_archive = false;  // false: the file is no archive this reader knows
  std::vector<ArchiveMember> magazines;
};

// Reads the entries' headers of the archive open as `file`.
ArchiveListing ListMagazines(const os::File& file);

// What is shown the bytes of a member as they are written: pieces in the
// file's order from its first byte, a hole as zeros.
class ByteSink {
 public:
  virtual void Bytes(const uint8_t* bytes, size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// Writes `member` of the archive open as `archive` into the work file
// `name` of `dir`.  `poll` runs between blocks, while waiting for the disk
// and while a hole is shown (a break ends the program from there).  A
// member larger than `limit` (by its declared size, before anything is
// written, or by what it turns out to hold), an encrypted one and a damaged
// or cut archive throw ArchiveFault; the archive is read to its end, so
// that the checks of its last bytes count.  A failure of the system ends
// the program with its number; a member that is no longer there is "file
// not found".
//
// The file is written by a second thread while the member is unpacked, so
// that unpacking and writing go on at once.  `seen`, when given, runs on
// that thread, one call at a time, each piece after it is written; all its
// calls have returned when UnpackMember returns or throws.  Returns true
// when `seen` was shown the whole file, every byte once and in order; false
// when it was not (an archive whose blocks came out of order, a member
// that was cut short on disk), and then what it saw is not the file.
bool UnpackMember(const os::File& archive, const ArchiveMember& member, WorkDir& dir,
                  const std::string& name, const std::function<void()>& poll,
                  ByteSink* seen = nullptr, int64_t limit = kMaxMemberBytes);

// The rules above, on a member's stored path: its last component is
// VELMORA.DAT in any case; it is relative and has no ".." component ("\"
// counts as a separator too).
bool IsMagazineName(const std::string& path);
bool StaysInside(const std::string& path);

}  // namespace velmora
