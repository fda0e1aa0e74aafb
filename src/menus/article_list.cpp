#include "menus/article_list.h"

#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {
namespace {

constexpr int32_t kRows = kArticleListArea.height();

void Normal(Console& con) {
  SetColors(con, kNormalColors);
}
void Highlight(Console& con) {
  SetColors(con, kHighlightColors);
}

const ArticleEntry& EntryAt(const ArticleList& list, int32_t k) {
  return list.Entries[k - 1];
}

// The entry's line, its colour codes in force.
void WriteEntry(Reading& reading, const ArticleList& list, int32_t k) {
  WriteCodes(reading.con, FormatEntry(EntryAt(list, k)));
}

// The entry's line without its codes, in the current colours.
void WriteEntryPlain(Reading& reading, const ArticleList& list, int32_t k) {
  WriteCodes(reading.con, StripCodes(FormatEntry(EntryAt(list, k))));
}

void LineEnd(Console& con) {
  WriteLnCodes(con, Text());
}

// Highlights the highlighted entry on the row the cursor is on.
void HighlightRow(Reading& reading, const ArticleList& list) {
  Highlight(reading.con);
  reading.con.ClearLineEnd();
  WriteEntryPlain(reading, list, list.pos.cur);
}

// Spaces up to `columns` visible columns.  A space can complete a bar code
// at the line's end and then adds no column, so the loop counts again after
// each one.
void PadTo(Text& line, int columns) {
  while (StripCodes(line).size() < columns) line += ' ';
}

}  // namespace

void CollectArticles(Reading& reading, ArticleList& list) {
  Magazine& mag = reading.mag;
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

void DrawArticleList(Reading& reading, const ArticleList& list) {
  Console& con = reading.con;
  for (int32_t i = list.pos.top; i <= list.pos.top + kRows - 1 && i <= list.EntryCount; ++i) {
    con.MoveCursor(1, con.CursorRow());
    if (i == list.pos.cur) {
      Highlight(con);
      con.ClearLineEnd();
      WriteEntry(reading, list, i);
      Normal(con);
    } else {
      WriteEntry(reading, list, i);
    }
    if (i < list.pos.top + kRows - 1) LineEnd(con);
  }
}

void DrawEntryLine(Reading& reading, const ArticleList& list) {
  Console& con = reading.con;
  con.MoveCursor(1, list.pos.Row());
  Normal(con);
  con.ClearLineEnd();
  WriteEntry(reading, list, list.pos.cur);
}

void EntryDown(Reading& reading, ArticleList& list) {
  if (list.pos.cur >= list.EntryCount) return;
  DrawEntryLine(reading, list);
  ++list.pos.cur;
  if (list.pos.cur == list.pos.top + kRows) {
    reading.con.MoveCursor(1, kRows);
    LineEnd(reading.con);  // scrolls the window up by one row
    HighlightRow(reading, list);
    ++list.pos.top;
  } else {
    reading.con.MoveCursor(1, list.pos.Row());
    HighlightRow(reading, list);
  }
}

void EntryUp(Reading& reading, ArticleList& list) {
  if (list.pos.cur <= 1) return;
  DrawEntryLine(reading, list);
  --list.pos.cur;
  if (list.pos.cur == list.pos.top - 1) {
    reading.con.MoveCursor(1, 1);
    reading.con.InsertLine();  // scrolls the window down by one row
    HighlightRow(reading, list);
    --list.pos.top;
  } else {
    reading.con.MoveCursor(1, list.pos.Row());
    HighlightRow(reading, list);
  }
}

int32_t ArticleListMenu(Reading& reading, const Text& division) {
  Console& con = reading.con;
  ArticleList list;
  list.Division = division;
  con.SetWindow(kArticleListArea.left, kArticleListArea.top, kArticleListArea.right,
                kArticleListArea.bottom);
  Normal(con);
  con.ClearWindow();
  CollectArticles(reading, list);
  DrawArticleList(reading, list);
  for (;;) {
    const uint8_t key = con.GetKey();
    if (key == key::kExtended) {
      const uint8_t scan = con.GetKey();
      if (scan == scan::kUp) EntryUp(reading, list);
      if (scan == scan::kDown) EntryDown(reading, list);
    } else if (key == key::kEnter) {
      // An empty list has no article to give: the key is dropped.
      if (list.EntryCount == 0) continue;
      Normal(con);
      reading.fader.FadeOut();
      con.UseWholeScreen();
      con.ClearWindow();
      return EntryAt(list, list.pos.cur).Number;
    } else if (key == key::kEscape) {
      Normal(con);
      con.ClearWindow();
      return 0;
    }
  }
}

}  // namespace velmora
