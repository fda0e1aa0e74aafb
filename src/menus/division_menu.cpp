#include "menus/division_menu.h"

#include "base/failure.h"
#include "magazine/layout.h"
#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {
namespace {

constexpr int32_t kRows = kDivisionMenuArea.height();

void Normal(Console& con) {
  SetColors(con, 7, 0);
}
void Highlight(Console& con) {
  SetColors(con, 15, 1);
}

// The item centred, its colour codes in force.
void WriteItem(Context& ctx, int32_t i) {
  WriteCodes(ctx.con, CenterText(ctx.con, ctx.mag.Division(i)));
}

// The item centred without its codes, in the current colours.
void WriteItemPlain(Context& ctx, int32_t i) {
  WriteCodes(ctx.con, CenterText(ctx.con, StripCodes(ctx.mag.Division(i))));
}

void LineEnd(Console& con) {
  WriteLnCodes(con, Text());
}

// Highlights item DivSel on the row the cursor is on.
void HighlightRow(Context& ctx) {
  Highlight(ctx.con);
  ctx.con.ClearLineEnd();
  WriteItemPlain(ctx, ctx.DivSel);
}

}  // namespace

void DrawDivisionMenu(Context& ctx) {
  Console& con = ctx.con;
  con.SetWindow(kDivisionMenuArea.left, kDivisionMenuArea.top, kDivisionMenuArea.right,
                kDivisionMenuArea.bottom);
  Normal(con);
  con.ClearWindow();
  for (int32_t i = ctx.DivTop; i <= ctx.DivTop + kRows - 1 && i <= ctx.mag.DivisionCount; ++i) {
    con.MoveCursor(1, con.CursorRow());
    if (i == ctx.DivSel) {
      Highlight(con);
      con.ClearLineEnd();
      WriteItem(ctx, i);
      Normal(con);
    } else {
      WriteItem(ctx, i);
    }
    if (i < ctx.DivTop + kRows - 1) LineEnd(con);
  }
}

void DrawDivisionLine(Context& ctx) {
  Console& con = ctx.con;
  con.MoveCursor(1, ctx.DivSel - ctx.DivTop + 1);
  Normal(con);
  con.ClearLineEnd();
  WriteItem(ctx, ctx.DivSel);
}

void DivisionDown(Context& ctx) {
  if (ctx.DivSel >= ctx.mag.DivisionCount) return;
  DrawDivisionLine(ctx);
  ++ctx.DivSel;
  if (ctx.DivSel == ctx.DivTop + kRows) {
    ctx.con.MoveCursor(1, kRows);
    LineEnd(ctx.con);  // scrolls the window up by one row
    HighlightRow(ctx);
    ++ctx.DivTop;
  } else {
    ctx.con.MoveCursor(1, ctx.DivSel - ctx.DivTop + 1);
    HighlightRow(ctx);
  }
}

void DivisionUp(Context& ctx) {
  if (ctx.DivSel <= 1) return;
  DrawDivisionLine(ctx);
  --ctx.DivSel;
  if (ctx.DivSel == ctx.DivTop - 1) {
    ctx.con.MoveCursor(1, 1);
    ctx.con.InsertLine();  // scrolls the window down by one row
    HighlightRow(ctx);
    --ctx.DivTop;
  } else {
    ctx.con.MoveCursor(1, ctx.DivSel - ctx.DivTop + 1);
    HighlightRow(ctx);
  }
}

Text DivisionMenu(Context& ctx) {
  DrawDivisionMenu(ctx);
  for (;;) {
    const uint8_t key = ctx.con.GetKey();
    if (key == key::kExtended) {
      const uint8_t scan = ctx.con.GetKey();
      if (scan == scan::kUp) DivisionUp(ctx);
      if (scan == scan::kDown) DivisionDown(ctx);
    } else if (key == key::kEnter) {
      if (ctx.DivSel == ctx.mag.DivisionCount) EndProgram(0);
      return ctx.mag.Division(ctx.DivSel);
    }
  }
}

}  // namespace velmora
