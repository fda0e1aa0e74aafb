// The division menu: four rows over the main menu screen, a scrolling list
// (screen/scroll_list.h) with the menus' bar rows.  It keeps where it stands
// between calls, so it reopens with the same items in view and the same item
// highlighted as when it was left.  Picking the quit item is a result for
// the main loop, not an end of the program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/text.h"
#include "reading/reading.h"
#include "screen/scroll_list.h"

namespace velmora {

class DivisionMenu {
 public:
  // Draws the menu, then reads keys until an item is picked, the menu's
  // window current between two keys.  Returns the stored text of the picked
  // division, or nothing for the quit item (the last one), with the window
  // and colours found at the call.
  std::optional<Text> Pick(Reading& reading);

  // The menu's drawing steps: each opens the menu's window in light grey on
  // black and gives back the window and colours it found.  Exposed so tests
  // can see what each step touches.
  //
  // The whole window from the position; the highlighted row keeps the
  // item's colour codes.
  void Draw(Reading& reading);
  // Move the highlight one item down or up, scrolling the window by one row
  // when the item lies outside it; the new row shows plain white on blue.
  void Down(Reading& reading);
  void Up(Reading& reading);
  // The pointer: the wheel moves the highlight as Up and Down; a press on
  // an item highlights it and is true (the item opens, as with Enter).
  bool Point(Reading& reading, const PointerEvent& event);

  const ListPos& pos() const { return pos_; }
  // Places the menu where a run left it (kept between runs), within its
  // `count` items.
  void SetPos(ListPos pos, int32_t count);

  // Plain keys that the menu has no use for go here; when one did
  // something (true), the menu is drawn again.
  std::function<bool(uint8_t key)> other_keys;

 private:
  ScrollList List(Reading& reading);

  ListPos pos_;
};

}  // namespace velmora
