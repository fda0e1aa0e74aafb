// The build: a source directory (manifest, screen files, article files) to
// the records of a magazine data file.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_replacer.h"
#include "diagnostics.h"
#include "magazine/layout.h"
#include "magazine/markers.h"
#include "magazine/writer.h"
#include "source_files.h"

namespace velmora::tool {

inline constexpr const char* kManifestName = "magazine.txt";
// The manifest's key of a language line: the section's own name.
inline constexpr std::string_view kLanguageKey = SectionName(Section::kLanguage);
inline constexpr const char* kDefaultRecordsName = "records.txt";

// The four screen files, in the order of the screens' lines: the
// manifest's key (and the file's name in unpacked sources), the screen's
// name in messages, its lines.
struct ScreenFile {
  const char* key;
  const char* name;
  ScreenSpan span;
};
inline constexpr std::array<ScreenFile, 4> kScreenFiles = {{
    {"title", "title screen", kTitleScreen},
    {"header", "article header screen", kHeaderScreen},
    {"menu", "main menu screen", kMainMenuScreen},
    {"help", "help screen", kHelpScreen},
}};

// "key: value": the key is small letters, the value everything after the
// first ": ", kept as it stands.  A line "key:" has an empty value.  False
// when the line is no such line.
bool SplitKeyValue(std::string_view line, std::string& key, std::string& value);

// An article file: its header lines, an empty line, its body lines.
struct ArticleFile {
  ArticleSource article;
  int division_line = 0;  // the header lines' line numbers, for messages
  int author_line = 0, subject_line = 0, date_line = 0;
  int body_first_line = 0;  // line number of body line 1
};

// Where the built records go, in order, as soon as each piece (the head,
// an article, a line of a records list) is complete: so that a build holds
// one article at a time, never the whole file.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void Write(const std::string& bytes) = 0;
};

struct BuildOptions {
  // Replace the usual typographic characters that code page 437 lacks in
  // the source files themselves (SourceFiles::Replace), before building.
  bool fix_typography = false;
  // When set, gets the source line of each record written, in order.
  std::vector<Location>* origins = nullptr;
};

// `velmora-mag build SOURCE_DIR (-o FILE | --check-only) [--fix-typography]`:
// the messages go to `err`, the one-line summary to `out`; FILE is replaced
// only by a build without error.  Status 0 built, 1 errors or a failed
// write, 2 bad usage.
int BuildVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The wording of an errno value, for "cannot write FILE: why".
std::string Reason(int e);

// One line of a report on `to`; the paths and names it quotes come from
// outside and are masked, whatever they hold.
void Say(std::ostream& to, const std::string& line);

// A usage error of the tool: the problem and where to read the usage, on
// `err`; status 2.
int UsageError(std::ostream& err, const std::string& problem);

// Builds the data file's records into `sink`, the messages into
// `diagnostics`.  What the sink got is meaningful only when there is no
// error.
struct BuildCounts {
  int32_t divisions = 0, articles = 0;
};
BuildCounts BuildMagazine(const SourceFiles& files, RecordSink& sink, Diagnostics& diagnostics,
                          const BuildOptions& options);

// The manifest's keys, for "did you mean".
const std::vector<std::string>& ManifestKeys();
// The value of a manifest key given once (name, lang), or empty.
std::string ManifestValue(const SourceFiles& files, const std::string& key);

struct BuildResult {
  MagazineWriter data;
  Diagnostics diagnostics;
  BuildCounts counts;
};

// The same, into memory (unpack's trial builds, check and export of
// sources, the tests); `origins` as in BuildOptions.
BuildResult BuildMagazine(const SourceFiles& files, std::vector<Location>* origins = nullptr);

// The records into a file, through a FileReplacer: the hidden file and any
// directory made for it appear with the first bytes, and the target is
// replaced only by Finish(true).  Errors are errno values; after the first,
// the bytes are dropped.
class FileRecordSink : public RecordSink {
 public:
  explicit FileRecordSink(std::filesystem::path target) : target_(std::move(target)) {}
  ~FileRecordSink() override { Abandon(); }

  void Write(const std::string& bytes) override;
  // `keep`: renames the file into place (made empty when nothing came) and
  // returns 0 or the first error; otherwise removes what was made.
  int Finish(bool keep);
  int64_t bytes() const { return bytes_; }

 private:
  void Open();
  void Abandon() noexcept;

  std::filesystem::path target_;
  FileReplacer file_;
  bool open_ = false;
  int error_ = 0;
  int64_t bytes_ = 0;
  std::vector<std::filesystem::path> made_dirs_;  // outermost first
};

}  // namespace velmora::tool
