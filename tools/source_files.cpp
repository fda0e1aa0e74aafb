#include "source_files.h"

#include <fstream>
#include <sstream>

#include "os/file.h"

namespace velmora::tool {

std::string InputProblem(const std::filesystem::path& file) {
  os::File f;
  if (os::Open(file, os::Mode::kProbe, f) != 0) return "cannot read " + file.string();
  os::Info info;
  const bool regular = os::Stat(f, info) == 0 && info.kind == os::Kind::kRegular;
  return regular ? std::string() : file.string() + " is not a regular file";
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  if (!InputProblem(file).empty()) return std::nullopt;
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
