#include "viewer/viewer.h"

#include <algorithm>

#include "magazine/markers.h"
#include "screen/codes.h"
#include "screen/keys.h"
#include "viewer/find_in_article.h"
#include "viewer/page.h"
#include "viewer/save_article.h"
#include "viewer/status_bar.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

// Waits for a key, keeping the clock right meanwhile.  The wait sleeps until
// a key comes or the minute changes, whichever is first.
// A note on the status bar stands until its time is up (or midnight has
// passed), then the bar comes back.
void WaitForKey(Reading& reading, ViewerState& s) {
  for (;;) {
    ReadTime(reading, s);
    int wait = MillisToNextMinute(s.Second, s.Sec100);
    if (s.NoteUntil >= 0) {
      const int64_t left = s.NoteUntil - DayMillis(s);
      if (left <= 0 || left > kNoteMillis) {
        s.NoteUntil = -1;
        DrawStatusBar(reading, s);
      } else {
        wait = std::min(wait, static_cast<int>(left));
      }
    }
    if (s.Minute != s.LastMinute && s.NoteUntil < 0) {
      DrawClock(reading, s);
      s.LastMinute = s.Minute;
    }
    if (reading.con.WaitForKey(wait)) return;
  }
}

// The reader's place, noted as the view moves; written out only when an
// article is opened or left.
void NotePlace(Reading& reading, const ViewerState& s, int32_t article, bool keep) {
  ReaderPlace* place = reading.place;
  if (place == nullptr) return;
  place->article = article;
  place->line = s.pos.cur;
  if (keep && place->keep) place->keep();
}

// The help screen over a screen cleared in light grey on black; the viewer
// comes back over the colours that the help screen's codes end with.
void ShowHelp(Reading& reading, ViewerState& s) {
  reading.fader.FadeOut();
  const ConsoleScope screen(reading.con, kWholeScreen, kNormalColors);
  reading.con.ClearWindow();
  ShowScreen(reading, kHelpScreen);
  reading.fader.FadeIn();
  // One key leaves (of an extended key only its 0 is taken here), or a click.
  reading.con.GetAnyKey();
  reading.fader.FadeOut();
  reading.con.ClearWindow();
  DrawViewer(reading, s);
  reading.fader.FadeIn();
}

// A click on the status bar's help field is F1; the rest is the page's.
void ActOnPointer(Reading& reading, ViewerState& s, const PointerEvent& event) {
  const FieldColumns help = HelpFieldColumns();
  if (event.kind == PointerEvent::Kind::kPress && event.row == kStatusRow &&
      event.col >= help.first && event.col <= help.last) {
    ShowHelp(reading, s);
    return;
  }
  PointPage(reading, s, event);
}

void ActOnExtendedKey(Reading& reading, ViewerState& s) {
  switch (s.Key) {
    case scan::kUp:
      LineUp(reading, s);
      break;
    case scan::kDown:
      LineDown(reading, s);
      break;
    case scan::kPageDown:
      PageDown(reading, s);
      break;
    case scan::kPageUp:
      PageUp(reading, s);
      break;
    case scan::kHome:
      GoTop(reading, s);
      break;
    case scan::kEnd:
      GoBottom(reading, s);
      break;
    case scan::kF1:
      ShowHelp(reading, s);
      break;
    case scan::kF2:
      SaveArticleAs(reading, s);
      break;
    case scan::kPointer:
      if (const std::optional<PointerEvent> p = reading.con.Pointer()) ActOnPointer(reading, s, *p);
      break;
    default:
      break;
  }
}

void ShowArticle(Reading& reading, ViewerState& s, int32_t number, int32_t line = 0,
                 TextMatch match = {}) {
  OpenArticle(reading, s, number);
  if (line > 0) BringLine(s, line, match);  // drawn with the rest
  DrawViewer(reading, s);
  reading.fader.FadeIn();
  s.Done = false;
  NotePlace(reading, s, number, true);
}

// The next or the previous article, its header over light grey on black.
void ChangeArticle(Reading& reading, ViewerState& s, int32_t number) {
  s.WorkFile.Close();
  reading.fader.FadeOut();
  const ConsoleScope colors(reading.con, kNormalColors);
  ShowArticle(reading, s, number);
}

// The main menu screen again, over a screen cleared in light grey on black.
void EndView(Reading& reading, ViewerState& s) {
  s.WorkFile.Close();
  reading.fader.FadeOut();
  const ConsoleScope screen(reading.con, kWholeScreen, kNormalColors);
  reading.con.ClearWindow();
  ShowScreen(reading, kMainMenuScreen);
  reading.fader.FadeIn();
}

// The keys until Escape.  Between two keys the page's window is current in
// light grey on black, the cursor at its start: a break's "^C" stands there.
void ReadKeys(Reading& reading, ViewerState& s, int32_t& article) {
  const ConsoleScope keys(reading.con, kPageArea, kNormalColors);
  while (!s.Done) {
    if (s.NoteUntil < 0) DrawProgress(reading, s);
    WaitForKey(reading, s);
    s.Key = reading.con.GetKey();
    DrawAgain(reading, s, DropMarks(s));
    switch (s.Key) {
      case key::kFind:
        AskAndFind(reading, s);
        break;
      case key::kFindNext:
        FindAgain(reading, s, FindDirection::kForward);
        break;
      case key::kFindPrevious:
        FindAgain(reading, s, FindDirection::kBackward);
        break;
      case key::kNext:
        if (article < reading.mag.ArticleCount) ChangeArticle(reading, s, ++article);
        break;
      case key::kPrevious:
        if (article > 1) ChangeArticle(reading, s, --article);
        break;
      case key::kEscape:
        s.Done = true;
        break;
      case key::kEnter:
        LineDown(reading, s);
        break;
      case key::kHelp:
        ShowHelp(reading, s);
        break;
      case key::kExtended:
        s.Key = reading.con.GetKey();
        ActOnExtendedKey(reading, s);
        break;
      default:
        break;
    }
    if (reading.place != nullptr) {
      reading.place->line = s.pos.cur;
      if (reading.place->moved) reading.place->moved();
    }
  }
}

}  // namespace

int MillisToNextMinute(uint16_t second, uint16_t sec100) {
  return std::max(1, (60 - second) * 1000 - sec100 * 10);
}

void OpenArticle(Reading& reading, ViewerState& s, int32_t number) {
  Magazine& mag = reading.mag;
  s.pos = ListPos();
  s.WorkFile.SetReadCheck([&con = reading.con] { con.PollBreak(); });
  mag.CreateWorkFile(s.WorkFile, kViewFileName);
  const ArticleHead head = mag.CopyArticle(number, s.WorkFile);
  s.Author = head.author;
  s.Subject = head.subject;
  s.Date = head.date;
}

void DrawViewer(Reading& reading, ViewerState& s) {
  DrawArticleHeader(reading, s);
  DrawStatusBar(reading, s);
  DrawPage(reading, s);
}

void ViewArticle(Reading& reading, int32_t number, const ViewStart& start) {
  ViewerState s;
  int32_t article = number;
  TextMatch match;
  if (start.find != nullptr) {
    s.Find = *start.find;
    if (start.line > 0) match = start.match;
  }
  ShowArticle(reading, s, article, start.line, match);
  ReadKeys(reading, s, article);
  NotePlace(reading, s, article, true);
  EndView(reading, s);
}

}  // namespace velmora
