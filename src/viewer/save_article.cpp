/*
 * Saves the article on view to a file the user names. SaveArticleAs asks for the name, and
 * SaveTarget turns it into a path under the save directory. SaveTarget refuses blank names and
 * names that would fall in the work directory or take a reserved name or the magazine's name,
 * comparing directories by their ids from os::Stat rather than by path text. WriteArticle then
 * writes the head lines and every work-file line through a FileReplacer, finishing with Commit. A
 * refusal or a failed write gives a beep.
 */
#include "viewer/save_article.h"

#include "base/cp437.h"
#include "base/file_replacer.h"
#include "base/text_tools.h"
#include "editor/edit_line.h"
#include "magazine/markers.h"
#include "os/file.h"
#include "screen/codes.h"
#include "viewer/status_bar.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

bool SameDir(const os::Info& a, const fs::path& other) {
  os::Info b;
  // An empty path means the current directory; a failed Stat counts as a different directory.
  return os::Stat(other.empty() ? fs::path(".") : other, b) == 0 && a.id == b.id;
}

// The text of a saved line: the glyphs of its bytes in UTF-8, as the screen
// shows them, then the system's line end.
std::string SavedLine(std::string_view cp437, const os::TextFileStyle& style) {
  return Cp437ToUtf8(cp437, true) + std::string(style.line_end);
}

bool WriteArticle(ViewerState& s, const fs::path& path) {
  const os::TextFileStyle style = os::SavedTextStyle();
  FileReplacer file;
  // Every failed write returns at once, so Commit is reached only when every line was written.
  if (file.Begin(path) != 0) return false;
  if (!style.start.empty() && file.Write(style.start) != 0) return false;
  for (const std::string& line : SavedHeadLines(s.Author, s.Subject, s.Date)) {
    if (file.Write(SavedLine(line, style)) != 0) return false;
  }
  // The work file is rewound so that the whole article is written from its first line, whatever
  // line the viewer read last; the end marker line is left out.
  s.WorkFile.Seek(0);
  while (!s.WorkFile.AtEnd()) {
    const Text buf = s.WorkFile.Read();
    if (!(buf == EndMarker()) && file.Write(SavedLine(buf.view(), style)) != 0) return false;
  }
  return file.Commit() == 0;
}

}  // namespace

std::vector<std::string> SavedHeadLines(const Text& author, const Text& subject, const Text& date) {
  return {
      "", "  [Auteur] " + author.str(), "", "  [Sujet] " + subject.str(), "  [Date] " + date.str(),
      ""};
}

SavePlaces SavePlacesOf(const Magazine& mag) {
  return SavePlaces{mag.base(), mag.data_path(), mag.WorkDirPath()};
}

fs::path SaveTarget(const SavePlaces& places, const Text& name) {
  const fs::path target = LocalPath(places.save_dir, Cp437ToUtf8(name.view(), true));
  const std::string file = UpperAscii(os::NameOf(target.filename()));
  os::Info dir;
  const fs::path parent = target.parent_path();
  // A name of blanks alone is no name the user could see or type again.
  if (file.find_first_not_of(' ') == std::string::npos) return {};
  if (os::Stat(parent.empty() ? fs::path(".") : parent, dir) != 0) return {};
  if (SameDir(dir, places.work_dir)) return {};
  // Names are compared upper-cased, so any case of the reserved names is refused.
  const bool reserved = file == UpperAscii(kDataFileName) || file == UpperAscii(kWorkDirName);
  if (reserved && SameDir(dir, places.save_dir)) return {};
  // In the magazine's own directory, the file's own name is refused as well as the reserved names.
  if (!places.data_file.empty() && SameDir(dir, places.data_file.parent_path()) &&
      (reserved || file == UpperAscii(os::NameOf(places.data_file.filename()))))
    return {};
  return target;
}

void SaveArticleAs(Reading& reading, ViewerState& s) {
  Console& con = reading.con;
  const Text name =
      AskOnStatusRow(reading, Text(kSavePrompt), Text("U"), Text(kSaveForbidden), kSaveNameMax);
  if (!name.empty()) {
    const fs::path path = SaveTarget(SavePlacesOf(reading.mag), name);
    // A refused name and a failed write both only beep. An empty name (Escape) writes nothing and
    // gives no beep.
    if (path.empty() || !WriteArticle(s, path)) con.PutText(std::string_view("\x07"));
  }
  DrawStatusBar(reading, s);
}

}  // namespace velmora
