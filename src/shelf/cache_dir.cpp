#include "base/user_dirs.h"
#include "shelf/shelf_index.h"

namespace velmora {

std::optional<std::filesystem::path> CacheDir(const char* (*env)(const char*)) {
  return UserDir(env, {{"XDG_CACHE_HOME", ""}, {"HOME", ".cache"}});
}

}  // namespace velmora
