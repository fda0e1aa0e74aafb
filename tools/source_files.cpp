/*
 * Reads source files from disk or from memory, and says in words why a path cannot be read. Both
 * reason functions open the path in probe mode and stat the open handle, so the kind they judge is
 * that of the file actually opened. ReadWholeFile refuses anything that InputProblem objects to
 * before it reads. DiskSourceFiles resolves each relative name under its root through os::PathOf,
 * while MemorySourceFiles looks names up in its map.
 */
#include "source_files.h"

#include <fstream>
#include <sstream>

#include "base/file_replacer.h"
#include "os/file.h"

namespace velmora::tool {

std::string ReadProblemReason(const std::filesystem::path& file) {
  // Asked first: Windows opens no directory as a file.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return "it is a directory";
  os::File f;
  if (const int e = os::Open(file, os::Mode::kProbe, f); e != 0) {
    // The errno of the failed open, in words.
    return std::generic_category().message(e);
  }
  os::Info info;
  if (os::Stat(f, info) != 0) return "cannot tell what it is";
  if (info.kind == os::Kind::kDirectory) return "it is a directory";
  if (info.kind != os::Kind::kRegular) return "it is not a regular file (a pipe, a device...)";
  return {};
}

std::string InputProblem(const std::filesystem::path& file) {
  os::File f;
  if (const int e = os::Open(file, os::Mode::kProbe, f); e != 0) {
    return "cannot read " + file.string() + ": " + std::generic_category().message(e);
  }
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
  // Only bad() counts as failure, so an empty file still gives an empty string rather than
  // nothing.
  if (in.bad()) return std::nullopt;
  return s.str();
}

std::optional<std::string> DiskSourceFiles::Read(const std::string& relative) const {
  const std::filesystem::path p = root_ / os::PathOf(relative);
  std::error_code ec;
  // A missing or non-regular path gives nothing without any open or read.
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  return ReadWholeFile(p);
}

std::string DiskSourceFiles::WhyUnreadable(const std::string& relative) const {
  const std::string why = ReadProblemReason(root_ / os::PathOf(relative));
  // An empty reason means the path looked readable and yet Read gave nothing.
  return why.empty() ? "a read failed" : why;
}

int DiskSourceFiles::Replace(const std::string& relative, const std::string& content) const {
  return ReplaceFile(root_ / os::PathOf(relative), content);
}

std::string DiskSourceFiles::Shown(const std::string& relative) const {
  // lexically_normal folds "." and ".." parts, so messages show a tidy path.
  return (root_ / os::PathOf(relative)).lexically_normal().string();
}

std::optional<std::string> MemorySourceFiles::Read(const std::string& relative) const {
  auto it = files.find(relative);
  if (it == files.end()) return std::nullopt;
  // An absent name gives nothing, which WhyUnreadable words as "no such file".
  return it->second;
}

}  // namespace velmora::tool
