// Where a run's magazine is: from the command line's PATH and MEMBER (or
// their absence) to the data file to open, the archive member to unpack, a
// magazine that is not there, or an archive that holds several.  Looks and
// lists only: nothing is made and the terminal is not touched.  The file
// found (the data file or the archive) is opened here once, without
// waiting, checked to be a regular file, and handed on open: the run reads
// that very file, whatever takes its name later.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shell/program.h"
#include "workdir/archive.h"

namespace velmora {

struct Located {
  enum class Kind {
    kFile,     // `file` is the data file
    kMember,   // `member` of the archive `file`
    kMissing,  // no magazine there
    kSeveral,  // the archive `file` holds the magazines `names`, and no MEMBER picked one
  };
  Kind kind = Kind::kMissing;
  std::filesystem::path file;
  os::File opened;  // `file`, for kFile and kMember
  ArchiveMember member;
  std::vector<std::string> names;  // their labels (ArchiveMember)
};

// Only a missing magazine is kMissing (for a PATH also one that cannot be
// read, or an entry that is no file, directory or archive); any other
// failure to look (no descriptor left...) ends the program with its number.
Located LocateMagazine(const RunOptions& options);

}  // namespace velmora
