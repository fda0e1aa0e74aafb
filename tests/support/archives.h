// Archives made for tests with libarchive's writer: members of any name
// (hostile ones too), links and directories, in a few formats.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::testing {

struct Member {
  enum class Type { kFile, kSymlink, kHardlink, kDirectory };
  Member(std::string n, std::string d) : name(std::move(n)), data(std::move(d)) {}
  static Member Link(std::string n, std::string to, Type t = Type::kSymlink) {
    Member m(std::move(n), "");
    m.target = std::move(to);
    m.type = t;
    return m;
  }
  static Member Directory(std::string n) {
    Member m(std::move(n), "");
    m.type = Type::kDirectory;
    return m;
  }
  std::string name;
  std::string data;    // kFile: the contents
  std::string target;  // kSymlink, kHardlink: where it points
  Type type = Type::kFile;
};

// `format`: "zip", "7zip", "tar", "tar.gz", "cpio".  True when written.
bool WriteArchive(const std::filesystem::path& file, const std::string& format,
                  const std::vector<Member>& members);

}  // namespace velmora::testing
