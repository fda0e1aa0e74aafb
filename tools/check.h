// The check: reads a data file once, from its first record to its last, and
// tells each place where the reader will fail or show something other than
// the producer meant, with what the reader will do there.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "diagnostics.h"

namespace velmora::tool {

struct Problem {
  int32_t record = -1;  // -1: the file as a whole
  Severity severity = Severity::kWarning;
  std::string code;  // stable, as in the build's messages
  std::string message;
  bool error() const { return severity == Severity::kError; }
};

struct CheckReport {
  // In record order, file-wide ones first.  Left empty by a check that
  // prints its problems as Checker::Replay gives them back.
  std::vector<Problem> problems;
  int64_t bytes = 0;
  int32_t records = 0;
  int32_t articles = 0;   // as the reader counts them
  int32_t divisions = 0;  // division lines
  int32_t error_count = 0;
  int32_t warning_count = 0;
  int32_t note_count = 0;
  // The problems found while the records were fed could not be kept (the
  // temporary file that holds them failed): the counts and Replay fall short.
  bool lost = false;
  int errors() const { return error_count; }
  int warnings() const { return warning_count; }
  // 0 clean, 1 warnings only, 2 errors.
  int ExitStatus() const;
};

using ProblemSink = std::function<void(const Problem&)>;

// The reader's view of the file, kept up record by record.  What it keeps
// in memory does not grow with the problems found: those found while the
// records are fed go to an unnamed temporary file, in record order, and are
// merged with the few found at the end when they are given back.
class Checker {
 public:
  Checker();
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // The next record, in file order from record 0.
  void Feed(const Text& record);
  // After the last whole record; `tail_bytes` is the size of a partial one.
  // The totals, without the problems.
  CheckReport Finish(int64_t tail_bytes);
  // After Finish: the problems in the order they are printed, as often as
  // asked.  False when the kept ones could not be read back.
  bool Replay(const ProblemSink& put) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Feeds a stream's records to `c`, read sequentially; the size of a last
// partial record.
int64_t FeedStream(std::istream& in, Checker& c);

// Checks the bytes of a whole file, or a stream; the report holds the
// problems (tests).
CheckReport CheckBytes(const std::string& bytes);
CheckReport CheckStream(std::istream& in);

// "FILE:record N: error: message" lines and a summary line; or one JSON
// object.  Written as the problems come from `each`, which gives them all
// to its sink (once for the text, once for the JSON).
using ProblemList = std::function<void(const ProblemSink&)>;
void WriteText(std::ostream& out, const std::string& file, const CheckReport& totals,
               const ProblemList& each);
void WriteJson(std::ostream& out, const std::string& file, const CheckReport& totals,
               const ProblemList& each);
// A JSON string, quoted and escaped.
std::string JsonString(const std::string& s);
// The same, of a report that holds its problems.
std::string FormatText(const std::string& file, const CheckReport& report);
std::string FormatJson(const std::string& file, const CheckReport& report);

}  // namespace velmora::tool
