#include "magazine/magazine.h"

#include <algorithm>

#include "screen/codes.h"
#include "workdir/workdir.h"

namespace velmora {

std::filesystem::path Magazine::WorkFilePath(const char* name) const {
  return base / kWorkDirName / name;
}

void Magazine::Load(const std::filesystem::path& data) {
  MagFile.Open(data);
  MagFile.Read(LineBuf);
  IssueLabel = LineBuf;
  CountArticles();
  MagFile.Seek(0);
  ExtractSection(kLanguageFileName, "language");
  LangFile.Open(WorkFilePath(kLanguageFileName));
  BuildArticleIndex();
  LoadDivisions();
}

void Magazine::CloseFiles() {
  if (LangFile.IsOpen()) LangFile.Close();
  if (MagFile.IsOpen()) MagFile.Close();
}

void Magazine::SeekMarker(RecordFile& file, const Text& marker) { file.ReadUntil(marker, LineBuf); }

void Magazine::CountArticles() {
  scan = ArticleScan();
  scan.Feed(IssueLabel);  // record 0: never counted, but the viewer may open it
  // The same pass notes where the index finds its markers, so that
  // building the index reads the file no more.
  while (!MagFile.AtEnd()) {
    MagFile.Read(LineBuf);
    scan.Feed(LineBuf);
  }
  ArticleCount = scan.Count();
}

void Magazine::ExtractSection(const char* file_name, std::string_view section_name) {
  RecordFile work(2);
  work.Create(WorkFilePath(file_name));
  MagFile.Seek(0);
  SeekMarker(MagFile, MarkerText(section_name));
  while (!(LineBuf == EndMarker())) {
    MagFile.Read(LineBuf);
    if (!(LineBuf == EndMarker())) work.Write(LineBuf);
  }
  work.Close();
}

void Magazine::BuildArticleIndex() {
  // Articles 1, 2, 3 ... searched in turn from record 132, as far as the
  // count goes; one that is not found has no start (0).
  const std::vector<int32_t>& found = scan.Index();
  ArticleStart.assign(ArticleCount, 0);
  const size_t known = std::min(found.size(), ArticleStart.size());
  std::copy(found.begin(), found.begin() + known, ArticleStart.begin());
}

void Magazine::LoadDivisions() {
  MagFile.Seek(0);
  Divisions.clear();
  DivisionCount = 0;
  SeekMarker(MagFile, MarkerText("divisions"));
  while (!(LineBuf == EndMarker())) {
    MagFile.Read(LineBuf);
    if (LineBuf == EndMarker()) break;
    // Lines past the table's capacity are not kept: the quit item stays last.
    if (DivisionCount < kMaxDivisionLines) {
      Divisions.push_back(LineBuf.Cutted(kDivisionNameMax));
      ++DivisionCount;
    }
  }
  Divisions.push_back(ReadLanguageLine(1).Cutted(kDivisionNameMax));
  ++DivisionCount;
}

Text Magazine::ReadLanguageLine(int32_t n) {
  LangFile.Seek(n - 1);
  LangFile.Read(LineBuf);
  return LineBuf;
}

void Magazine::ShowScreen(Console& con, ScreenSpan screen) {
  con.ClearWindow();
  MagFile.Seek(0);
  SeekMarker(MagFile, MarkerText("ansis"));
  for (int i = 0; i < screen.skip; ++i) MagFile.Read(LineBuf);
  for (int i = 1; i <= screen.lines; ++i) {
    MagFile.Read(LineBuf);
    ShowScreenLine(con, LineBuf, i);
  }
}

void Magazine::ShowScreenLine(Console& con, const Text& text, int row) {
  con.MoveCursor(1, row);
  WriteCodes(con, text);
}

}  // namespace velmora
