// Files that the program reads without their being in the file system.  A
// web page hands the reader the magazine that the user picked as a browser
// file: its bytes are fetched slice by slice as the record file asks for
// them, so a magazine of the format's full size is never copied whole.
//
// RecordFile::Open asks here first and opens the file system's file only
// when no source serves the path.  The table is the process's one place for
// this; tests and a restarted run empty it with ClearByteSources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace velmora {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Size() = 0;
  // Copies up to `len` bytes from `offset` into `out`: the count copied (0
  // at the end of the file), or a negative errno value.
  virtual int64_t ReadAt(int64_t offset, uint8_t* out, int64_t len) = 0;
};

using ByteSourceOpener = std::function<std::unique_ptr<ByteSource>()>;

// From now on, opening `path` for reading reads what `open` gives.
void ProvideByteSource(const std::filesystem::path& path, ByteSourceOpener open);
void ClearByteSources();
// The source for `path`, or null when the file system serves it.
std::unique_ptr<ByteSource> OpenByteSource(const std::filesystem::path& path);

}  // namespace velmora
