/*
 * Keeps a process-wide map from normalised absolute paths to openers. Provide stores or replaces
 * an opener, and Open looks one up and calls it, so each open gets a fresh source.
 */
#include "magazine/byte_source.h"

#include <map>

namespace velmora {
namespace {

std::map<std::filesystem::path, ByteSourceOpener>& Sources() {
  static std::map<std::filesystem::path, ByteSourceOpener> sources;
  return sources;
}

std::filesystem::path Key(const std::filesystem::path& path) {
  return std::filesystem::absolute(path).lexically_normal();
}

}  // namespace

void ProvideByteSource(const std::filesystem::path& path, ByteSourceOpener open) {
  Sources()[Key(path)] = std::move(open);
}

void ClearByteSources() {
  Sources().clear();
}

std::unique_ptr<ByteSource> OpenByteSource(const std::filesystem::path& path) {
  // With nothing registered, this returns before computing an absolute path.
  if (Sources().empty()) return nullptr;
  auto it = Sources().find(Key(path));
  return it == Sources().end() ? nullptr : it->second();
}

}  // namespace velmora
