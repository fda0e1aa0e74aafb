// The article list of one division: four rows in the lower part of the main
// menu screen.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "magazine/layout.h"
#include "shell/context.h"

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
  int32_t EntryTop = 1;  // the entry on the window's first row
  int32_t EntrySel = 1;  // the highlighted entry
};

// Lists the articles of `division` and reads keys until Enter or Escape.
// Returns the picked article's number, after fading out and clearing the
// screen, or 0 after Escape, with the list window cleared.  Enter on an empty
// list does nothing.
int32_t ArticleListMenu(Context& ctx, const Text& division);

// Fills the table with the articles whose division line matches the list's
// division, a to z compared without case, in ascending number.
void CollectArticles(Context& ctx, ArticleList& list);

// The display line of an entry: the author in visible columns 1-15, the
// subject from column 16, the date from column 63.  Colour codes stay in the
// line and do not count as columns.
Text FormatEntry(const ArticleEntry& entry);

// The list's drawing steps, with the list window active.  Exposed so tests
// can see what each step touches.
void DrawArticleList(Context& ctx, const ArticleList& list);
// Takes the highlight off the highlighted row.
void DrawEntryLine(Context& ctx, const ArticleList& list);
// Move the highlight one entry down or up, scrolling the window by one row
// when the entry lies outside it; the new row shows plain white on blue.
void EntryDown(Context& ctx, ArticleList& list);
void EntryUp(Context& ctx, ArticleList& list);

}  // namespace velmora
