// Messages of the build: "FILE:LINE: error: message" and warnings alike;
// "FILE:LINE:COLUMN: ..." where a fault has a column, as editors read it.
#pragma once

#include <string>
#include <vector>

namespace velmora::tool {

struct Location {
  std::string file;  // as shown to the user
  int line = 0;      // 1-based; 0 for the file as a whole
  int column = 0;    // 1-based, in characters; 0 for the line as a whole
};

struct Diagnostic {
  Location where;
  bool error = true;
  std::string message;
};

std::string Format(const Diagnostic& d);

class Diagnostics {
 public:
  void Error(const Location& where, std::string message) {
    items_.push_back({where, true, std::move(message)});
  }
  void Warning(const Location& where, std::string message) {
    items_.push_back({where, false, std::move(message)});
  }
  bool HasErrors() const;
  int Count(bool errors) const;
  const std::vector<Diagnostic>& items() const { return items_; }

 private:
  std::vector<Diagnostic> items_;
};

}  // namespace velmora::tool
