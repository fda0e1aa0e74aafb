// The unpack: a data file back to the sources that the build reads.
//
// A file in the usual layout (the build's own) gives the plain sources:
// manifest, screen files, one file per article.  Any other file gives the
// record layout: a manifest "layout: records" and records.txt, which lists
// every record in order, so that the build makes the same texts again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "magazine/writer.h"
#include "source_files.h"

namespace velmora::tool {

// A data file: its whole records, and the bytes of a last partial record.
struct DataFile {
  std::vector<Text> records;
  std::string tail;
};
DataFile SplitRecords(const std::string& bytes);

// The issue as the build would describe it, when the file is laid out
// exactly as the build lays out an issue.
std::optional<MagazineSource> ReadUsualLayout(const DataFile& file);

MemorySourceFiles PlainSources(const MagazineSource& source);
MemorySourceFiles RecordSources(const DataFile& file);

// True when the two hold the same texts in the same records and the same
// partial record.
bool SameTexts(const DataFile& a, const DataFile& b);

struct UnpackResult {
  MemorySourceFiles files;
  bool records_layout = false;
};
// The sources whose build gives the file's texts back: the plain form when
// that holds, else the record layout.  Nothing when neither does (a fault of
// the tool).
std::optional<UnpackResult> Unpack(const DataFile& file);

}  // namespace velmora::tool
