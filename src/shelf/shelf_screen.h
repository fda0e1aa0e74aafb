// The shelf on the screen: the reader's own 80x25 world, a double frame,
// a line naming the shelf and its count, one row an issue (label, name,
// articles, date) in a list that moves like the menus' (Up, Down, the
// wheel, a click; Page Up, Page Down, Home, End a window at a time), and
// the status row at the bottom for what the shelf has to say.  It draws
// and reads keys; what a choice does is the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "screen/console.h"
#include "screen/scroll_list.h"
#include "shelf/discovery.h"

namespace velmora {

// The list's window: rows 4 to 23 inside the frame.
inline constexpr int kShelfListLeft = 2, kShelfListRight = 79;
inline constexpr int kShelfListTop = 4, kShelfListBottom = 23;
inline constexpr int kShelfListRows = kShelfListBottom - kShelfListTop + 1;

// An issue's row: label, name, article count and date in fixed columns.
Text ShelfRow(const ShelfEntry& e);
// "dd/mm/yyyy" in local time; blanks for no date.
std::string ShelfDate(int64_t seconds);

// Where a list goes on Page Up, Page Down, Home and End (`rows` a window),
// or nothing for any other scan code.
std::optional<ListPos> JumpInList(ListPos pos, int32_t count, int32_t rows, uint8_t scan_code);

// The screen's parts, for the shelf and its search's results alike: the
// frame with its title line (`title` on the left, `count` on the right),
// the list's window made active, the status row (the window, colours and
// cursor given back as they were).
void DrawShelfFrame(Console& con, const Text& title, const std::string& count);
void UseShelfList(Console& con);
void ShowShelfStatus(Console& con, const Text& status);
// "aucun numero", "1 numero", "N numeros" (with its accents), for `noun`
// "num\x82ro" or any other noun that takes an s.
std::string CountOf(size_t n, const std::string& noun);
// A key of a list in the shelf's window: Up, Down, Page Up, Page Down,
// Home, End, the wheel, a click.  True when an item was clicked (it opens,
// as with Enter).
bool ListKey(Console& con, ListPos& pos, int32_t count, uint8_t scan_code, const RowWriter& rows);

class ShelfScreen {
 public:
  enum class Choice { kOpen, kResume, kSearch, kLeave };

  // `name`: the shelf as the user named it (code page 437); `entries` in
  // the shelf's order.
  ShelfScreen(Console& con, Text name, std::vector<ShelfEntry>& entries)
      : con_(con), name_(std::move(name)), entries_(entries) {}

  // The whole screen, in its colours (the palette as it is).
  void Draw();
  // Reads keys until a choice: Enter or a click on an issue (kOpen, the
  // issue is the current one), ', /, Escape.  While `work` says there is
  // more of it, it is called whenever no key is waiting, a piece at a
  // time, and what it adds (Add) and its progress (SetProgress) are shown
  // at once; with none left, the keys are waited for.
  Choice Pick(const std::function<bool()>& work = {});
  // Called from within a long piece of the work: the keys that only move
  // the highlight (the arrows, Page Up, Page Down, Home, End, the wheel)
  // are answered at once; the first other key waits for Pick.
  void MovesMeanwhile();
  // Issues found since: each goes to its place in the shelf's order, the
  // highlight staying on the issue it was on.  Nothing is drawn.
  void Add(std::vector<ShelfEntry> found);
  // The status row's text (colour codes allowed); empty: the progress of
  // the work, or the keys' help when there is none.
  void SetStatus(const Text& status);
  void SetProgress(const Text& progress) { progress_ = progress; }
  void ShowStatus();

  int32_t current() const { return pos_.cur; }
  void SetCurrent(int32_t item);

 private:
  ScrollList List();
  void DrawList();
  RowWriter Rows();
  uint8_t NextKey();

  Console& con_;
  Text name_;
  std::vector<ShelfEntry>& entries_;
  ListPos pos_;
  Text status_, progress_;
  std::vector<uint8_t> held_;  // a key read within the work, for Pick
};

}  // namespace velmora
