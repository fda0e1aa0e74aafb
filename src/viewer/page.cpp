#include "viewer/page.h"

#include <algorithm>

#include "screen/codes.h"
#include "viewer/status_bar.h"

namespace velmora {
namespace {

constexpr int32_t kPageRows = kPageArea.height();  // 18
constexpr int32_t kPageStep = kPageRows - 1;  // the last line of a page is the first of the next
// A found word on the highlighted line: black on cyan, apart from the
// line's white and from every colour a line can have on black.
constexpr ColorPair kMarkColors{0, 3};
constexpr ColorPair kHighlightedLine{15, 0};

// The highlighted line with the characters of a match in the mark's
// colours.
void WriteMarked(Console& con, const Text& shown, TextMatch mark) {
  const std::string_view v = shown.view();
  const size_t start = std::min<size_t>(static_cast<size_t>(mark.start), v.size());
  SetColors(con, kHighlightedLine);
  con.PutText(v.substr(0, start));
  SetColors(con, kMarkColors);
  con.PutText(v.substr(start, static_cast<size_t>(mark.length)));
  SetColors(con, kHighlightedLine);
  if (start + mark.length < v.size()) con.PutText(v.substr(start + mark.length));
}

// The page as a list of the article's lines.  A line is written plain, with
// its own colour codes, or highlighted, in white without them; either form
// starts with its colour, so a row never depends on the row before it.
RowWriter PageRows(Reading& reading, ViewerState& s) {
  return [&reading, &s](int32_t line, RowForm form) {
    const Text text = ReadViewLine(s, line);
    const bool highlighted = form == RowForm::kDrawnCurrent || form == RowForm::kCurrent;
    if (highlighted && line == s.MarkLine)
      return WriteMarked(reading.con, StripCodes(text), s.Mark);
    WriteCodes(reading.con, highlighted ? Text("`0F") + StripCodes(text) : Text("`07") + text);
  };
}

ScrollList List(Reading& reading, ViewerState& s) {
  return ScrollList(reading.con, kPageRows, PageRows(reading, s));
}

// The page's window in light grey on black, for one drawing.
ConsoleScope PageScope(Reading& reading) {
  return ConsoleScope(reading.con, kPageArea, kNormalColors);
}

void Jump(Reading& reading, ViewerState& s, std::optional<ListPos> to) {
  DrawAgain(reading, s, JumpTo(s, to));
}

}  // namespace

std::optional<ListPos> PageDownSpot(ListPos at, int32_t n) {
  if (at.cur >= n) return std::nullopt;
  if (n < kPageStep) return ListPos{1, n};
  ListPos to{at.top + kPageStep, at.cur + kPageStep};
  if (to.top > n - kPageStep) to.top = std::max(n - kPageStep, 1);
  if (to.cur > n) to.cur = n;
  return to;
}

std::optional<ListPos> PageUpSpot(ListPos at, int32_t /*n*/) {
  if (at.cur <= 1) return std::nullopt;
  return ListPos{std::max(at.top - kPageStep, 1), std::max(at.cur - kPageStep, 1)};
}

std::optional<ListPos> TopSpot(ListPos at, int32_t /*n*/) {
  if (at.cur <= 1) return std::nullopt;
  return ListPos{1, 1};
}

std::optional<ListPos> BottomSpot(ListPos at, int32_t n) {
  if (at.cur >= n) return std::nullopt;
  return ListPos{std::max(n - kPageStep, 1), n};
}

ListPos LineSpot(ListPos at, int32_t line, int32_t n) {
  constexpr int32_t kAbove = 4;  // lines of context above a line brought into view
  line = std::clamp(line, 1, std::max(n, 1));
  const int32_t last_top = std::max(n - kPageStep, 1);
  const bool context = line >= at.top + kAbove || at.top == 1;
  if (context && line < at.top + kPageRows && at.top <= last_top) return ListPos{at.top, line};
  return ListPos{std::clamp(line - kAbove, 1, last_top), line};
}

Redraw JumpTo(ViewerState& s, std::optional<ListPos> to) {
  if (!to) return {};
  s.pos = *to;
  return {.page = true};
}

Redraw BringLine(ViewerState& s, int32_t line, TextMatch match) {
  s.pos = LineSpot(s.pos, line, LineCount(s));
  s.MarkLine = match.length > 0 ? s.pos.cur : 0;
  s.Mark = match;
  return {.page = true};
}

Redraw DropMarks(ViewerState& s) {
  Redraw redraw;
  if (s.MarkLine != 0) {
    s.MarkLine = 0;
    redraw.current = true;
  }
  if (s.NoteUntil >= 0) {
    s.NoteUntil = -1;
    redraw.status = true;
  }
  return redraw;
}

Text ReadViewLine(ViewerState& s, int32_t n) {
  s.WorkFile.Seek(n - 1);
  return s.WorkFile.Read();
}

void DrawPage(Reading& reading, ViewerState& s) {
  const ConsoleScope page = PageScope(reading);
  reading.con.ClearWindow();
  List(reading, s).Draw(s.pos, LineCount(s));
}

void RedrawCurrent(Reading& reading, ViewerState& s) {
  if (LineCount(s) == 0) return;
  const ConsoleScope page = PageScope(reading);
  reading.con.MoveCursor(1, s.pos.Row());
  PageRows(reading, s)(s.pos.cur, RowForm::kCurrent);
}

void DrawAgain(Reading& reading, ViewerState& s, Redraw redraw) {
  if (redraw.page) {
    DrawPage(reading, s);
  } else if (redraw.current) {
    RedrawCurrent(reading, s);
  }
  if (redraw.status) DrawStatusBar(reading, s);
}

void LineDown(Reading& reading, ViewerState& s) {
  const ConsoleScope page = PageScope(reading);
  List(reading, s).Down(s.pos, LineCount(s));
}

void LineUp(Reading& reading, ViewerState& s) {
  const ConsoleScope page = PageScope(reading);
  List(reading, s).Up(s.pos);
}

void PointPage(Reading& reading, ViewerState& s, const PointerEvent& event) {
  const ConsoleScope page = PageScope(reading);
  List(reading, s).Point(s.pos, LineCount(s), event, kWheelLines);
}

void PageDown(Reading& reading, ViewerState& s) {
  Jump(reading, s, PageDownSpot(s.pos, LineCount(s)));
}
void PageUp(Reading& reading, ViewerState& s) {
  Jump(reading, s, PageUpSpot(s.pos, LineCount(s)));
}
void GoTop(Reading& reading, ViewerState& s) {
  Jump(reading, s, TopSpot(s.pos, LineCount(s)));
}
void GoBottom(Reading& reading, ViewerState& s) {
  Jump(reading, s, BottomSpot(s.pos, LineCount(s)));
}

}  // namespace velmora
