#include "viewer/save_article.h"

#include "editor/edit_line.h"
#include "magazine/markers.h"
#include "os/file.h"
#include "screen/codes.h"
#include "viewer/status_bar.h"
#include "viewer/text_file.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

bool SameFile(const os::Info& a, const std::filesystem::path& other) {
  os::Info b;
  return !other.empty() && os::Stat(other, b) == 0 && a.id == b.id;
}

// True when `target` is, under whatever name or link, one of the files that
// the program holds open: the magazine or a work file.  Writing it would
// destroy what the program is reading.
bool IsHeldFile(Context& ctx, const std::filesystem::path& target) {
  os::Info t;
  if (os::Stat(target, t) != 0) return false;
  return SameFile(t, FindDataFile(ctx.base())) ||
         SameFile(t, ctx.mag.WorkFilePath(kLanguageFileName)) ||
         SameFile(t, ctx.mag.WorkFilePath(kViewFileName));
}

void WriteArticle(Context& ctx, ViewerState& s, const std::filesystem::path& path) {
  TextFile file(kViewerSubsystem);
  file.Create(path);
  for (const std::string& line : SavedHeadLines(s.Author, s.Subject, s.Date)) file.WriteLine(line);
  Text& buf = ctx.mag.LineBuf;
  s.WorkFile.Seek(0);
  while (!s.WorkFile.AtEnd()) {
    s.WorkFile.Read(buf);
    if (!(buf == EndMarker())) file.WriteLine(buf.view());
  }
  file.Close();
}

}  // namespace

std::vector<std::string> SavedHeadLines(const Text& author, const Text& subject, const Text& date) {
  return {
      "", "  [Auteur] " + author.str(), "", "  [Sujet] " + subject.str(), "  [Date] " + date.str(),
      ""};
}

void SaveArticleAs(Context& ctx, ViewerState& s) {
  Console& con = ctx.con;
  con.SetWindow(1, kStatusRow, kScreenCols, kStatusRow);
  con.MoveCursor(1, 1);
  SetColors(con, 7, 1);
  con.ClearLineEnd();
  ctx.fader.ShowCursor();
  const Text name = EditLine(con, Text(kSavePrompt), Text(), Text("U"), Text(kSaveForbidden),
                             kSaveNameMax, 15, 1);
  ctx.fader.HideCursor();
  if (!name.empty()) {
    const std::filesystem::path path = LocalPath(ctx.base(), name.str());
    if (IsHeldFile(ctx, path)) {
      con.PutText(std::string_view("\x07"));
    } else {
      WriteArticle(ctx, s, path);
    }
  }
  DrawStatusBar(ctx, s);
}

}  // namespace velmora
