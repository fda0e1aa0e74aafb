#include "viewer/viewer.h"

#include <algorithm>

#include "magazine/markers.h"
#include "screen/codes.h"
#include "viewer/page.h"
#include "viewer/save_article.h"
#include "viewer/status_bar.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

// Key codes: plain keys, then the scan codes of extended keys (after a 0).
enum : uint8_t {
  kKeyExtended = 0,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyPrevious = '[',
  kKeyNext = ']',
};
enum : uint8_t {
  kScanF1 = 59,
  kScanF2 = 60,
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
};

void WholeScreen(Context& ctx) {
  ctx.con.SetWindow(1, 1, kScreenCols, kScreenRows);
}

// Waits for a key, keeping the clock right meanwhile.  The wait sleeps until
// a key comes or the minute changes, whichever is first.
void WaitForKey(Context& ctx, ViewerState& s) {
  for (;;) {
    ReadTime(ctx, s);
    if (s.Minute != s.LastMinute) {
      DrawClock(ctx, s);
      s.LastMinute = s.Minute;
    }
    if (ctx.con.WaitForKey(MillisToNextMinute(s.Second, s.Sec100))) return;
  }
}

void ShowHelp(Context& ctx, ViewerState& s) {
  ctx.fader.FadeOut();
  WholeScreen(ctx);
  ctx.con.ClearWindow();
  ctx.mag.ShowScreen(ctx.con, kHelpSkip, kHelpLines);
  ctx.fader.FadeIn();
  // One key leaves; of an extended key only its 0 is taken here.
  ctx.con.GetKey();
  ctx.fader.FadeOut();
  WholeScreen(ctx);
  ctx.con.ClearWindow();
  DrawViewer(ctx, s);
  ctx.fader.FadeIn();
}

void ActOnExtendedKey(Context& ctx, ViewerState& s) {
  switch (s.Key) {
    case kScanUp:
      LineUp(ctx, s);
      break;
    case kScanDown:
      LineDown(ctx, s);
      break;
    case kScanPageDown:
      PageDown(ctx, s);
      break;
    case kScanPageUp:
      PageUp(ctx, s);
      break;
    case kScanHome:
      GoTop(ctx, s);
      break;
    case kScanEnd:
      GoBottom(ctx, s);
      break;
    case kScanF1:
      ShowHelp(ctx, s);
      break;
    case kScanF2:
      SaveArticleAs(ctx, s);
      break;
    default:
      break;
  }
}

void ShowArticle(Context& ctx, ViewerState& s, int32_t number) {
  OpenArticle(ctx, s, number);
  DrawViewer(ctx, s);
  ctx.fader.FadeIn();
  s.Done = false;
}

void ChangeArticle(Context& ctx, ViewerState& s, int32_t number) {
  s.WorkFile.Close();
  ctx.fader.FadeOut();
  ShowArticle(ctx, s, number);
}

void EndView(Context& ctx, ViewerState& s) {
  s.WorkFile.Close();
  SetColors(ctx.con, 7, 0);
  ctx.fader.FadeOut();
  WholeScreen(ctx);
  ctx.con.ClearWindow();
  ctx.mag.ShowScreen(ctx.con, kMainMenuSkip, kMainMenuLines);
  ctx.fader.FadeIn();
}

}  // namespace

int MillisToNextMinute(uint16_t second, uint16_t sec100) {
  return std::max(1, (60 - second) * 1000 - sec100 * 10);
}

void OpenArticle(Context& ctx, ViewerState& s, int32_t number) {
  Magazine& mag = ctx.mag;
  s.TopLine = 1;
  s.CurLine = 1;
  s.WorkFile.SetReadCheck([&con = ctx.con] { con.PollBreak(); });
  mag.CreateWorkFile(s.WorkFile, kViewFileName);
  mag.MagFile.Seek(0);
  mag.SeekMarker(mag.MagFile, ArticleMarker(number));
  mag.MagFile.Read(mag.LineBuf);  // the division: not shown here
  mag.MagFile.Read(mag.LineBuf);
  s.Author = mag.LineBuf;
  mag.MagFile.Read(mag.LineBuf);
  s.Subject = mag.LineBuf;
  mag.MagFile.Read(mag.LineBuf);
  s.Date = mag.LineBuf;
  while (!(mag.LineBuf == EndMarker())) {
    mag.MagFile.Read(mag.LineBuf);
    s.WorkFile.Write(mag.LineBuf);
  }
}

void DrawViewer(Context& ctx, ViewerState& s) {
  DrawArticleHeader(ctx, s);
  DrawStatusBar(ctx, s);
  DrawPage(ctx, s);
}

void ViewArticle(Context& ctx, int32_t number) {
  ViewerState s;
  int32_t article = number;
  ShowArticle(ctx, s, article);
  while (!s.Done) {
    DrawProgress(ctx, s);
    WaitForKey(ctx, s);
    s.Key = ctx.con.GetKey();
    switch (s.Key) {
      case kKeyNext:
        if (article < ctx.mag.ArticleCount) ChangeArticle(ctx, s, ++article);
        break;
      case kKeyPrevious:
        if (article > 1) ChangeArticle(ctx, s, --article);
        break;
      case kKeyEscape:
        s.Done = true;
        break;
      case kKeyEnter:
        LineDown(ctx, s);
        break;
      case kKeyExtended:
        s.Key = ctx.con.GetKey();
        ActOnExtendedKey(ctx, s);
        break;
      default:
        break;
    }
  }
  EndView(ctx, s);
}

}  // namespace velmora
