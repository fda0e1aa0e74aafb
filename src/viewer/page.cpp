#include "viewer/page.h"

#include <algorithm>

#include "screen/codes.h"

namespace velmora {
namespace {

constexpr int32_t kPageRows = kPageArea.height();  // 18
constexpr int32_t kPageStep = kPageRows - 1;  // the last line of a page is the first of the next

// The two forms of a line: plain with its own colour codes, highlighted in
// white without them.
void WritePlain(Reading& reading, const Text& line) {
  WriteCodes(reading.con, Text("`07") + line);
}
void WriteHighlighted(Reading& reading, const Text& line) {
  WriteCodes(reading.con, Text("`0F") + StripCodes(line));
}
void WriteLineEnd(Reading& reading) {
  WriteLnCodes(reading.con, Text());
}

int RowOf(const ViewerState& s) {
  return static_cast<int>(s.pos.Row());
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

Text ReadViewLine(Reading& reading, ViewerState& s, int32_t n) {
  s.WorkFile.Seek(n - 1);
  s.WorkFile.Read(reading.mag.LineBuf);
  return reading.mag.LineBuf;
}

void DrawPage(Reading& reading, ViewerState& s) {
  reading.con.MoveCursor(1, 1);
  reading.con.ClearWindow();
  const int32_t n = LineCount(s);
  const int32_t last = s.pos.top + kPageRows - 1;
  for (int32_t line = s.pos.top; line <= last && line <= n; ++line) {
    const Text text = ReadViewLine(reading, s, line);
    if (line == s.pos.cur) {
      WriteHighlighted(reading, text);
    } else {
      WritePlain(reading, text);
    }
    if (line != last) WriteLineEnd(reading);
  }
}

void DrawPlainLine(Reading& reading, ViewerState& s) {
  reading.con.MoveCursor(1, RowOf(s));
  WritePlain(reading, ReadViewLine(reading, s, s.pos.cur));
}

void LineDown(Reading& reading, ViewerState& s) {
  if (s.pos.cur >= LineCount(s)) return;
  DrawPlainLine(reading, s);
  ++s.pos.cur;
  if (s.pos.cur == s.pos.top + kPageRows) {
    // Below the last row: the page scrolls up by one row.
    reading.con.MoveCursor(1, kPageRows);
    WriteLineEnd(reading);
    WriteHighlighted(reading, ReadViewLine(reading, s, s.pos.cur));
    ++s.pos.top;
  } else {
    reading.con.MoveCursor(1, RowOf(s));
    WriteHighlighted(reading, ReadViewLine(reading, s, s.pos.cur));
  }
}

void LineUp(Reading& reading, ViewerState& s) {
  if (s.pos.cur <= 1) return;
  DrawPlainLine(reading, s);
  --s.pos.cur;
  if (s.pos.cur == s.pos.top - 1) {
    // Above the first row: a row is inserted at the top.
    reading.con.MoveCursor(1, 1);
    reading.con.InsertLine();
    WriteHighlighted(reading, ReadViewLine(reading, s, s.pos.cur));
    --s.pos.top;
  } else {
    reading.con.MoveCursor(1, RowOf(s));
    WriteHighlighted(reading, ReadViewLine(reading, s, s.pos.cur));
  }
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
