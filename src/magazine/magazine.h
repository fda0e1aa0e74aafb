// What the program derives from the open data file: the issue label, the
// article count and index, the division list with its quit item, the
// language lines and the screens.  Every record read lands in LineBuf.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/text.h"
#include "magazine/markers.h"
#include "magazine/record_file.h"
#include "screen/console.h"
#include "workdir/workdir.h"

namespace velmora {

struct Magazine {
  explicit Magazine(std::filesystem::path base_dir) : base(std::move(base_dir)) {}

  std::filesystem::path base;  // the current directory: where saved articles go
  std::filesystem::path DataPath;  // the data file open as MagFile
  WorkDir work_dir;                // where the work files are
  RecordFile MagFile{2};
  RecordFile LangFile{2};
  Text LineBuf;
  Text IssueLabel;
  int32_t ArticleCount = 0;
  std::vector<int32_t> ArticleStart;  // [k - 1] is article k's marker record
  std::vector<Text> Divisions;        // items 1..DivisionCount at [0..]; the last is the quit item
  int32_t DivisionCount = 0;
  std::vector<int32_t> IndexSeen;  // from CountArticles to BuildArticleIndex

  int32_t ArticleStartOf(int32_t k) const {
    return k >= 1 && k <= static_cast<int32_t>(ArticleStart.size()) ? ArticleStart[k - 1] : 0;
  }
  const Text& Division(int32_t i) const { return Divisions[i - 1]; }

  std::filesystem::path WorkFilePath(const char* name) const { return work_dir.FilePath(name); }
  // Makes (or empties) the work file `name` and opens it as `file`, for
  // reading and writing.
  void CreateWorkFile(RecordFile& file, const char* name);
  // Opens a work file that CreateWorkFile made, for reading.
  void OpenWorkFile(RecordFile& file, const char* name);

  // Reads records from the file's current position until one equals the
  // marker (a missing marker reads past the end: error 100).
  void SeekMarker(RecordFile& file, const Text& marker);

  // Counts the articles from the file's position to its end (the record
  // after the label), noting on the way where the index finds them.
  void CountArticles();
  void ExtractSection(const char* file_name, std::string_view section_name);
  void BuildArticleIndex();
  void LoadDivisions();
  Text ReadLanguageLine(int32_t n);
  void ShowScreen(Console& con, int skip, int count);
  void ShowScreenLine(Console& con, const Text& text, int row);
};

// Screens: lines to skip after the screens marker, and lines to draw.
inline constexpr int kTitleSkip = 0, kTitleLines = 25;
inline constexpr int kHeaderSkip = 25, kHeaderLines = 6;
inline constexpr int kMainMenuSkip = 31, kMainMenuLines = 25;
inline constexpr int kHelpSkip = 56, kHelpLines = 25;

}  // namespace velmora
