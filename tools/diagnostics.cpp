/*
 * Turns a Diagnostic into the line that editors read and suggests a known word close to a misspelt
 * one. The suggestion measures each known word against the given one with an edit distance that
 * keeps a single row of the table.
 */
#include "diagnostics.h"

#include <algorithm>

namespace velmora::tool {

const char* SeverityName(Severity s) {
  return s == Severity::kError ? "error" : s == Severity::kWarning ? "warning" : "note";
}

std::string Format(const Diagnostic& d) {
  std::string s = d.where.file;
  if (d.where.line > 0) s += ":" + std::to_string(d.where.line);
  if (d.where.line > 0 && d.where.column > 0) s += ":" + std::to_string(d.where.column);
  return s + ": " + SeverityName(d.severity) + ": " + d.message;
}

namespace {
// Levenshtein distance over one row: before row[j] is overwritten, diag carries the previous row's
// value at j-1. For example, "cat" against "cut" gives 1.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}
}  // namespace

std::string NearestWord(const std::string& word, const std::vector<std::string>& known) {
  std::string best;
  // Starting at 3 lets only distances 0 to 2 win; on a tie the earlier word of `known` stays.
  size_t best_distance = 3;
  for (const std::string& k : known) {
    const size_t d = EditDistance(word, k);
    // A word that would be all edits is refused, so a one-letter known word is never offered at
    // distance 1.
    if (d < best_distance && d < k.size()) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace velmora::tool
