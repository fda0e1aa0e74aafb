#include "diagnostics.h"

#include <algorithm>

namespace velmora::tool {

std::string Format(const Diagnostic& d) {
  std::string s = d.where.file;
  if (d.where.line > 0) s += ":" + std::to_string(d.where.line);
  if (d.where.line > 0 && d.where.column > 0) s += ":" + std::to_string(d.where.column);
  s += d.error ? ": error: " : ": warning: ";
  return s + d.message;
}

bool Diagnostics::HasErrors() const {
  return Count(true) > 0;
}

int Diagnostics::Count(bool errors) const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                        [&](const Diagnostic& d) { return d.error == errors; }));
}

}  // namespace velmora::tool
