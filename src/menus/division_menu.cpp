/*
 * Drives the division menu over a Reading. Each drawing step builds a fresh scrolling list over
 * the magazine's divisions and opens the menu window through MenuScope. It then draws from, or
 * moves, the stored position pos_. Pick draws once and then loops on keys: arrow scan codes go to
 * Up and Down, and after an extended code a pointer event goes to Point. The loop ends when Enter
 * or a pointer press opens the highlighted item.
 */
#include "menus/division_menu.h"

#include <algorithm>

#include "magazine/layout.h"
#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {

ScrollList DivisionMenu::List(Reading& reading) {
  Console& con = reading.con;
  const Magazine& mag = reading.mag;
  // Each item centred in the window, counting only what shows.
  return ScrollList(con, kDivisionMenuArea.height(),
                    BarRows(con, [&con, &mag](int32_t i, bool plain) {
                      const Text& item = mag.Division(i);
                      return CenterText(con, plain ? StripCodes(item) : item);
                    }));
}

namespace {

// The menu's window in light grey on black, for one drawing or for the wait
// between two keys.
ConsoleScope MenuScope(Reading& reading) {
  return ConsoleScope(reading.con, kDivisionMenuArea, kNormalColors);
}

}  // namespace

void DivisionMenu::Draw(Reading& reading) {
  const ConsoleScope menu = MenuScope(reading);
  reading.con.ClearWindow();
  List(reading).Draw(pos_, reading.mag.DivisionCount);
}

void DivisionMenu::Down(Reading& reading) {
  const ConsoleScope menu = MenuScope(reading);
  List(reading).Down(pos_, reading.mag.DivisionCount);
}

void DivisionMenu::Up(Reading& reading) {
  const ConsoleScope menu = MenuScope(reading);
  List(reading).Up(pos_);
}

void DivisionMenu::SetPos(ListPos pos, int32_t count) {
  const int32_t rows = kDivisionMenuArea.height();
  // Keeps cur within 1..count. The max(count, 1) keeps the upper bound from falling below the
  // lower one, which std::clamp does not allow: with count 0, cur becomes 1.
  pos_.cur = std::clamp(pos.cur, 1, std::max(count, 1));
  // Pulls top so that cur stays within the window's rows. With a height of 4 and cur 9, top must
  // lie in 6..9: a saved top of 2 becomes 6, and one of 12 becomes 9.
  pos_.top = std::clamp(pos.top, std::max(pos_.cur - rows + 1, 1), pos_.cur);
}

bool DivisionMenu::Point(Reading& reading, const PointerEvent& event) {
  const ConsoleScope menu = MenuScope(reading);
  return List(reading).Point(pos_, reading.mag.DivisionCount, event);
}

std::optional<Text> DivisionMenu::Pick(Reading& reading) {
  Draw(reading);
  // This second scope lasts for the whole loop, so the window stays current between keys after
  // Draw's own scope has ended.
  const ConsoleScope keys = MenuScope(reading);
  for (;;) {
    const uint8_t code = reading.con.GetKey();
    // After an extended code, the next key is a scan code, and a pointer event read at that point
    // can also open the item.
    bool open = code == key::kEnter;
    if (code == key::kExtended) {
      const uint8_t scan_code = reading.con.GetKey();
      if (scan_code == scan::kUp) Up(reading);
      if (scan_code == scan::kDown) Down(reading);
      if (const std::optional<PointerEvent> p = reading.con.Pointer()) open = Point(reading, *p);
    }
    if (open) {
      // Positions run from 1 to DivisionCount, so the last position is the quit item.
      if (pos_.cur == reading.mag.DivisionCount) return std::nullopt;
      return reading.mag.Division(pos_.cur);
    } else if (other_keys && other_keys(code)) {
      Draw(reading);
    }
  }
}

}  // namespace velmora
