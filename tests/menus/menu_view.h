// Reading the menus' windows off a screen, for the menu tests.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/screen_model.h"

namespace velmora::testing {

// A four-row window of a menu, in screen columns and rows.
struct MenuWindow {
  int left, top, right;
  int bottom() const { return top + 3; }
  int width() const { return right - left + 1; }
};

inline constexpr MenuWindow kDivisionWindow{48, 4, 76};
inline constexpr MenuWindow kListWindow{5, 20, 76};

// Row r (1-4) of the window: its glyphs, and its colours (two characters a
// cell, background then foreground).
inline std::string WindowRowText(const ScreenModel& m, const MenuWindow& w, int r) {
  // The menus' tests use plain ASCII, so columns and bytes agree.
  return RowText(m, w.top + r - 1).substr(w.left - 1, w.width());
}
inline std::string WindowRowColors(const ScreenModel& m, const MenuWindow& w, int r) {
  return RowColors(m, w.top + r - 1).substr(2 * (w.left - 1), 2 * w.width());
}

inline std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// The four rows' texts without the blanks around them.
inline std::vector<std::string> WindowTexts(const ScreenModel& m, const MenuWindow& w) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 4; ++r) rows.push_back(Trim(WindowRowText(m, w, r)));
  return rows;
}

// n cells of one colour pair, in the notation of RowColors.
inline std::string Cells(const std::string& pair, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += pair;
  return s;
}

// The rows that are one plain highlight bar (every cell white on blue).
inline std::vector<int> BarRows(const ScreenModel& m, const MenuWindow& w) {
  std::vector<int> rows;
  for (int r = 1; r <= 4; ++r)
    if (WindowRowColors(m, w, r) == Cells("1F", w.width())) rows.push_back(r);
  return rows;
}

// The moves of a menu redraw only the rows that change.  A mark in the last
// column of a row survives only when the row was not drawn again (scrolled
// rows carry their marks with them).
inline std::vector<int> Marked(const ScreenModel& m, const MenuWindow& w) {
  std::vector<int> rows;
  for (int r = 1; r <= 4; ++r)
    if (m.at(w.right, w.top + r - 1).ch == '#') rows.push_back(r);
  return rows;
}

// Puts a mark in the last column of each row of the window, or takes the
// marks away.
inline void Mark(ScreenModel& m, const MenuWindow& w, bool on = true) {
  for (int r = 1; r <= 4; ++r) {
    uint8_t& ch = m.at(w.right, w.top + r - 1).ch;
    if (on || ch == '#') ch = on ? '#' : ' ';
  }
}

}  // namespace velmora::testing
