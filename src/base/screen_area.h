// A rectangle of the 80x25 text screen, in columns and rows from 1: the
// console's windows and the places that the layout gives them.
#pragma once

namespace velmora {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct ScreenArea {
  int left, top, right, bottom;
  constexpr int width() const { return right - left + 1; }
  constexpr int height() const { return bottom - top + 1; }
  friend constexpr bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

inline constexpr ScreenArea kWholeScreen{1, 1, kScreenCols, kScreenRows};

}  // namespace velmora
