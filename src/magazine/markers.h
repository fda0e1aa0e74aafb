// Marker records: "-[ " + name + " ]-".  "-[ end ]-" closes a section or an
// article; article n's marker holds the decimal text of n.
#pragma once

#include <array>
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
// The longest name that a marker record holds.
inline constexpr int kMarkerNameMax = Text::kMax - 6;
// The name inside a record that has a marker's shape (MarkerOf's kinds, or
// any "-[ name ]-").
inline std::string_view MarkerName(const Text& marker) {
  return marker.view().substr(3, marker.size() - 6);
}
inline Text ArticleMarker(int32_t n) {
  return MarkerText(std::to_string(n));
}
inline const Text& EndMarker() {
  static const Text end = MarkerText("end");
  return end;
}

// The three sections, each opened by the marker of its name: the screens'
// lines, the division titles and the language lines (the first is the quit
// label).
enum class Section : uint8_t { kScreens, kDivisions, kLanguage };
inline constexpr std::array<Section, 3> kSections = {Section::kScreens, Section::kDivisions,
                                                     Section::kLanguage};
inline constexpr std::string_view SectionName(Section s) {
  return s == Section::kScreens ? "ansis" : s == Section::kDivisions ? "divisions" : "language";
}
inline Text SectionMarker(Section s) {
  return MarkerText(SectionName(s));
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

// What a record is as a marker.
struct Marker {
  enum Kind : uint8_t { kNone, kEnd, kSection, kArticle };
  Kind kind = kNone;
  Section section = Section::kScreens;  // of kSection
  int32_t number = 0;                   // of kArticle
};
inline Marker MarkerOf(const Text& t) {
  if (t.size() < 7 || t[0] != '-' || t[1] != '[') return {};
  if (t == EndMarker()) return {Marker::kEnd};
  for (const Section s : kSections) {
    if (t == SectionMarker(s)) return {Marker::kSection, s};
  }
  const int32_t n = ArticleNumberOf(t);
  return n > 0 ? Marker{Marker::kArticle, Section::kScreens, n} : Marker{};
}

}  // namespace velmora
