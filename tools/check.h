// The check: reads a data file once, from its first record to its last, and
// tells each place where the reader will fail or show something other than
// the producer meant, with what the reader will do there.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"

namespace velmora::tool {

struct Problem {
  int32_t record = -1;  // -1: the file as a whole
  bool error = false;
  std::string message;
};

struct CheckReport {
  std::vector<Problem> problems;  // in record order, file-wide ones first
  int64_t bytes = 0;
  int32_t records = 0;
  int32_t articles = 0;   // as the reader counts them
  int32_t divisions = 0;  // division lines
  int errors() const;
  int warnings() const;
  // 0 clean, 1 warnings only, 2 errors.
  int ExitStatus() const;
};

// The reader's view of the file, kept up record by record.
class Checker {
 public:
  Checker();
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // The next record, in file order from record 0.
  void Feed(const Text& record);
  // After the last whole record; `tail_bytes` is the size of a partial one.
  CheckReport Finish(int64_t tail_bytes);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Checks the bytes of a whole file (tests), or a stream read sequentially.
CheckReport CheckBytes(const std::string& bytes);
CheckReport CheckStream(std::istream& in);

// "FILE:record N: error: message" lines and a summary line.
std::string FormatText(const std::string& file, const CheckReport& report);
std::string FormatJson(const std::string& file, const CheckReport& report);

}  // namespace velmora::tool
