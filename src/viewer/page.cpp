#include "viewer/page.h"

#include <algorithm>

#include "screen/codes.h"

namespace velmora {
namespace {

constexpr int32_t kPageRows = kPageArea.height();  // 18
constexpr int32_t kPageStep = kPageRows - 1;  // the last line of a page is the first of the next

// The page as a list of the article's lines.  A line is written plain, with
// its own colour codes, or highlighted, in white without them; either form
// starts with its colour, so a row never depends on the row before it.
ScrollList List(Reading& reading, ViewerState& s) {
  return ScrollList(reading.con, kPageRows, [&reading, &s](int32_t line, RowForm form) {
    const Text text = ReadViewLine(s, line);
    const bool highlighted = form == RowForm::kDrawnCurrent || form == RowForm::kCurrent;
    WriteCodes(reading.con, highlighted ? Text("`0F") + StripCodes(text) : Text("`07") + text);
  });
}

// Moves the page to `to` and redraws it, when the move is possible.
void Jump(Reading& reading, ViewerState& s, std::optional<ListPos> to) {
  if (!to) return;
  s.pos = *to;
  DrawPage(reading, s);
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

Text ReadViewLine(ViewerState& s, int32_t n) {
  s.WorkFile.Seek(n - 1);
  return s.WorkFile.Read();
}

void DrawPage(Reading& reading, ViewerState& s) {
  reading.con.MoveCursor(1, 1);
  reading.con.ClearWindow();
  List(reading, s).Draw(s.pos, LineCount(s));
}

void LineDown(Reading& reading, ViewerState& s) {
  List(reading, s).Down(s.pos, LineCount(s));
}

void LineUp(Reading& reading, ViewerState& s) {
  List(reading, s).Up(s.pos);
}

void PointPage(Reading& reading, ViewerState& s, const PointerEvent& event) {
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
