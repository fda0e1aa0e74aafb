/*
 * Reads fixed-size records from a file on demand through a window of kWindow records, refilled
 * from the requested record on every miss.
 */
#include "record_source.h"

namespace velmora::tool {

bool FileRecords::Open(const std::filesystem::path& file) {
  in_.open(file, std::ios::binary);
  if (!in_) return false;
  in_.seekg(0, std::ios::end);
  const std::streamoff bytes = in_.tellg();
  if (bytes < 0) return false;
  // A trailing partial record is dropped by the division.
  size_ = static_cast<size_t>(bytes) / Text::kRecordSize;
  window_.clear();
  return true;
}

const Text& FileRecords::at(size_t i) {
  if (i >= first_ && i < first_ + window_.size()) return window_[i - first_];
  first_ = i;
  window_.assign(std::min(kWindow, size_ - i), Text());
  // clear resets an earlier end of file, so the seek and the reads can work again.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(i) * Text::kRecordSize);
  for (Text& t : window_) {
    if (!in_.read(reinterpret_cast<char*>(t.record()), Text::kRecordSize)) {
      failed_ = true;
      // The window is emptied so that the next call reads again instead of returning stale
      // records.
      window_.clear();
      return empty_;
    }
  }
  return window_[0];
}

}  // namespace velmora::tool
