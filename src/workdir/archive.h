// Magazines inside archives (ZIP, 7-Zip, LHA, RAR, tar, cpio, ISO images...,
// compressed or not), read with libarchive.  An archive is known by its
// content, never by its name.  A magazine in an archive is a member named
// VELMORA.DAT (any case) in any folder, that is a regular file and whose
// name stays inside the archive's tree; any other member of that name (a
// link, a device, "../VELMORA.DAT", "/VELMORA.DAT") is never written.
//
// A member is streamed into a work file block by block, never held whole in
// memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "workdir/workdir.h"

namespace velmora {

struct ArchiveMember {
  int64_t index = 0;  // its place among the archive's entries, from 0
  std::string name;   // its path in the archive, as stored
};

struct ArchiveListing {
  bool is_archive = false;  // false: the file is no archive this reader knows
  std::vector<ArchiveMember> magazines;
};

// Reads the entries' headers of `file`.
ArchiveListing ListMagazines(const std::filesystem::path& file);

// What is shown the bytes of a member as they are written: pieces in the
// file's order from its first byte, a hole as zeros.
class ByteSink {
 public:
  virtual void Bytes(const uint8_t* bytes, size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// Writes `member` of `archive` into the work file `name` of `dir`.
// `poll` runs between blocks and while waiting for the disk (a break ends
// the program from there).  A failure to read or write ends the program
// with its number; a member that is no longer there is "file not found".
//
// The file is written by a second thread while the member is unpacked, so
// that unpacking and writing go on at once.  `seen`, when given, runs on
// that thread, one call at a time, each piece after it is written; all its
// calls have returned when UnpackMember returns or throws.  Returns true
// when `seen` was shown the whole file, every byte once and in order; false
// when it was not (an archive whose blocks came out of order, a member
// that was cut short on disk), and then what it saw is not the file.
bool UnpackMember(const std::filesystem::path& archive, const ArchiveMember& member, WorkDir& dir,
                  const std::string& name, const std::function<void()>& poll,
                  ByteSink* seen = nullptr);

// The rules above, on a member's stored path: its last component is
// VELMORA.DAT in any case; it is relative and has no ".." component ("\"
// counts as a separator too).
bool IsMagazineName(const std::string& path);
bool StaysInside(const std::string& path);

}  // namespace velmora
