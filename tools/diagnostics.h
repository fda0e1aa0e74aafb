// Messages of the build: "FILE:LINE: error: message" and warnings alike;
// "FILE:LINE:COLUMN: ..." where a fault has a column, as editors read it.
// Each carries a stable code (for editors and scripts that act on one
// kind); a note tells something worth knowing that is no fault.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::tool {

enum class Severity : uint8_t { kError, kWarning, kNote };
const char* SeverityName(Severity s);

struct Location {
  std::string file;  // as shown to the user
  int line = 0;      // 1-based; 0 for the file as a whole
  int column = 0;    // 1-based, in characters; 0 for the line as a whole
};

struct Diagnostic {
  Location where;
  Severity severity = Severity::kError;
  std::string code;
  std::string message;
  bool error() const { return severity == Severity::kError; }
};

std::string Format(const Diagnostic& d);

class Diagnostics {
 public:
  Diagnostics() = default;
  // Each message handed to `pass_on` as it comes and not kept (items()
  // stays empty): a build of thousands of articles can warn of every line.
  explicit Diagnostics(std::function<void(const Diagnostic&)> pass_on)
      : pass_on_(std::move(pass_on)) {}

  void Error(const Location& where, std::string code, std::string message) {
    Add({where, Severity::kError, std::move(code), std::move(message)});
  }
  void Warning(const Location& where, std::string code, std::string message) {
    Add({where, Severity::kWarning, std::move(code), std::move(message)});
  }
  void Add(Diagnostic d) {
    ++counts_[static_cast<int>(d.severity)];
    if (pass_on_) {
      pass_on_(d);
    } else {
      items_.push_back(std::move(d));
    }
  }
  bool HasErrors() const { return Count(Severity::kError) > 0; }
  int Count(Severity s) const { return counts_[static_cast<int>(s)]; }
  const std::vector<Diagnostic>& items() const { return items_; }

 private:
  std::function<void(const Diagnostic&)> pass_on_;
  std::vector<Diagnostic> items_;
  int counts_[3] = {};
};

// "did you mean": the one of `known` within two edits of `word`, or empty.
std::string NearestWord(const std::string& word, const std::vector<std::string>& known);

}  // namespace velmora::tool
