// Archives made for tests with libarchive's writer: members of any name
// (hostile ones too), links and directories, in a few formats.
#pragma once

#include <cstdint>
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

// `format`: "zip", "zip-stored" (not compressed), "zip-encrypted" (under a
// passphrase), "7zip", "tar", "tar.gz", "cpio".  True when written.
bool WriteArchive(const std::filesystem::path& file, const std::string& format,
                  const std::vector<Member>& members);

// A piece of a sparse member: `bytes` at `offset`, holes between pieces.
struct SparsePiece {
  int64_t offset;
  std::string bytes;
};
// The bytes of a pax archive of one sparse member, written here rather than
// by libarchive so that it can lie: `size` is the size it declares, whatever
// its pieces say (a piece may lie past it).
std::string SparseTar(const std::string& name, int64_t size,
                      const std::vector<SparsePiece>& pieces);

}  // namespace velmora::testing
