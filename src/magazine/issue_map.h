// What start-up's one pass finds in a data file, written down beside it:
// where each section starts, the article count, the index and each
// article's first block, with the file's size and fingerprint.  A reader
// handed it (the site's reader page, which reads the file over the network)
// opens a huge issue reading only the records that it shows.  The magazine
// checks it against the file as it reads (Magazine::Load); a layout that
// does not fit is dropped and the one pass done as without it.
//
// The text form, one item a line, numbers in decimal:
//   velmora-layout 1
//   size BYTES
//   id FINGERPRINT (16 hex digits)
//   ansis START LINES CLOSED      (and divisions, language; START -1: none)
//   count N
//   index RECORD...               (article k's index entry at the k-th)
//   first RECORD...               (the first block of article k, -1: none;
//                                  "first =" when it is the index itself)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "magazine/issue_scan.h"

namespace velmora {

struct IssueMap {
  int64_t size = 0;  // the data file's bytes
  uint64_t id = 0;   // its IssueFingerprint
  std::array<IssueScan::Span, 3> spans{};
  int32_t count = 0;
  std::vector<int32_t> index;  // ArticleScan::Index()
  std::vector<int32_t> first;  // ArticleScan::FirstOf(k) at [k - 1]

  const IssueScan::Span& Of(Section s) const { return spans[static_cast<size_t>(s)]; }
  int32_t FirstOf(int32_t k) const {
    return k >= 1 && k <= static_cast<int32_t>(first.size()) ? first[k - 1] : -1;
  }
  int32_t Records() const { return static_cast<int32_t>(size / Text::kRecordSize); }
  friend bool operator==(const IssueMap&, const IssueMap&) = default;
};

// The layout of the file that `scan` has read to its end, known as `id`.
IssueMap MapOf(const IssueScan& scan, uint64_t id);
// The fingerprint of a data file held whole.
uint64_t FingerprintOfBytes(std::string_view bytes);

std::string MapText(const IssueMap& layout);
// Nothing for a text that is not a layout, or one whose places are not
// inside its file.
std::optional<IssueMap> ParseMap(std::string_view text);

}  // namespace velmora
