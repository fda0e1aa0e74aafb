// Archives where libarchive is not there (the browser's build): no file is
// an archive, so every magazine is read as the file it is.
#include "workdir/archive.h"

namespace velmora {

ArchiveListing ListMagazines(const std::filesystem::path&) {
  return ArchiveListing{};
}

bool UnpackMember(const std::filesystem::path&, const ArchiveMember&, WorkDir&, const std::string&,
                  const std::function<void()>&, ByteSink*) {
  Fail(err::kFileNotFound, workdir_place::kUnpack);
}

bool IsMagazineName(const std::string&) {
  return false;
}
bool StaysInside(const std::string&) {
  return false;
}

}  // namespace velmora
