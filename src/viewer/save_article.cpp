#include "viewer/save_article.h"

#include <sys/stat.h>

#include "editor/edit_line.h"
#include "magazine/markers.h"
#include "screen/codes.h"
#include "viewer/status_bar.h"
#include "viewer/text_file.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

bool SameFile(const struct stat& a, const std::filesystem::path& other) {
  struct stat b {};
  return !other.empty() && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// True when `target` is, under whatever name or link, one of the files that
// the program holds open: the magazine or a work file.  Writing it would
// destroy what the program is reading.
bool IsHeldFile(Reading& reading, const std::filesystem::path& target) {
  struct stat t {};
  if (::stat(target.c_str(), &t) != 0) return false;
  return SameFile(t, FindDataFile(reading.mag.base())) ||
         SameFile(t, reading.mag.WorkFilePath(kLanguageFileName)) ||
         SameFile(t, reading.mag.WorkFilePath(kViewFileName));
}

void WriteArticle(ViewerState& s, const std::filesystem::path& path) {
  TextFile file(kViewerSubsystem);
  file.Create(path);
  for (const std::string& line : SavedHeadLines(s.Author, s.Subject, s.Date)) file.WriteLine(line);
  s.WorkFile.Seek(0);
  while (!s.WorkFile.AtEnd()) {
    const Text buf = s.WorkFile.Read();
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

void SaveArticleAs(Reading& reading, ViewerState& s) {
  Console& con = reading.con;
  con.SetWindow(1, kStatusRow, kScreenCols, kStatusRow);
  con.MoveCursor(1, 1);
  SetColors(con, kStatusColors);
  con.ClearLineEnd();
  reading.fader.ShowCursor();
  const Text name = EditLine(con, Text(kSavePrompt), Text(), Text("U"), Text(kSaveForbidden),
                             kSaveNameMax, 15, 1);
  reading.fader.HideCursor();
  if (!name.empty()) {
    const std::filesystem::path path = LocalPath(reading.mag.base(), name.str());
    if (IsHeldFile(reading, path)) {
      con.PutText(std::string_view("\x07"));
    } else {
      WriteArticle(s, path);
    }
  }
  DrawStatusBar(reading, s);
}

}  // namespace velmora
