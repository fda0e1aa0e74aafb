// The magazines the benchmarks run on, generated (never kept in the
// repository): a small one and one at the format's capacity.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora::bench {

struct IssueShape {
  int32_t articles;
  int32_t body_lines;
  int32_t divisions;
};

inline constexpr IssueShape kCapacity{5000, 100, 20};
inline constexpr IssueShape kSmall{4, 30, 3};

// The text of the title screen's first line (to see when it is drawn).
inline constexpr const char* kTitleFirstLine = "benchmark issue: title screen";

// Writes `dir`/VELMORA.DAT with the given shape, unless a file of the right
// size is already there.  Returns its size in bytes.
int64_t MakeIssue(const std::filesystem::path& dir, const IssueShape& shape);

}  // namespace velmora::bench
