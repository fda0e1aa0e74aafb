// Where opening an article finds its marker, noted at start-up.
//
// Opening article k reads the data file from its first record until one
// equals k's marker.  Start-up reads every record once anyway (the count),
// so it notes here, for every article number, the first record that holds
// that number's marker: exactly where the scan from the first record stops,
// whatever stands before it (a marker text among the screens or as a body
// line, a duplicate, a number missing).  Opening then reads from there.
//
// The note holds for the file as start-up saw it.  It is used only while the
// open file's stamp (size, times of change) is the one taken before the
// count, and only when the record noted still holds the marker; otherwise
// the opening scans from the first record as before.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "magazine/record_file.h"

namespace velmora {

// The article number whose marker `record` is ("-[ " + decimal k without
// leading zeros + " ]-", 1 <= k <= kMaxArticles), or 0.
int32_t ArticleMarkerNumber(const Text& record);

class ArticleOpenings {
 public:
  // Forgets everything and takes the stamp of the file about to be read.
  void Start(const FileStamp& stamp);
  // Record number `at`, read in order from the first record on.
  void Note(const Text& record, int32_t at);
  // Keeps the numbers 1..count, the ones the viewer can be asked for.
  void Keep(int32_t count);
  // The first record holding article k's marker, when it can be trusted for
  // a file whose stamp is now `stamp`; -1 otherwise.
  int32_t FirstRecordOf(int32_t k, const FileStamp& stamp) const;

 private:
  FileStamp stamp_;
  std::vector<int32_t> first_;  // [k - 1]; -1 while not seen
};

}  // namespace velmora
