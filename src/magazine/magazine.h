// What the program derives from the open data file: the issue label, the
// article count and index, the division list with its quit item, the
// language lines and the screens.  Every record read lands in LineBuf.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/text.h"
#include "magazine/article_scan.h"
#include "magazine/layout.h"
#include "magazine/markers.h"
#include "magazine/record_file.h"
#include "screen/console.h"

namespace velmora {

struct Magazine {
  explicit Magazine(std::filesystem::path base_dir) : base(std::move(base_dir)) {}

  std::filesystem::path base;  // the directory of the data file and TEMP
  RecordFile MagFile{2};
  RecordFile LangFile{2};
  Text LineBuf;
  Text IssueLabel;
  int32_t ArticleCount = 0;
  std::vector<int32_t> ArticleStart;  // [k - 1] is article k's marker record
  std::vector<Text> Divisions;        // items 1..DivisionCount at [0..]; the last is the quit item
  int32_t DivisionCount = 0;
  ArticleScan scan;  // fed from the label on; read by BuildArticleIndex

  int32_t ArticleStartOf(int32_t k) const {
    return k >= 1 && k <= static_cast<int32_t>(ArticleStart.size()) ? ArticleStart[k - 1] : 0;
  }
  const Text& Division(int32_t i) const { return Divisions[i - 1]; }

  std::filesystem::path WorkFilePath(const char* name) const;

  // Start-up's loading: opens the data file, reads the label, counts the
  // articles, copies the language section to its work file (TEMP must
  // exist), builds the index and loads the divisions.
  void Load(const std::filesystem::path& data);
  // Closes the files that are open (the end of the run).
  void CloseFiles();

  // Reads records from the file's current position until one equals the
  // marker (a missing marker reads past the end: error 100).
  void SeekMarker(RecordFile& file, const Text& marker);

  // Counts the articles from the file's position to its end (the record
  // after the label, which start-up has read into IssueLabel), noting on
  // the way where the index finds them.
  void CountArticles();
  void ExtractSection(const char* file_name, std::string_view section_name);
  void BuildArticleIndex();
  void LoadDivisions();
  Text ReadLanguageLine(int32_t n);
  void ShowScreen(Console& con, ScreenSpan screen);
  void ShowScreenLine(Console& con, const Text& text, int row);
};

}  // namespace velmora
