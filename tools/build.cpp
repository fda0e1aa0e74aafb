/*
 * Builds the magazine's records from the source files that a manifest names, and reports each
 * problem to Diagnostics with the file and line it comes from. Builder::Run reads the manifest's
 * "key: value" lines and then takes one of two paths. In the plain layout it reads a label, four
 * screen files, division and language lines and article files, and lays them out with LayOutHead
 * and MagazineWriter. In the records layout, a records file gives each record by kind. Records go
 * to a RecordSink as they are made, and on request each record's source Location is appended to
 * options.origins in the same order. FileRecordSink opens its file on the first write, makes the
 * missing parent directories, and removes them again unless the file is committed.
 */
#include "build.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "base/cp437.h"
#include "base/text_tools.h"
#include "magazine/issue_layout.h"
#include "magazine/markers.h"
#include "rules.h"
#include "source_text.h"

namespace velmora::tool {
namespace {

// One manifest line split into key and value; `line` is its 1-based line number in the manifest.
struct Entry {
  std::string key, value;
  int line = 0;
};

// Says what the reader takes a marker text to mean; this wording feeds the marker-text error in
// Convert.
std::string MarkerRole(const Text& t) {
  const Marker m = MarkerOf(t);
  if (m.kind == Marker::kEnd) return "the end of the section or article it stands in";
  if (m.kind == Marker::kSection) {
    static constexpr const char* kStarts[] = {"the start of the screens",
                                              "the start of the divisions",
                                              "the start of the language lines"};
    // kStarts is indexed by the section's numeric value, so its order must follow Section's:
    // screens, divisions, language.
    return kStarts[static_cast<size_t>(m.section)];
  }
  // Any marker that is neither an end nor a section start is described as an article marker.
  return "the marker of article " + std::to_string(m.number);
}

// One build: references to the inputs and outputs, plus per-file counts of characters that code
// page 437 lacks.
class Builder {
 public:
  Builder(const SourceFiles& files, RecordSink& sink, Diagnostics& diag,
          const BuildOptions& options)
      : files_(files), sink_(sink), diag_(diag), options_(options) {}

  void Run();
  const BuildCounts& counts() const { return counts_; }

 private:
  Location At(const std::string& rel, int line) const { return {files_.Shown(rel), line}; }
  std::optional<std::vector<std::string>> ReadLines(const std::string& rel, const Location& from);
  // `first_column`: the column of the line at which `utf8` starts (after a
  // "key: ").
  std::optional<Text> Convert(std::string_view utf8, const Location& where, bool plain,
                              int first_column = 1);
  void ReportSourceErrors(const Location& where, const std::vector<SourceError>& errors,
                          int first_column);
  // `first_column`: as for Convert, for the findings that point at a byte.
  void Warn(const Location& where, const std::vector<Finding>& findings, int first_column = 1);
  // The records just written to the sink came from `where`, one each.
  void Came(const std::vector<Location>& where);

  bool ReadManifest(std::vector<Entry>& entries);

  // The plain layout: the manifest's lines by key, the head's texts read
  // into `source` with the source line of each, then the articles.
  struct PlainManifest {
    // These pointers point into the `entries` vector given to SortManifest, so that vector must
    // outlive the PlainManifest.
    std::map<std::string, const Entry*> single;
    std::vector<const Entry*> divisions, language, articles;
    // The values of misspelt "division" keys.
    std::vector<Text> misspelt_divisions;
  };
  struct HeadOrigins {
    Location label, manifest;
    std::vector<Location> screens, divisions, language;
    // Where a record of the head comes from: the manifest, but for the
    // label, the screen lines, the division titles and the language lines.
    Location Of(const RecordRole& r) const;
  };
  void BuildPlain(const std::vector<Entry>& entries);
  PlainManifest SortManifest(const std::vector<Entry>& entries);
  void ReadLabel(const PlainManifest& m, MagazineSource& source, HeadOrigins& origins);
  void ReadScreens(const PlainManifest& m, MagazineSource& source, HeadOrigins& origins);
  // The division titles as the menu compares them (capitals).
  std::vector<Text> ReadMenu(const PlainManifest& m, MagazineSource& source, HeadOrigins& origins);
  void BuildPlainArticle(const Entry& entry, int32_t n, const std::vector<Text>& titles);

  // The record layout: each line of the records list, its records into `w`;
  // true for a "tail".
  void BuildRecords(const std::vector<Entry>& entries);
  bool RecordsLine(const std::string& kind, const std::string& value, const Location& where,
                   MagazineWriter& w);
  std::optional<ArticleFile> ReadArticle(const std::string& rel, const Location& from, bool plain);

  // These four references are held, not copied, so their objects must outlive the Builder.
  const SourceFiles& files_;
  RecordSink& sink_;
  Diagnostics& diag_;
  const BuildOptions& options_;
  BuildCounts counts_;
  // Per file shown: how often each character that code page 437 lacks
  // occurs in it, and those already reported.
  std::map<std::string, std::map<char32_t, int>> missing_;
  // Characters already reported per file, so that each is reported only at its first place.
  std::map<std::string, std::set<char32_t>> reported_;
};

// Appends only when origins were asked for; callers pass one Location per record just written so
// that origins line up with the records.
void Builder::Came(const std::vector<Location>& where) {
  if (options_.origins)
    options_.origins->insert(options_.origins->end(), where.begin(), where.end());
}

std::optional<std::vector<std::string>> Builder::ReadLines(const std::string& rel,
                                                           const Location& from) {
  // An unreadable file is reported at `from`, the line that names it, and yields nothing.
  std::optional<std::string> content = files_.Read(rel);
  if (!content) {
    diag_.Error(from, "file-unreadable",
                "cannot read " + files_.Shown(rel) + ": " + files_.WhyUnreadable(rel));
    return std::nullopt;
  }
  // Each replaced code point is listed with its count, e.g. 3 of one character become `3 "x" with
  // "y"`.
  if (options_.fix_typography) {
    std::map<char32_t, int> replaced;
    std::string fixed = FixTypography(*content, replaced);
    if (!replaced.empty()) {
      std::string what;
      for (const auto& [cp, n] : replaced) {
        std::string shown;
        AppendUtf8(shown, cp);
        what += (what.empty() ? "" : ", ") + std::to_string(n) + " \"" + shown + "\" with \"" +
                StandIn(cp) + "\"";
      }
      // If writing the fixed text back fails, the error is reported and the unfixed content is
      // still used.
      if (const int e = files_.Replace(rel, fixed); e != 0) {
        diag_.Error(
            At(rel, 0), "file-unwritable",
            "cannot write " + files_.Shown(rel) + ": " + std::generic_category().message(e));
      } else {
        diag_.Add({At(rel, 0), Severity::kNote, "fixed", "replaced " + what});
        content = std::move(fixed);
      }
    }
  }
  // The counts come from the content actually used, so they match the errors that Convert later
  // reports on it.
  missing_[files_.Shown(rel)] = MissingCharacters(*content);
  return SplitLines(*content);
}

// The column at which a "key: value" line's value starts.
int ValueColumn(std::string_view key) {
  // For "author" (6 letters), "author: " takes 8 columns, so the value starts at column 9.
  return static_cast<int>(key.size()) + 3;
}

void Builder::ReportSourceErrors(const Location& where, const std::vector<SourceError>& errors,
                                 int first_column) {
  for (const SourceError& e : errors) {
    Location at = where;
    // SourceError columns are 1-based within the value: column 1 of a value after "author: "
    // becomes column 9.
    at.column = first_column + e.column - 1;
    std::string message = e.message;
    if (e.character != 0) {
      // Each missing character once a file, at its first place.
      if (!reported_[where.file].insert(e.character).second) continue;
      const int n = missing_[where.file][e.character];
      // When a character occurs 4 times, its one error ends "(and 3 more in this file)".
      if (n > 1) message += " (and " + std::to_string(n - 1) + " more in this file)";
    }
    diag_.Error(at, e.code, message);
  }
}

std::optional<Text> Builder::Convert(std::string_view utf8, const Location& where, bool plain,
                                     int first_column) {
  std::string bytes;
  std::vector<SourceError> errors;
  if (!SourceToCp437(utf8, bytes, errors)) {
    ReportSourceErrors(where, errors, first_column);
    return std::nullopt;
  }
  // The check is on the code page 437 bytes, so a UTF-8 line with more bytes than that may still
  // fit.
  if (bytes.size() > static_cast<size_t>(Text::kMax)) {
    diag_.Error(where, "line-too-long",
                "the line is " + std::to_string(bytes.size()) +
                    " bytes long in code page 437; a record holds at most 255");
    return std::nullopt;
  }
  // Control characters only warn; the converted line is still returned.
  for (const SourceError& e : ControlCharacters(utf8)) {
    Location at = where;
    at.column = first_column + e.column - 1;
    diag_.Warning(at, e.code, e.message);
  }
  Text t(bytes);
  // Only the plain layout treats a marker text as an error; the records layout passes plain false
  // and accepts such lines. The Text is returned even after this error.
  if (plain && IsMarkerText(t)) {
    diag_.Error(where, "marker-text",
                "the line is the marker text " + Quoted(t) + ", which the reader takes for " +
                    MarkerRole(t));
  }
  return t;
}

void Builder::Warn(const Location& where, const std::vector<Finding>& findings, int first_column) {
  for (const Finding& f : findings) {
    Location at = where;
    // Finding offsets are 0-based and a negative one means no column, unlike SourceError's 1-based
    // columns.
    if (f.at >= 0) at.column = first_column + f.at;
    diag_.Add({at, f.severity, f.code, f.message});
  }
}

bool Builder::ReadManifest(std::vector<Entry>& entries) {
  auto lines = ReadLines(kManifestName, At(kManifestName, 0));
  if (!lines) return false;
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    // Empty lines and lines starting with '#' are skipped, but they still count in the line
    // numbers.
    if (line.empty() || line[0] == '#') continue;
    Entry e;
    e.line = static_cast<int>(i + 1);
    // A malformed line is reported and skipped; the result stays true so that the remaining lines
    // are still read.
    if (!SplitKeyValue(line, e.key, e.value)) {
      diag_.Error(At(kManifestName, e.line), "manifest-syntax", "expected \"key: value\"");
      continue;
    }
    entries.push_back(std::move(e));
  }
  return true;
}

void Builder::Run() {
  std::vector<Entry> entries;
  if (!ReadManifest(entries)) return;
  const Entry* layout = nullptr;
  for (const Entry& e : entries) {
    if (e.key != "layout") continue;
    // A repeated "layout" is reported, and the last one given is the one used.
    if (layout) {
      diag_.Error(At(kManifestName, e.line), "duplicate-key",
                  "\"layout\" given twice (first on line " + std::to_string(layout->line) + ")");
    }
    layout = &e;
  }
  // An unknown layout stops the build before anything is read or written.
  if (layout && layout->value != "records") {
    diag_.Error(At(kManifestName, layout->line), "unknown-layout",
                "unknown layout \"" + layout->value + "\" (the only one is \"records\")");
    return;
  }
  if (layout) {
    BuildRecords(entries);
  } else {
    BuildPlain(entries);
  }
}

std::optional<ArticleFile> Builder::ReadArticle(const std::string& rel, const Location& from,
                                                bool plain) {
  auto lines = ReadLines(rel, from);
  if (!lines) return std::nullopt;
  ArticleFile a;
  // Maps each header key to its field and the line where it was seen; a line of 0 means not seen
  // yet.
  std::map<std::string, std::pair<Text*, int*>> fields = {
      {"division", {&a.article.division, &a.division_line}},
      {"author", {&a.article.author, &a.author_line}},
      {"subject", {&a.article.subject, &a.subject_line}},
      {"date", {&a.article.date, &a.date_line}},
  };
  bool ok = true;
  std::set<std::string> misspelt;  // keys already told of as misspelt
  size_t i = 0;
  // The header runs up to the first empty line; `i` then holds that line's index, or the line
  // count if there is none.
  for (; i < lines->size() && !(*lines)[i].empty(); ++i) {
    const int n = static_cast<int>(i + 1);
    std::string key, value;
    const bool parsed = SplitKeyValue((*lines)[i], key, value);
    // A well-formed key that is unknown but close to a known one gets a "did you mean".
    auto it = parsed ? fields.find(key) : fields.end();
    const std::string near = parsed && it == fields.end()
                                 ? NearestWord(key, {"division", "author", "subject", "date"})
                                 : std::string();
    if (!near.empty()) {
      diag_.Error(At(rel, n), "article-header",
                  "unknown header key \"" + key + "\": did you mean \"" + near + "\"?");
      // The suggested key is remembered so that the check after the loop does not report it as
      // missing too.
      misspelt.insert(near);
      ok = false;
      continue;
    }
    // This covers both lines that are not "key: value" and unknown keys with no close match.
    if (it == fields.end()) {
      diag_.Error(At(rel, n), "article-header",
                  "expected a header line \"division: \", \"author: \", \"subject: \" or "
                  "\"date: \" (an empty line ends the header)");
      ok = false;
      continue;
    }
    // A repeated key is an error, and the first value is kept.
    if (*it->second.second != 0) {
      diag_.Error(
          At(rel, n), "duplicate-key",
          "\"" + key + "\" given twice (first on line " + std::to_string(*it->second.second) + ")");
      ok = false;
      continue;
    }
    *it->second.second = n;
    std::optional<Text> t = Convert(value, At(rel, n), plain, ValueColumn(key));
    if (!t) ok = false;
    *it->second.first = t.value_or(Text());
  }
  for (const auto& [key, field] : fields) {
    if (*field.second == 0 && !misspelt.count(key)) {
      diag_.Error(At(rel, 0), "article-header",
                  "the header has no \"" + key +
                      ": \" line (it needs division, author, subject and date, "
                      "then an empty line)");
      ok = false;
    }
  }
  a.body_first_line = static_cast<int>(i + 2);
  // Every line after the empty one, empty lines included, becomes a body line.
  for (size_t j = i + 1; j < lines->size(); ++j) {
    std::optional<Text> t = Convert((*lines)[j], At(rel, static_cast<int>(j + 1)), plain);
    if (!t) {
      ok = false;
      continue;
    }
    a.article.body.push_back(*t);
  }
  // Any error drops the whole article, so no partly read article reaches the writer.
  if (!ok) return std::nullopt;
  return a;
}

Builder::PlainManifest Builder::SortManifest(const std::vector<Entry>& entries) {
  PlainManifest m;
  for (const Entry& e : entries) {
    const Location where = At(kManifestName, e.line);
    // Keys that may repeat are kept in manifest order, and that order numbers the divisions and
    // articles.
    if (e.key == "division") {
      m.divisions.push_back(&e);
    } else if (e.key == kLanguageKey) {
      m.language.push_back(&e);
    } else if (e.key == "article") {
      m.articles.push_back(&e);
    } else if (e.key == "label" || e.key == "title" || e.key == "header" || e.key == "menu" ||
               e.key == "help" || e.key == "name" || e.key == "lang") {
      // A repeated single key is reported, and the first one is kept.
      if (m.single.count(e.key)) {
        diag_.Error(where, "duplicate-key",
                    "\"" + e.key + "\" given twice (first on line " +
                        std::to_string(m.single[e.key]->line) + ")");
      } else {
        m.single[e.key] = &e;
      }
    } else if (e.key == "records") {
      diag_.Error(where, "unknown-key", "\"records\" goes with \"layout: records\" only");
    } else {
      const std::string near = NearestWord(e.key, ManifestKeys());
      std::string bytes;
      std::vector<SourceError> ignored;
      // A misspelt key whose closest match is "division" still has its value kept in capitals; its
      // conversion errors are not reported here.
      if (near == "division" && SourceToCp437(e.value, bytes, ignored)) {
        m.misspelt_divisions.push_back(UpperText(Text(bytes)));
      }
      diag_.Error(where, "unknown-key",
                  "unknown key \"" + e.key + "\"" +
                      (near.empty() ? " (the keys are label, name, lang, title, header, menu, "
                                      "help, division, language and article)"
                                    : ": did you mean \"" + near + "\"?"));
    }
  }
  return m;
}

void Builder::ReadLabel(const PlainManifest& m, MagazineSource& source, HeadOrigins& origins) {
  const auto label = m.single.find("label");
  if (label == m.single.end()) {
    // Without a label, issue_label keeps its default and the build fails through the error.
    diag_.Error(origins.manifest, "missing-key", "no \"label: \" line (the issue label, record 0)");
    return;
  }
  const Location where = At(kManifestName, label->second->line);
  origins.label = where;
  if (auto t = Convert(label->second->value, where, true, ValueColumn("label"))) {
    source.issue_label = *t;
    Warn(where, LabelFindings(*t), ValueColumn("label"));
  }
}

void Builder::ReadScreens(const PlainManifest& m, MagazineSource& source, HeadOrigins& origins) {
  for (const ScreenFile& s : kScreenFiles) {
    const int rows_of_screen = s.span.lines;
    const auto file = m.single.find(s.key);
    // A missing screen file still adds its rows as empty lines and manifest locations, so later
    // screens keep their positions and origins stay aligned.
    if (file == m.single.end()) {
      diag_.Error(origins.manifest, "missing-key",
                  std::string("no \"") + s.key + ": \" line (the file of the " + s.name + ")");
      source.screen_lines.resize(source.screen_lines.size() + rows_of_screen);
      origins.screens.resize(origins.screens.size() + rows_of_screen, origins.manifest);
      continue;
    }
    const std::string rel = file->second->value;
    auto lines = ReadLines(rel, At(kManifestName, file->second->line));
    // An unreadable file, already reported by ReadLines, is treated as having no lines, so each of
    // its rows is empty.
    std::vector<std::string> rows = lines.value_or(std::vector<std::string>());
    if (static_cast<int>(rows.size()) > rows_of_screen) {
      // The error points at the first extra line; lines past the screen's rows are never read.
      diag_.Error(At(rel, rows_of_screen + 1), "too-many-lines",
                  std::string("the ") + s.name + " has " + std::to_string(rows_of_screen) +
                      " rows; this file has " + std::to_string(rows.size()) + " lines");
    }
    std::vector<Text> screen;
    // Each screen adds exactly rows_of_screen lines; short files are padded with empty Texts, and
    // so are lines that fail to convert.
    for (int r = 1; r <= rows_of_screen; ++r) {
      Text t;
      const Location where = At(rel, r);
      if (r <= static_cast<int>(rows.size())) {
        t = Convert(rows[r - 1], where, true).value_or(Text());
        Warn(where, ScreenLineFindings(t, r));
      }
      screen.push_back(t);
      source.screen_lines.push_back(t);
      origins.screens.push_back(where);
    }
    // Drawn-over checks run on the whole screen once it is complete; f.row is used as the file's
    // line number.
    for (const RowFinding& f : DrawnOverFindings(screen, s.span)) {
      Warn(At(rel, f.row), {f.finding});
    }
  }
}

std::vector<Text> Builder::ReadMenu(const PlainManifest& m, MagazineSource& source,
                                    HeadOrigins& origins) {
  std::vector<Text> upper_titles;
  for (size_t i = 0; i < m.divisions.size(); ++i) {
    const Location where = At(kManifestName, m.divisions[i]->line);
    const int32_t line = static_cast<int32_t>(i + 1);
    // The limit error is given only where a division that is not kept follows one that is, not for
    // each division after it.
    if (!DivisionKept(line) && DivisionKept(line - 1)) {
      diag_.Error(where, "too-many-divisions",
                  "more than " + std::to_string(kMaxDivisionLines) +
                      " divisions: the reader's menu holds " + std::to_string(kMaxDivisionLines) +
                      " and the quit item");
    }
    std::optional<Text> t = Convert(m.divisions[i]->value, where, true, ValueColumn("division"));
    // A title that fails to convert is left out of both source.divisions and origins.divisions,
    // which keeps those two aligned.
    if (!t) continue;
    if (DivisionTooLong(*t)) {
      diag_.Error(where, "division-too-long",
                  "the division title has " + std::to_string(t->size()) +
                      " characters; the menu holds at most " + std::to_string(kDivisionNameMax));
    }
    Warn(where, MenuItemFindings(*t), ValueColumn("division"));
    source.divisions.push_back(*t);
    origins.divisions.push_back(where);
    // The comparison form used for articles' divisions: DivisionTitle's part of the line, in
    // capitals.
    upper_titles.push_back(UpperText(DivisionTitle(*t)));
  }

  for (const Entry* e : m.language) {
    const Location where = At(kManifestName, e->line);
    source.language.push_back(
        Convert(e->value, where, true, ValueColumn(kLanguageKey)).value_or(Text()));
    origins.language.push_back(where);
    // Menu-item checks run only on the quit label's line, at the moment it is added.
    if (source.language.size() == kQuitLabelLine) {
      Warn(where, MenuItemFindings(source.language.back()), ValueColumn(kLanguageKey));
    }
  }
  if (m.language.empty()) {
    diag_.Error(origins.manifest, "missing-key",
                "no \"language: \" line: the first is the quit label, without which the reader "
                "stops with error 100 at start-up");
  } else {
    const Text& quit = source.language[kQuitLabelLine - 1];
    // Bounded by both lists, because source.divisions lacks the titles that failed to convert.
    for (size_t i = 0; i < m.divisions.size() && i < source.divisions.size(); ++i) {
      if (DivisionTitle(source.divisions[i]) == quit) {
        diag_.Warning(At(kManifestName, m.divisions[i]->line), "division-is-quit",
                      "the division carries the quit label's text: picking it ends the program");
      }
    }
  }
  return upper_titles;
}

Location Builder::HeadOrigins::Of(const RecordRole& r) const {
  // Chooses the list of source locations that belongs to the record's section.
  const std::vector<Location>& lines = r.section == Section::kScreens     ? screens
                                       : r.section == Section::kDivisions ? divisions
                                                                          : language;
  switch (r.kind) {
    case RecordRole::kLabel:
      return label;
    case RecordRole::kSectionLine:
      // r.index counts lines within the section, in the order in which they were added to
      // `source`.
      return lines[static_cast<size_t>(r.index)];
    case RecordRole::kSectionMarker:
      // A section's marker is told at its first line.
      return r.section != Section::kScreens && !lines.empty() ? lines[0] : manifest;
    default:
      return manifest;
  }
}

void Builder::BuildPlainArticle(const Entry& entry, int32_t n, const std::vector<Text>& titles) {
  const Location from = At(kManifestName, entry.line);
  // Reported only at the first article past the limit; that article is still read and checked.
  if (n == kMaxArticles + 1) {
    diag_.Error(from, "too-many-articles",
                "more than " + std::to_string(kMaxArticles) + " articles: the reader counts " +
                    std::to_string(kMaxArticles));
  }
  const std::string& rel = entry.value;
  std::optional<ArticleFile> a = ReadArticle(rel, from, true);
  if (!a) return;
  const ArticleSource& art = a->article;
  Warn(At(rel, a->author_line), AuthorFindings(art.author), ValueColumn("author"));
  Warn(At(rel, a->subject_line), SubjectFindings(art.subject), ValueColumn("subject"));
  Warn(At(rel, a->date_line), DateFindings(art.date), ValueColumn("date"));
  for (size_t j = 0; j < art.body.size(); ++j) {
    Warn(At(rel, a->body_first_line + static_cast<int>(j)), BodyLineFindings(art.body[j]));
  }
  const Text upper = UpperText(art.division);
  // `titles` also holds the misspelt divisions, so an article under one of those is not warned of
  // twice.
  if (std::find(titles.begin(), titles.end(), upper) == titles.end()) {
    diag_.Warning(At(rel, a->division_line), "division-unlisted",
                  "no division is titled " + Quoted(art.division) +
                      " (letters a-z compared as capitals): the article is never listed");
  }
  // An error here or in any earlier file stops the writing, but the checks above have already run,
  // so each article's problems are still reported.
  if (diag_.HasErrors()) return;
  MagazineWriter block;
  // Roles are kept only when origins were asked for; otherwise Roles() gives nothing to map.
  if (options_.origins) block.KeepRoles();
  sink_.Write(block.Article(n, art).Bytes());
  ++counts_.articles;
  // For head lines, r.index selects from this array, in the order division, author, subject, date.
  const int head[] = {a->division_line, a->author_line, a->subject_line, a->date_line};
  std::vector<Location> o;
  for (const RecordRole& r : block.Roles()) {
    o.push_back(r.kind == RecordRole::kArticleMarker ? from
                : r.kind == RecordRole::kHeadLine    ? At(rel, head[r.index])
                : r.kind == RecordRole::kBodyLine    ? At(rel, a->body_first_line + r.index)
                                                     : At(rel, 0));
  }
  Came(o);
}

void Builder::BuildPlain(const std::vector<Entry>& entries) {
  const PlainManifest m = SortManifest(entries);
  MagazineSource source;
  HeadOrigins origins;
  origins.label = origins.manifest = At(kManifestName, 0);
  ReadLabel(m, source, origins);
  ReadScreens(m, source, origins);
  std::vector<Text> titles = ReadMenu(m, source, origins);
  // An article filed under a misspelt "division" key is not warned of a
  // second time.
  titles.insert(titles.end(), m.misspelt_divisions.begin(), m.misspelt_divisions.end());

  // From here on the records go out as they are made; once there is an
  // error nothing more is written, for the build's output is not kept.
  if (!diag_.HasErrors()) {
    // The second argument asks the layout to keep each record's role, which origins.Of then maps.
    const MagazineWriter head = LayOutHead(source, options_.origins != nullptr);
    // Divisions are counted only when the head is actually written.
    counts_.divisions = static_cast<int32_t>(source.divisions.size());
    sink_.Write(head.Bytes());
    std::vector<Location> o;
    for (const RecordRole& r : head.Roles()) o.push_back(origins.Of(r));
    Came(o);
  }
  for (size_t i = 0; i < m.articles.size(); ++i) {
    // Articles are numbered from 1 in manifest order, and every one is read, so all are checked
    // even after an error.
    BuildPlainArticle(*m.articles[i], static_cast<int32_t>(i + 1), titles);
  }
}

void Builder::BuildRecords(const std::vector<Entry>& entries) {
  // Without a "records" key the default file is used; when there are several, the last one wins.
  std::string records_rel = kDefaultRecordsName;
  Location from = At(kManifestName, 0);
  for (const Entry& e : entries) {
    if (e.key == "layout") continue;
    if (e.key == "records") {
      records_rel = e.value;
      from = At(kManifestName, e.line);
      continue;
    }
    // Any other key is reported, but the records are still built.
    diag_.Error(At(kManifestName, e.line), "unknown-key",
                "\"" + e.key + "\" is not used with \"layout: records\": " + records_rel +
                    " gives every record");
  }
  auto lines = ReadLines(records_rel, from);
  if (!lines) return;
  bool tail_done = false;
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    if (line.empty() || line[0] == '#') continue;
    const Location where = At(records_rel, static_cast<int>(i + 1));
    std::string kind, value;
    if (!SplitKeyValue(line, kind, value)) {
      diag_.Error(where, "records-syntax", "expected \"kind: value\"");
      continue;
    }
    // Only the first line after a tail is reported, because the flag is reset; that line is still
    // processed.
    if (tail_done) {
      diag_.Error(where, "records-syntax", "records after the \"tail\"");
      tail_done = false;
    }
    // Each line's records go out once the line is done.
    MagazineWriter w;
    tail_done = RecordsLine(kind, value, where, w);
    // A line that yields no bytes, for instance after an error, writes nothing and adds no origin.
    if (w.Bytes().empty()) continue;
    sink_.Write(w.Bytes());
    // When RecordCount is 0, as it may be for bytes short of a record, one origin is still added
    // for the line.
    Came(std::vector<Location>(static_cast<size_t>(std::max(w.RecordCount(), 1)), where));
  }
}

bool Builder::RecordsLine(const std::string& kind, const std::string& value, const Location& where,
                          MagazineWriter& w) {
  if (kind == "text") {
    if (auto t = Convert(value, where, false, ValueColumn(kind))) w.Record(*t);
  } else if (kind == "marker") {
    std::string name;
    std::vector<SourceError> errors;
    if (!SourceToCp437(value, name, errors)) {
      ReportSourceErrors(where, errors, ValueColumn(kind));
    } else if (name.size() > static_cast<size_t>(kMarkerNameMax)) {
      diag_.Error(where, "records-syntax", "the marker's name is too long for a record");
    } else {
      w.Marker(name);
    }
  } else if (kind == "empty") {
    // The count must be digits only and at least 1; "3" pads three empty records after those
    // already in the writer.
    const int32_t n = TextToNum(Text(value));
    if (n < 1 || value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
      diag_.Error(where, "records-syntax", "expected a count of empty records");
    } else {
      w.PadTo(w.RecordCount() + n);
    }
  } else if (kind == "lines") {
    // Each line of the named file becomes one text record; an unreadable file is reported and adds
    // none.
    auto file = ReadLines(value, where);
    for (size_t j = 0; file && j < file->size(); ++j) {
      if (auto t = Convert((*file)[j], At(value, static_cast<int>(j + 1)), false)) w.Record(*t);
    }
  } else if (kind == "article") {
    // Articles in the records layout convert with plain false, and the writer lays out only their
    // lines.
    if (std::optional<ArticleFile> a = ReadArticle(value, where, false)) w.ArticleLines(a->article);
  } else if (kind == "tail") {
    // Less than a record, two hexadecimal digits a byte.
    std::string bytes;
    // The value must be non-empty, of even length, and shorter than Text::kRecordSize bytes; for
    // example "41ff" gives the two bytes 0x41 and 0xFF.
    bool ok = value.size() % 2 == 0 && !value.empty() && value.size() / 2 < Text::kRecordSize;
    for (size_t j = 0; ok && j < value.size(); j += 2) {
      const std::string pair = value.substr(j, 2);
      // Each pair is checked for hex digits before stoi sees it, so stoi is never given a bad
      // pair.
      ok = pair.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
      if (ok) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    }
    if (!ok) {
      diag_.Error(where, "records-syntax",
                  "expected 1 to 255 bytes in hexadecimal, two digits a byte");
      // A bad tail returns false, so the lines after it are not reported as coming after a tail.
      return false;
    }
    w.RawBytes(bytes);
    // True marks the tail done, which makes any later record line an error.
    return true;
  } else {
    diag_.Error(where, "records-syntax",
                "unknown kind \"" + kind + "\" (text, marker, empty, lines, article or tail)");
  }
  return false;
}

}  // namespace

// The key must be one or more letters a-z before the first colon, followed by either the end of
// the line (an empty value) or exactly one space: "label: x" gives key "label" and value "x",
// while "label:x" is rejected.
bool SplitKeyValue(std::string_view line, std::string& key, std::string& value) {
  size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (size_t i = 0; i < colon; ++i) {
    if (line[i] < 'a' || line[i] > 'z') return false;
  }
  // key and value are assigned only on success, so a false return leaves both as the caller had
  // them.
  if (colon + 1 == line.size()) {
    value.clear();
  } else if (line[colon + 1] == ' ') {
    value = std::string(line.substr(colon + 2));
  } else {
    return false;
  }
  key = std::string(line.substr(0, colon));
  return true;
}

BuildCounts BuildMagazine(const SourceFiles& files, RecordSink& sink, Diagnostics& diagnostics,
                          const BuildOptions& options) {
  Builder b(files, sink, diagnostics, options);
  b.Run();
  return b.counts();
}

// The full set of manifest keys, used by NearestWord to suggest a key for a misspelt one.
const std::vector<std::string>& ManifestKeys() {
  static const std::vector<std::string> keys = {"label",   "name",     "lang",
                                                "title",   "header",   "menu",
                                                "help",    "division", std::string(kLanguageKey),
                                                "article", "layout",   "records"};
  return keys;
}

// Returns the value of the first line with `key`, or an empty string; an unreadable manifest, a
// missing key and an empty value all look the same, and none is reported.
std::string ManifestValue(const SourceFiles& files, const std::string& key) {
  const std::optional<std::string> content = files.Read(kManifestName);
  if (!content) return {};
  for (const std::string& line : SplitLines(*content)) {
    std::string k, v;
    if (!line.empty() && line[0] != '#' && SplitKeyValue(line, k, v) && k == key) return v;
  }
  return {};
}

BuildResult BuildMagazine(const SourceFiles& files, std::vector<Location>* origins) {
  struct MemorySink : RecordSink {
    MagazineWriter& data;
    explicit MemorySink(MagazineWriter& d) : data(d) {}
    // Each batch of records is appended to result.data, so the data ends up in the order written.
    void Write(const std::string& bytes) override { data.RawBytes(bytes); }
  };
  BuildResult result;
  MemorySink sink(result.data);
  BuildOptions options;
  options.origins = origins;
  result.counts = BuildMagazine(files, sink, result.diagnostics, options);
  return result;
}

// Walks up from the target's parent to the first directory that exists, or to the root, and then
// makes the missing directories outermost first, recording only those it actually created.
void FileRecordSink::Open() {
  open_ = true;
  // The directories the target needs, made here and removed again when
  // the file is not kept.
  std::error_code ec;
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = target_.parent_path();
       !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    // A path that is its own parent is a root, and the walk stops there.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (std::filesystem::create_directory(*it, ec)) made_dirs_.push_back(*it);
  }
  // Directory errors are ignored; only the file's own Begin error is kept.
  error_ = file_.Begin(target_);
}

void FileRecordSink::Write(const std::string& bytes) {
  // The file and its directories are made only on the first write, so a build that never writes
  // leaves nothing behind.
  if (!open_) Open();
  // After the first error no further writes are tried, but bytes_ still counts each batch.
  if (error_ == 0) error_ = file_.Write(bytes);
  bytes_ += static_cast<int64_t>(bytes.size());
}

int FileRecordSink::Finish(bool keep) {
  // Not keeping removes the file and any directories made for it, and counts as success.
  if (!keep) {
    Abandon();
    return 0;
  }
  // Keeping a sink that was never written to still opens it, so an empty file is committed.
  if (!open_) Open();
  if (error_ == 0) error_ = file_.Commit();
  if (error_ != 0) {
    Abandon();
    return error_;
  }
  // After a commit the directories belong to the kept file and are no longer removed.
  made_dirs_.clear();
  return 0;
}

void FileRecordSink::Abandon() noexcept {
  file_.Abandon();
  std::error_code ec;
  // Removed innermost first; remove fails on a directory that is not empty, and that error is
  // ignored.
  for (auto it = made_dirs_.rbegin(); it != made_dirs_.rend(); ++it) {
    std::filesystem::remove(*it, ec);  // only while empty
  }
  made_dirs_.clear();
}

}  // namespace velmora::tool
