// The open magazine: what the program derives from the data file (the issue
// label, the article count and index, the division list with its quit item)
// and the reads that the rest of the program needs from it (a language
// line, a screen's lines, an article's listing, an article copied into the
// viewer's work file).  The data file, the language work file and the
// buffer that records are read into are the magazine's alone: every read
// positions its file itself, so no caller depends on where another left it.
// Drawing is left to the screens (reading/reading.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/work_files.h"
#include "magazine/issue_map.h"
#include "magazine/issue_scan.h"
#include "magazine/layout.h"
#include "magazine/markers.h"
#include "magazine/record_file.h"

namespace velmora {

// An article's four head lines, the records after its marker.
struct ArticleHead {
  Text division, author, subject, date;
};

class Magazine {
 public:
  // `work` serves the work files (the language lines' copy, the viewer's
  // page); a magazine that only holds what it is given needs none.
  explicit Magazine(std::filesystem::path base_dir, WorkFiles* work = nullptr)
      : base_(std::move(base_dir)), work_(work) {}

  // The current directory: where saved articles go.
  const std::filesystem::path& base() const { return base_; }
  // The data file that Load opened (a work file when the magazine came out
  // of an archive).
  const std::filesystem::path& data_path() const { return data_path_; }

  // Where the work files are: the run opens its work directory before Load
  // and clears it at its end.
  const std::filesystem::path& WorkDirPath() const { return work_->WorkDirPath(); }
  std::filesystem::path WorkFilePath(const char* name) const { return work_->WorkFilePath(name); }
  // Makes (or empties) the work file `name` and opens it as `file`, for
  // reading and writing.
  void CreateWorkFile(RecordFile& file, const char* name);

  // Called between the data file's reads from the disk, so that a break or
  // a signal to end is answered during the scan of a huge file.
  void SetReadCheck(std::function<void()> check) { mag_file_.SetReadCheck(std::move(check)); }

  // Start-up's loading: opens the data file, reads the label, scans the
  // issue (the article count, the index, where each section starts and the
  // division titles, in one pass), copies the language section to its work
  // file (the work directory must be open) and makes the division list.
  // `opened`, when open, is `data` as the look-up opened and checked it.
  // `given`, when given, is what that pass would find, written down
  // earlier: it stands for the pass when the file has its size and
  // fingerprint and holds its section markers where it says (the records
  // that start-up shows are read and checked, no others); otherwise the
  // pass is made.  An article's marker that is not where it says, found
  // when the article is listed or opened, makes the pass then.
  void Load(const std::filesystem::path& data, os::File opened = {},
            const IssueMap* given = nullptr);
  // The same with the work file `name` as the data file (a magazine
  // unpacked from an archive).  `written`, when given, scanned the file's
  // bytes as they were written: when it saw as many as the file holds, in
  // whole records, the scan is taken from it instead of reading the file
  // once more.
  void LoadWorkFile(const char* name, const IssueScanOfBytes* written = nullptr);
  // Closes the files that are open (the end of the run).
  void CloseFiles();
  // Closes them without a word (a benchmark's or a test's clean-up).
  void CloseFilesQuietly();

  Text IssueLabel;
  int32_t ArticleCount = 0;
  std::vector<int32_t> ArticleStart;  // [k - 1] is article k's marker record
  std::vector<Text> Divisions;        // items 1..DivisionCount at [0..]; the last is the quit item
  int32_t DivisionCount = 0;

  int32_t ArticleStartOf(int32_t k) const {
    return k >= 1 && k <= static_cast<int32_t>(ArticleStart.size()) ? ArticleStart[k - 1] : 0;
  }
  const Text& Division(int32_t i) const { return Divisions[i - 1]; }

  // Language line n (from 1).
  Text ReadLanguageLine(int32_t n);
  // The lines of a screen, taken by position after the screens' marker, each
  // handed to `line` with its row (from 1) as soon as it is read.
  void ReadScreen(ScreenSpan screen, const std::function<void(int row, const Text&)>& line);
  // Article n's head from the index, as the article list reads it: the
  // division line alone (all that the list compares), or all four.
  Text ReadListedDivision(int32_t n);
  ArticleHead ReadListedHead(int32_t n);
  // The viewer's copy of article n: its block is found from record 0 (the
  // first block that holds its marker), its body and end record are written
  // to `work` and its head is returned.  The block is read where start-up
  // saw that marker first, while the data file's stamp is start-up's and
  // the record still holds the marker; otherwise the file is read again
  // from record 0, none of it taken from the read buffer.
  ArticleHead CopyArticle(int32_t n, RecordFile& work);
  // The same block read as the viewer copies it, each record after the date
  // line (the end record last) handed to `line`, for a search: a block that
  // the file ends in ends there instead of failing.
  ArticleHead ReadArticle(int32_t n, const std::function<void(const Text&)>& line);
  // The first record holding article n's marker (where its block starts),
  // or -1: the articles in this order are the articles in file order.
  int32_t BlockOf(int32_t n) const { return layout_.FirstOf(n); }
  // What start-up found (or was given, once checked).
  const IssueMap& layout() const { return layout_; }
  // What tells this issue from another whatever its file is called or
  // wherever it is: a hash of its size, its label and its second and last
  // records.
  uint64_t Fingerprint();

 private:
  // Whether the data file's stamp is still the one start-up took (an empty
  // stamp never is): what start-up found in it holds.
  bool Unchanged() const;
  // Reads records from the file's current position until one equals the
  // marker (a missing marker reads past the end: error 100).
  void SeekMarker(RecordFile& file, const Text& marker);
  // Leaves the data file after article n's first marker, as reading from
  // record 0 until it does (a missing marker reads past the end: error
  // 100), through the record that start-up noted when it still holds.
  void SeekArticle(int32_t n);
  // Reads article n's head and its block's records up to its end record;
  // with `stop_at_file_end`, up to the end of the file at most.
  ArticleHead ReadBlock(int32_t n, bool stop_at_file_end,
                        const std::function<void(const Text&)>& line);
  // Load's steps once the data file is open.
  void LoadOpen(const IssueScanOfBytes* written = nullptr, const IssueMap* given = nullptr);
  // Takes `given` for the scan when the file fits it (see Load): the
  // division titles are read on the way.
  bool TakeLayout(const IssueMap& given);
  // The given layout has been found wrong after start-up: the one pass is
  // made now, and what start-up took from the layout is taken from it.
  void Rescan();
  // Reads article n's head lines from the index entry, after checking the
  // marker there when the entry came from a given layout.
  void SeekListed(int32_t n);
  // Scans the issue from the file's position to its end (the record after
  // the label, which has been read into IssueLabel).
  void ScanIssue(const IssueScanOfBytes* written);
  // Leaves the data file at the first line of `section`; a section that the
  // scan did not find whole ends the program as reading on to the file's
  // end for its marker or its end would (error 100).
  // Places the file after the section's first record; false when the
  // section was looked for anew (its lines then end at the end marker).
  bool SeekSection(Section section);
  // Hands on the section's lines, without its markers.
  void ReadSectionLines(Section section, const std::function<void(const Text&)>& line);
  void CopyLanguage();
  void BuildArticleIndex();
  void LoadDivisions();

  std::filesystem::path base_;
  std::filesystem::path data_path_;
  WorkFiles* work_;
  RecordFile mag_file_{2};
  RecordFile lang_file_{2};
  Text line_buf_;                 // the last record read
  IssueMap layout_;               // the pass's, or the one given
  std::vector<Text> divisions_;   // the titles the pass or TakeLayout read
  bool divisions_whole_ = false;  // they are the whole section
  bool given_ = false;            // layout_ was given, not found
  FileStamp stamp_;               // the data file's, taken before the scan
};

}  // namespace velmora
