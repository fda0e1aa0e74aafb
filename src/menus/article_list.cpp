#include "menus/article_list.h"

#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {
namespace {

constexpr int32_t kRows = kArticleListArea.height();

void Normal(Console& con) {
  SetColors(con, 7, 0);
}
void Highlight(Console& con) {
  SetColors(con, 15, 1);
}

const ArticleEntry& EntryAt(const ArticleList& list, int32_t k) {
  return list.Entries[k - 1];
}

// The entry's line, its colour codes in force.
void WriteEntry(Context& ctx, const ArticleList& list, int32_t k) {
  WriteCodes(ctx.con, FormatEntry(EntryAt(list, k)));
}

// The entry's line without its codes, in the current colours.
void WriteEntryPlain(Context& ctx, const ArticleList& list, int32_t k) {
  WriteCodes(ctx.con, StripCodes(FormatEntry(EntryAt(list, k))));
}

void LineEnd(Console& con) {
  WriteLnCodes(con, Text());
}

// Highlights entry EntrySel on the row the cursor is on.
void HighlightRow(Context& ctx, const ArticleList& list) {
  Highlight(ctx.con);
  ctx.con.ClearLineEnd();
  WriteEntryPlain(ctx, list, list.EntrySel);
}

// Spaces up to `columns` visible columns.  A space can complete a bar code
// at the line's end and then adds no column, so the loop counts again after
// each one.
void PadTo(Text& line, int columns) {
  while (StripCodes(line).size() < columns) line += ' ';
}

}  // namespace

void CollectArticles(Context& ctx, ArticleList& list) {
  Magazine& mag = ctx.mag;
  const Text wanted = UpperText(list.Division);
  list.Entries.clear();
  list.EntryCount = 0;
  for (int32_t n = 1; n <= mag.ArticleCount; ++n) {
    mag.MagFile.Seek(mag.ArticleStartOf(n) + 1);
    mag.MagFile.Read(mag.LineBuf);
    if (!(UpperText(mag.LineBuf) == wanted)) continue;
    ArticleEntry entry;
    entry.Number = n;
    mag.MagFile.Read(mag.LineBuf);
    entry.Author = mag.LineBuf.Cutted(kAuthorMax);
    mag.MagFile.Read(mag.LineBuf);
    entry.Subject = mag.LineBuf.Cutted(kSubjectMax);
    mag.MagFile.Read(mag.LineBuf);
    entry.Date = mag.LineBuf.Cutted(kDateMax);
    list.Entries.push_back(entry);
    ++list.EntryCount;
  }
}

Text FormatEntry(const ArticleEntry& entry) {
  Text line = entry.Author;
  PadTo(line, kColumnsBeforeSubject);
  line += entry.Subject;
  PadTo(line, kColumnsBeforeDate);
  line += entry.Date;
  return line;
}

void DrawArticleList(Context& ctx, const ArticleList& list) {
  Console& con = ctx.con;
  for (int32_t i = list.EntryTop; i <= list.EntryTop + kRows - 1 && i <= list.EntryCount; ++i) {
    con.MoveCursor(1, con.CursorRow());
    if (i == list.EntrySel) {
      Highlight(con);
      con.ClearLineEnd();
      WriteEntry(ctx, list, i);
      Normal(con);
    } else {
      WriteEntry(ctx, list, i);
    }
    if (i < list.EntryTop + kRows - 1) LineEnd(con);
  }
}

void DrawEntryLine(Context& ctx, const ArticleList& list) {
  Console& con = ctx.con;
  con.MoveCursor(1, list.EntrySel - list.EntryTop + 1);
  Normal(con);
  con.ClearLineEnd();
  WriteEntry(ctx, list, list.EntrySel);
}

void EntryDown(Context& ctx, ArticleList& list) {
  if (list.EntrySel >= list.EntryCount) return;
  DrawEntryLine(ctx, list);
  ++list.EntrySel;
  if (list.EntrySel == list.EntryTop + kRows) {
    ctx.con.MoveCursor(1, kRows);
    LineEnd(ctx.con);  // scrolls the window up by one row
    HighlightRow(ctx, list);
    ++list.EntryTop;
  } else {
    ctx.con.MoveCursor(1, list.EntrySel - list.EntryTop + 1);
    HighlightRow(ctx, list);
  }
}

void EntryUp(Context& ctx, ArticleList& list) {
  if (list.EntrySel <= 1) return;
  DrawEntryLine(ctx, list);
  --list.EntrySel;
  if (list.EntrySel == list.EntryTop - 1) {
    ctx.con.MoveCursor(1, 1);
    ctx.con.InsertLine();  // scrolls the window down by one row
    HighlightRow(ctx, list);
    --list.EntryTop;
  } else {
    ctx.con.MoveCursor(1, list.EntrySel - list.EntryTop + 1);
    HighlightRow(ctx, list);
  }
}

int32_t ArticleListMenu(Context& ctx, const Text& division) {
  Console& con = ctx.con;
  ArticleList list;
  list.Division = division;
  con.SetWindow(kArticleListArea.left, kArticleListArea.top, kArticleListArea.right,
                kArticleListArea.bottom);
  Normal(con);
  con.ClearWindow();
  CollectArticles(ctx, list);
  list.EntryTop = 1;
  list.EntrySel = 1;
  DrawArticleList(ctx, list);
  for (;;) {
    const uint8_t key = con.GetKey();
    if (key == key::kExtended) {
      const uint8_t scan = con.GetKey();
      if (scan == scan::kUp) EntryUp(ctx, list);
      if (scan == scan::kDown) EntryDown(ctx, list);
    } else if (key == key::kEnter) {
      // An empty list has no article to give: the key is dropped.
      if (list.EntryCount == 0) continue;
      Normal(con);
      ctx.fader.FadeOut();
      con.SetWindow(1, 1, kScreenCols, kScreenRows);
      con.ClearWindow();
      return EntryAt(list, list.EntrySel).Number;
    } else if (key == key::kEscape) {
      Normal(con);
      con.ClearWindow();
      return 0;
    }
  }
}

}  // namespace velmora
