// Marker records: "-[ " + name + " ]-".  "-[ end ]-" closes a section or an
// article; article n's marker holds the decimal text of n.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace velmora {

inline Text MarkerText(std::string_view name) {
  Text t("-[ ");
  t += name;
  t += " ]-";
  return t;
}
inline Text ArticleMarker(int32_t n) {
  return MarkerText(std::to_string(n));
}
inline const Text& EndMarker() {
  static const Text end = MarkerText("end");
  return end;
}

// The number n of a record that equals ArticleMarker(n) (no sign, no
// leading zero, no blank), 0 for any other record.
inline int ArticleNumberOf(const Text& t) {
  const std::string_view v = t.view();
  if (v.size() < 7 || v.substr(0, 3) != "-[ " || v.substr(v.size() - 3) != " ]-") return 0;
  const std::string_view name = v.substr(3, v.size() - 6);
  if (name.size() > 9 || name[0] == '0') return 0;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace velmora
