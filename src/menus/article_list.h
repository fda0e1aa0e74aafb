// The article list of one division: four rows in the lower part of the main
// menu screen, a scrolling list (screen/scroll_list.h) with the menus' bar
// rows.  The entries come from the magazine's listing reads; the list's
// state lives for one call.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/text.h"
#include "magazine/layout.h"
#include "reading/reading.h"
#include "screen/scroll_list.h"

namespace velmora {

struct ArticleEntry {
  int32_t Number = 0;  // the article's number, 1 to ArticleCount
  Text Author;         // at most kAuthorMax characters
  Text Subject;        // at most kSubjectMax characters
  Text Date;           // at most kDateMax characters
};

// The state of one call of the list.  The table grows with the division, so
// a division of any size is listed whole.
struct ArticleList {
  Text Division;
  std::vector<ArticleEntry> Entries;  // entry k at [k - 1]
  int32_t EntryCount = 0;
  ListPos pos;  // from the first entry at every call
};

// Lists the articles of `division` and reads keys until Enter or Escape, the
// list's window current between two keys.  Returns the picked article's
// number, after fading out and clearing the screen (the whole screen is the
// window then, light grey on black current, for the viewer's first header),
// or 0 after Escape, with the list window cleared and the window and colours
// found at the call.  Enter on an empty list does nothing.  Plain keys that the list has no use for
// go to `other_keys`; when one did something (true), the list is drawn again.
int32_t ArticleListMenu(Reading& reading, const Text& division,
                        const std::function<bool(uint8_t key)>& other_keys = {});

// Fills the table with the articles whose division line matches the list's
// division, a to z compared without case, in ascending number.
void CollectArticles(Reading& reading, ArticleList& list);

// The display line of an entry: the author in visible columns 1-15, the
// subject from column 16, the date from column 63.  Colour codes stay in the
// line and do not count as columns.
Text FormatEntry(const ArticleEntry& entry);

// The list's drawing steps: each opens the list's window in light grey on
// black and gives back the window and colours it found.  Exposed so tests
// can see what each step touches.
void DrawArticleList(Reading& reading, const ArticleList& list);
// Move the highlight one entry down or up, scrolling the window by one row
// when the entry lies outside it; the new row shows plain white on blue.
void EntryDown(Reading& reading, ArticleList& list);
void EntryUp(Reading& reading, ArticleList& list);
// The pointer: the wheel moves the highlight as Up and Down; a press on an
// entry highlights it and is true (the entry opens, as with Enter).
bool EntryPoint(Reading& reading, ArticleList& list, const PointerEvent& event);

}  // namespace velmora
