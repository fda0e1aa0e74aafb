#include "magazine/magazine.h"

#include <algorithm>

#include "screen/codes.h"
#include "workdir/workdir.h"

namespace velmora {

void Magazine::CreateWorkFile(RecordFile& file, const char* name) {
  file.Adopt(work_dir.CreateFile(name, workdir_place::kWorkFile));
}

void Magazine::OpenWorkFile(RecordFile& file, const char* name) {
  file.Adopt(work_dir.OpenFile(name, workdir_place::kWorkFile));
}

void Magazine::SeekMarker(RecordFile& file, const Text& marker) { file.ReadUntil(marker, LineBuf); }

void Magazine::CountArticles() {
  ArticleCount = 0;
  Text next = ArticleMarker(1);
  // The index looks for its markers from record 132 on.  This pass notes
  // where they stand, so that building the index reads the file no more.
  IndexSeen.clear();
  Text index_next = next;
  while (!MagFile.AtEnd()) {
    MagFile.Read(LineBuf);
    if (LineBuf == next && ArticleCount < kMaxArticles) {
      ++ArticleCount;
      next = ArticleMarker(ArticleCount + 1);
    }
    const int32_t at = MagFile.Position() - 1;
    if (at >= kFirstArticleRecord && LineBuf == index_next &&
        static_cast<int32_t>(IndexSeen.size()) < kMaxArticles) {
      IndexSeen.push_back(at);
      index_next = ArticleMarker(static_cast<int32_t>(IndexSeen.size()) + 1);
    }
  }
}

void Magazine::ExtractSection(const char* file_name, std::string_view section_name) {
  RecordFile work(2);
  CreateWorkFile(work, file_name);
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
  ArticleStart.assign(ArticleCount, 0);
  const size_t found = std::min(IndexSeen.size(), ArticleStart.size());
  std::copy(IndexSeen.begin(), IndexSeen.begin() + found, ArticleStart.begin());
  IndexSeen.clear();
  IndexSeen.shrink_to_fit();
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
