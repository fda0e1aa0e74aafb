// A text file written line by line, each line ended by CR LF.  Every failure
// ends the program (FileFailure), with the place of the failed operation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "os/file.h"

namespace velmora {

class TextFile {
 public:
  explicit TextFile(uint16_t subsystem) : subsystem_(subsystem) {}
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates the file, or empties an existing one.
  void Create(const std::filesystem::path& name);
  // The bytes as they are, then CR LF.
  void WriteLine(std::string_view line);
  void Close();

  enum Op : uint16_t { kOpCreate = 6, kOpWrite = 7, kOpClose = 8 };

 private:
  [[noreturn]] void FailWith(int code, Op op);
  void Flush();

  uint16_t subsystem_;
  os::File file_;
  std::string pending_;
};

}  // namespace velmora
