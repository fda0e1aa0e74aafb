// The figures of finding a word on the capacity magazine: the search
// across the issue beside `grep -c -i -F` on the same file, its first
// screenful of results, its peak memory, the search within an article, and
// the write of the reader's kept place.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::bench {

struct SearchRow {
  std::string figure, measured, goal, verdict;
};

// `dir` holds the capacity magazine; `scratch` is a directory for the state
// file.
std::vector<SearchRow> SearchRows(const std::filesystem::path& dir,
                                  const std::filesystem::path& scratch);

// The child's part of the memory figure: the whole search, then the peak
// resident memory in kB on standard output.
int SearchRssChild(const std::filesystem::path& dir);

}  // namespace velmora::bench
