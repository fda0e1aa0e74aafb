#include "source_files.h"

#include <fstream>
#include <sstream>

namespace velmora::tool {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

std::optional<std::string> DiskSourceFiles::Read(const std::string& relative) const {
  const std::filesystem::path p = root_ / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  return ReadWholeFile(p);
}

std::string DiskSourceFiles::Shown(const std::string& relative) const {
  return (root_ / relative).lexically_normal().string();
}

std::optional<std::string> MemorySourceFiles::Read(const std::string& relative) const {
  auto it = files.find(relative);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

}  // namespace velmora::tool
