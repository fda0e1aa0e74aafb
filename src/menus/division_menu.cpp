#include "menus/division_menu.h"

#include "magazine/layout.h"
#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {
namespace {

constexpr int32_t kRows = kDivisionMenuArea.height();

void Normal(Console& con) {
  SetColors(con, kNormalColors);
}
void Highlight(Console& con) {
  SetColors(con, kHighlightColors);
}

// The item centred, its colour codes in force.
void WriteItem(Reading& reading, int32_t i) {
  WriteCodes(reading.con, CenterText(reading.con, reading.mag.Division(i)));
}

// The item centred without its codes, in the current colours.
void WriteItemPlain(Reading& reading, int32_t i) {
  WriteCodes(reading.con, CenterText(reading.con, StripCodes(reading.mag.Division(i))));
}

void LineEnd(Console& con) {
  WriteLnCodes(con, Text());
}

}  // namespace

void DivisionMenu::HighlightRow(Reading& reading) {
  Highlight(reading.con);
  reading.con.ClearLineEnd();
  WriteItemPlain(reading, pos_.cur);
}

void DivisionMenu::Draw(Reading& reading) {
  Console& con = reading.con;
  con.SetWindow(kDivisionMenuArea.left, kDivisionMenuArea.top, kDivisionMenuArea.right,
                kDivisionMenuArea.bottom);
  Normal(con);
  con.ClearWindow();
  for (int32_t i = pos_.top; i <= pos_.top + kRows - 1 && i <= reading.mag.DivisionCount; ++i) {
    con.MoveCursor(1, con.CursorRow());
    if (i == pos_.cur) {
      Highlight(con);
      con.ClearLineEnd();
      WriteItem(reading, i);
      Normal(con);
    } else {
      WriteItem(reading, i);
    }
    if (i < pos_.top + kRows - 1) LineEnd(con);
  }
}

void DivisionMenu::DrawItemLine(Reading& reading) {
  Console& con = reading.con;
  con.MoveCursor(1, pos_.Row());
  Normal(con);
  con.ClearLineEnd();
  WriteItem(reading, pos_.cur);
}

void DivisionMenu::Down(Reading& reading) {
  if (pos_.cur >= reading.mag.DivisionCount) return;
  DrawItemLine(reading);
  ++pos_.cur;
  if (pos_.cur == pos_.top + kRows) {
    reading.con.MoveCursor(1, kRows);
    LineEnd(reading.con);  // scrolls the window up by one row
    HighlightRow(reading);
    ++pos_.top;
  } else {
    reading.con.MoveCursor(1, pos_.Row());
    HighlightRow(reading);
  }
}

void DivisionMenu::Up(Reading& reading) {
  if (pos_.cur <= 1) return;
  DrawItemLine(reading);
  --pos_.cur;
  if (pos_.cur == pos_.top - 1) {
    reading.con.MoveCursor(1, 1);
    reading.con.InsertLine();  // scrolls the window down by one row
    HighlightRow(reading);
    --pos_.top;
  } else {
    reading.con.MoveCursor(1, pos_.Row());
    HighlightRow(reading);
  }
}

std::optional<Text> DivisionMenu::Pick(Reading& reading) {
  Draw(reading);
  for (;;) {
    const uint8_t code = reading.con.GetKey();
    if (code == key::kExtended) {
      const uint8_t scan_code = reading.con.GetKey();
      if (scan_code == scan::kUp) Up(reading);
      if (scan_code == scan::kDown) Down(reading);
    } else if (code == key::kEnter) {
      if (pos_.cur == reading.mag.DivisionCount) return std::nullopt;
      return reading.mag.Division(pos_.cur);
    }
  }
}

}  // namespace velmora
