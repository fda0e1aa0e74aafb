// Archives where libarchive is not there (the browser's build): no file is
// an archive, so every magazine is read as the file it is.
#include "workdir/archive.h"

namespace velmora {

ArchiveListing ListMagazines(const os::File&) {
  return ArchiveListing{};
}

bool ReadMagazines(const os::File&, MagazineVisitor&, const std::function<void()>*, int64_t) {
  return false;
}

bool UnpackMember(const os::File&, const ArchiveMember&, WorkDir&, const std::string&,
                  const std::function<void()>&, ByteSink*, int64_t) {
  Fail(err::kFileNotFound, workdir_place::kUnpack);
}

const char* ArchiveFaultText(ArchiveFault::Kind) {
  return "";
}

bool IsMagazineName(const std::string&) {
  return false;
}
bool StaysInside(const std::string&) {
  return false;
}

}  // namespace velmora
