// Messages of the build: "FILE:LINE: error: message" and warnings alike;
// "FILE:LINE:COLUMN: ..." where a fault has a column, as editors read it.
#pragma once

#include <functional>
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
  Diagnostics() = default;
  // Each message handed to `pass_on` as it comes and not kept (items()
  // stays empty): a build of thousands of articles can warn of every line.
  explicit Diagnostics(std::function<void(const Diagnostic&)> pass_on)
      : pass_on_(std::move(pass_on)) {}

  void Error(const Location& where, std::string message) { Add({where, true, std::move(message)}); }
  void Warning(const Location& where, std::string message) {
    Add({where, false, std::move(message)});
  }
  bool HasErrors() const { return errors_ > 0; }
  int Count(bool errors) const { return errors ? errors_ : warnings_; }
  const std::vector<Diagnostic>& items() const { return items_; }

 private:
  void Add(Diagnostic d) {
    ++(d.error ? errors_ : warnings_);
    if (pass_on_) {
      pass_on_(d);
    } else {
      items_.push_back(std::move(d));
    }
  }

  std::function<void(const Diagnostic&)> pass_on_;
  std::vector<Diagnostic> items_;
  int errors_ = 0, warnings_ = 0;
};

}  // namespace velmora::tool
