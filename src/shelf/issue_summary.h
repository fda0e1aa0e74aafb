// What the shelf shows of an issue, read from its data file's bytes in
// pieces of any size, as a file or an archive member streams by: the label
// (record 0), the article count as the reader counts it, what the issue
// calls itself and the content id the reader keeps its place by.  Pure: the
// caller reads the bytes; the count comes from the reader's own scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/text.h"
#include "magazine/issue_scan.h"

namespace velmora {

struct IssueFacts {
  int32_t records = 0;  // whole records (a part record at the end is not one)
  Text label;           // record 0, all its bytes
  int32_t articles = 0;
  // The title screen's first line that holds a letter or a digit, colour
  // codes removed and blanks trimmed; empty when there is none.
  Text title;
  uint64_t content_id = 0;
};

// Whole records out of bytes that come in pieces of any size.
class RecordPieces {
 public:
  void Feed(const uint8_t* bytes, size_t size, const std::function<void(const Text&)>& record);

 private:
  Text record_;
  size_t held_ = 0;
};

class IssueSummaryScan {
 public:
  void Feed(const uint8_t* bytes, size_t size);
  IssueFacts Facts() const;

 private:
  void Record(const Text& record);

  IssueScan scan_;
  RecordPieces pieces_;
  int32_t records_ = 0;
  Text label_, second_, last_, title_;
};

}  // namespace velmora
