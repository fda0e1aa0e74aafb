#include "shelf/shelf_index.h"

namespace velmora {

std::optional<std::filesystem::path> CacheDir(const char* (*env)(const char*)) {
  const char* cache = env("XDG_CACHE_HOME");
  if (cache != nullptr && *cache != '\0' && std::filesystem::path(cache).is_absolute())
    return std::filesystem::path(cache) / "velmora";
  const char* home = env("HOME");
  if (home != nullptr && *home != '\0' && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / ".cache" / "velmora";
  return std::nullopt;
}

}  // namespace velmora
