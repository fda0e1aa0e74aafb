#include "viewer/page.h"

#include <algorithm>

#include "screen/codes.h"

namespace velmora {
namespace {

constexpr int32_t kPageRows = kPageArea.height();  // 18
constexpr int32_t kPageStep = kPageRows - 1;  // the last line of a page is the first of the next

// The two forms of a line: plain with its own colour codes, highlighted in
// white without them.
void WritePlain(Context& ctx, const Text& line) {
  WriteCodes(ctx.con, Text("`07") + line);
}
void WriteHighlighted(Context& ctx, const Text& line) {
  WriteCodes(ctx.con, Text("`0F") + StripCodes(line));
}
void WriteLineEnd(Context& ctx) {
  WriteLnCodes(ctx.con, Text());
}

int RowOf(const ViewerState& s) {
  return static_cast<int>(s.CurLine - s.TopLine + 1);
}

// Moves the page to `to` and redraws it, when the move is possible.
void Jump(Context& ctx, ViewerState& s, std::optional<PageSpot> to) {
  if (!to) return;
  s.TopLine = to->top;
  s.CurLine = to->cur;
  DrawPage(ctx, s);
}

}  // namespace

std::optional<PageSpot> PageDownSpot(PageSpot at, int32_t n) {
  if (at.cur >= n) return std::nullopt;
  if (n < kPageStep) return PageSpot{1, n};
  PageSpot to{at.top + kPageStep, at.cur + kPageStep};
  if (to.top > n - kPageStep) to.top = std::max(n - kPageStep, 1);
  if (to.cur > n) to.cur = n;
  return to;
}

std::optional<PageSpot> PageUpSpot(PageSpot at, int32_t /*n*/) {
  if (at.cur <= 1) return std::nullopt;
  return PageSpot{std::max(at.top - kPageStep, 1), std::max(at.cur - kPageStep, 1)};
}

std::optional<PageSpot> TopSpot(PageSpot at, int32_t /*n*/) {
  if (at.cur <= 1) return std::nullopt;
  return PageSpot{1, 1};
}

std::optional<PageSpot> BottomSpot(PageSpot at, int32_t n) {
  if (at.cur >= n) return std::nullopt;
  return PageSpot{std::max(n - kPageStep, 1), n};
}

Text ReadViewLine(Context& ctx, ViewerState& s, int32_t n) {
  s.WorkFile.Seek(n - 1);
  s.WorkFile.Read(ctx.mag.LineBuf);
  return ctx.mag.LineBuf;
}

void DrawPage(Context& ctx, ViewerState& s) {
  ctx.con.MoveCursor(1, 1);
  ctx.con.ClearWindow();
  const int32_t n = LineCount(s);
  const int32_t last = s.TopLine + kPageRows - 1;
  for (int32_t line = s.TopLine; line <= last && line <= n; ++line) {
    const Text text = ReadViewLine(ctx, s, line);
    if (line == s.CurLine) {
      WriteHighlighted(ctx, text);
    } else {
      WritePlain(ctx, text);
    }
    if (line != last) WriteLineEnd(ctx);
  }
}

void DrawPlainLine(Context& ctx, ViewerState& s) {
  ctx.con.MoveCursor(1, RowOf(s));
  WritePlain(ctx, ReadViewLine(ctx, s, s.CurLine));
}

void LineDown(Context& ctx, ViewerState& s) {
  if (s.CurLine >= LineCount(s)) return;
  DrawPlainLine(ctx, s);
  ++s.CurLine;
  if (s.CurLine == s.TopLine + kPageRows) {
    // Below the last row: the page scrolls up by one row.
    ctx.con.MoveCursor(1, kPageRows);
    WriteLineEnd(ctx);
    WriteHighlighted(ctx, ReadViewLine(ctx, s, s.CurLine));
    ++s.TopLine;
  } else {
    ctx.con.MoveCursor(1, RowOf(s));
    WriteHighlighted(ctx, ReadViewLine(ctx, s, s.CurLine));
  }
}

void LineUp(Context& ctx, ViewerState& s) {
  if (s.CurLine <= 1) return;
  DrawPlainLine(ctx, s);
  --s.CurLine;
  if (s.CurLine == s.TopLine - 1) {
    // Above the first row: a row is inserted at the top.
    ctx.con.MoveCursor(1, 1);
    ctx.con.InsertLine();
    WriteHighlighted(ctx, ReadViewLine(ctx, s, s.CurLine));
    --s.TopLine;
  } else {
    ctx.con.MoveCursor(1, RowOf(s));
    WriteHighlighted(ctx, ReadViewLine(ctx, s, s.CurLine));
  }
}

void PageDown(Context& ctx, ViewerState& s) {
  Jump(ctx, s, PageDownSpot({s.TopLine, s.CurLine}, LineCount(s)));
}
void PageUp(Context& ctx, ViewerState& s) {
  Jump(ctx, s, PageUpSpot({s.TopLine, s.CurLine}, LineCount(s)));
}
void GoTop(Context& ctx, ViewerState& s) {
  Jump(ctx, s, TopSpot({s.TopLine, s.CurLine}, LineCount(s)));
}
void GoBottom(Context& ctx, ViewerState& s) {
  Jump(ctx, s, BottomSpot({s.TopLine, s.CurLine}, LineCount(s)));
}

}  // namespace velmora
