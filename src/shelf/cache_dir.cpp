/*
 * Chooses the cache directory from XDG_CACHE_HOME, falling back to HOME/.cache, with velmora
 * appended.
 */
#include "os/file.h"
#include "shelf/shelf_index.h"

namespace velmora {

std::optional<std::filesystem::path> CacheDir(const char* (*env)(const char*)) {
  const char* cache = env("XDG_CACHE_HOME");
  // An unset, empty or relative value is skipped; nullopt when neither qualifies.
  if (cache != nullptr && *cache != '\0' && os::PathOf(cache).is_absolute())
    return os::PathOf(cache) / "velmora";
  const char* home = env("HOME");
  if (home != nullptr && *home != '\0' && os::PathOf(home).is_absolute())
    return os::PathOf(home) / ".cache" / "velmora";
  return std::nullopt;
}

}  // namespace velmora
