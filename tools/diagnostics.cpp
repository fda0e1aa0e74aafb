#include "diagnostics.h"

namespace velmora::tool {

std::string Format(const Diagnostic& d) {
  std::string s = d.where.file;
  if (d.where.line > 0) s += ":" + std::to_string(d.where.line);
  if (d.where.line > 0 && d.where.column > 0) s += ":" + std::to_string(d.where.column);
  s += d.error ? ": error: " : ": warning: ";
  return s + d.message;
}

}  // namespace velmora::tool
