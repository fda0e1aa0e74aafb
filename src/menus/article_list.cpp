#include "menus/article_list.h"

#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {
namespace {

const ArticleEntry& EntryAt(const ArticleList& list, int32_t k) {
  return list.Entries[k - 1];
}

ScrollList List(Reading& reading, const ArticleList& list) {
  return ScrollList(reading.con, kArticleListArea.height(),
                    BarRows(reading.con, [&list](int32_t k, bool plain) {
                      const Text line = FormatEntry(EntryAt(list, k));
                      return plain ? StripCodes(line) : line;
                    }));
}

// Spaces up to `columns` visible columns.  A space can complete a bar code
// at the line's end and then adds no column, so the loop counts again after
// each one.
void PadTo(Text& line, int columns) {
  while (StripCodes(line).size() < columns) line += ' ';
}

// The list's window in light grey on black, for one drawing or for the
// wait between two keys.
ConsoleScope ListScope(Reading& reading) {
  return ConsoleScope(reading.con, kArticleListArea, kNormalColors);
}

void ClearListWindow(Reading& reading) {
  const ConsoleScope window = ListScope(reading);
  reading.con.ClearWindow();
}

// The list, or the key that it is left with: the picked entry's article
// number, or 0 after Escape (the window cleared).
int32_t ReadListKeys(Reading& reading, ArticleList& list,
                     const std::function<bool(uint8_t key)>& other_keys) {
  Console& con = reading.con;
  const ConsoleScope keys = ListScope(reading);
  for (;;) {
    const uint8_t code = con.GetKey();
    bool open = code == key::kEnter;
    if (code == key::kExtended) {
      const uint8_t scan_code = con.GetKey();
      if (scan_code == scan::kUp) EntryUp(reading, list);
      if (scan_code == scan::kDown) EntryDown(reading, list);
      if (const std::optional<PointerEvent> p = con.Pointer()) open = EntryPoint(reading, list, *p);
    }
    if (open) {
      // An empty list has no article to give: the key is dropped.
      if (list.EntryCount == 0) continue;
      return EntryAt(list, list.pos.cur).Number;
    }
    if (code == key::kEscape) {
      ClearListWindow(reading);
      return 0;
    } else if (other_keys && other_keys(code)) {
      ClearListWindow(reading);
      DrawArticleList(reading, list);
    }
  }
}

}  // namespace

void CollectArticles(Reading& reading, ArticleList& list) {
  Magazine& mag = reading.mag;
  const Text wanted = UpperText(list.Division);
  list.Entries.clear();
  list.EntryCount = 0;
  for (int32_t n = 1; n <= mag.ArticleCount; ++n) {
    if (!(UpperText(mag.ReadListedDivision(n)) == wanted)) continue;
    const ArticleHead head = mag.ReadListedHead(n);
    ArticleEntry entry;
    entry.Number = n;
    entry.Author = head.author.Cutted(kAuthorMax);
    entry.Subject = head.subject.Cutted(kSubjectMax);
    entry.Date = head.date.Cutted(kDateMax);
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
  const ConsoleScope window = ListScope(reading);
  List(reading, list).Draw(list.pos, list.EntryCount);
}

void EntryDown(Reading& reading, ArticleList& list) {
  const ConsoleScope window = ListScope(reading);
  List(reading, list).Down(list.pos, list.EntryCount);
}

void EntryUp(Reading& reading, ArticleList& list) {
  const ConsoleScope window = ListScope(reading);
  List(reading, list).Up(list.pos);
}

bool EntryPoint(Reading& reading, ArticleList& list, const PointerEvent& event) {
  const ConsoleScope window = ListScope(reading);
  return List(reading, list).Point(list.pos, list.EntryCount, event);
}

int32_t ArticleListMenu(Reading& reading, const Text& division,
                        const std::function<bool(uint8_t key)>& other_keys) {
  ArticleList list;
  list.Division = division;
  ClearListWindow(reading);
  CollectArticles(reading, list);
  DrawArticleList(reading, list);
  const int32_t picked = ReadListKeys(reading, list, other_keys);
  if (picked != 0) {
    Console& con = reading.con;
    reading.fader.FadeOut();
    con.UseWholeScreen();
    SetColors(con, kNormalColors);
    con.ClearWindow();
  }
  return picked;
}

}  // namespace velmora
