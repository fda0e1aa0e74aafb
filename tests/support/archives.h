// Archives made for tests with libarchive's writer: members of any name
// (hostile ones too), links and directories, in a few formats.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::testing {

struct Member {
  enum class Type { kFile, kSymlink, kHardlink, kDirectory };
  std::string name;
  std::string data;    // kFile: the contents
  std::string target;  // kSymlink, kHardlink: where it points
  Type type = Type::kFile;
};

// `format`: "zip", "7zip", "tar", "tar.gz", "cpio".  True when written.
bool WriteArchive(const std::filesystem::path& file, const std::string& format,
                  const std::vector<Member>& members);

}  // namespace velmora::testing
