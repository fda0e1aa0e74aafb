// Marker records: "-[ " + name + " ]-".
#pragma once

#include <cstdint>

#include "base/text.h"

namespace velmora {

inline Text MarkerText(std::string_view name) {
  Text t("-[ ");
  t += name;
  t += " ]-";
  return t;
}
inline Text ArticleMarker(int32_t n) { return MarkerText(std::to_string(n)); }
inline const Text& EndMarker() {
  static const Text end = MarkerText("end");
  return end;
}

inline constexpr int32_t kMaxArticles = 5000;
inline constexpr int32_t kMaxDivisionLines = 199;
inline constexpr int32_t kFirstArticleRecord = 132;
inline constexpr int kScreenLines = 81;
inline constexpr int kDivisionNameMax = 60;

}  // namespace velmora
