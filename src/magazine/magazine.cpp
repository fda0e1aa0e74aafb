#include "magazine/magazine.h"

#include "screen/codes.h"
#include "workdir/workdir.h"

namespace velmora {

std::filesystem::path Magazine::WorkFilePath(const char* name) const {
  return base / kWorkDirName / name;
}

void Magazine::SeekMarker(RecordFile& file, const Text& marker) {
  do {
    file.Read(LineBuf);
  } while (!(LineBuf == marker));
}

void Magazine::CountArticles() {
  ArticleCount = 0;
  Text next = ArticleMarker(1);
  while (!MagFile.AtEnd()) {
    MagFile.Read(LineBuf);
    if (LineBuf == next && ArticleCount < kMaxArticles) {
      ++ArticleCount;
      next = ArticleMarker(ArticleCount + 1);
    }
  }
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
  ArticleStart.assign(ArticleCount, 0);
  MagFile.Seek(kFirstArticleRecord);
  int32_t k = 1;
  Text next = ArticleMarker(k);
  while (!MagFile.AtEnd() && k <= ArticleCount) {
    MagFile.Read(LineBuf);
    if (LineBuf == next) {
      ArticleStart[k - 1] = MagFile.Position() - 1;
      ++k;
      next = ArticleMarker(k);
    }
  }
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

void Magazine::ShowScreen(Console& con, int skip, int count) {
  con.ClearWindow();
  MagFile.Seek(0);
  SeekMarker(MagFile, MarkerText("ansis"));
  for (int i = 0; i < skip; ++i) MagFile.Read(LineBuf);
  for (int i = 1; i <= count; ++i) {
    MagFile.Read(LineBuf);
    ShowScreenLine(con, LineBuf, i);
  }
}

void Magazine::ShowScreenLine(Console& con, const Text& text, int row) {
  con.MoveCursor(1, row);
  WriteCodes(con, text);
}

}  // namespace velmora
