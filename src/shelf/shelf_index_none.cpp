// Builds without the database engine (Windows, the page): no index, so the
// shelf's search reads every issue.
#include "shelf/shelf_index.h"

namespace velmora {

std::unique_ptr<ShelfIndex> OpenShelfIndex(const std::filesystem::path& dir) {
  (void)dir;
  return nullptr;
}

}  // namespace velmora
