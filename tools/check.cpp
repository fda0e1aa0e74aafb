/*
 * Checks a magazine data file the way the reader program would see it. Records go in one at a time
 * through Checker::Feed, where State runs an IssueScan and notes problems. Problems found while
 * feeding are spilled, in record order, to a temporary file; problems found by Finish's
 * end-of-file checks go to a vector. Finish must come after the last Feed and before Replay: it
 * sorts the late problems and completes the counts by severity. An article's problems count only
 * when the article is within the reader's final count. Replay merges both streams by record and
 * stage, and the text and JSON writers print them.
 */
#include "check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>

#include "base/printable.h"
#include "base/text_tools.h"
#include "magazine/issue_scan.h"
#include "magazine/markers.h"
#include "rules.h"
#include "source_text.h"

namespace velmora::tool {
namespace {

// Where screen line j (1-81) is drawn.
struct ScreenRow {
  const char* screen;
  const char* when;
  int row;
};
// The tests run in screen order, so the screens' skips must ascend. For example, j =
// kHeaderScreen.skip + 1 falls past the first test and lands on row 1 of the article header.
ScreenRow ScreenOf(int j) {
  if (j <= kHeaderScreen.skip) return {"title screen", "at start-up", j - kTitleScreen.skip};
  if (j <= kMainMenuScreen.skip) {
    return {"article header", "when an article is opened", j - kHeaderScreen.skip};
  }
  if (j <= kHelpScreen.skip) return {"main menu screen", "at start-up", j - kMainMenuScreen.skip};
  return {"help screen", "when the help key is pressed", j - kHelpScreen.skip};
}

// Range(3, 3) gives "article 3"; Range(3, 5) gives "articles 3 to 5".
std::string Range(int32_t a, int32_t b) {
  return a == b ? "article " + std::to_string(a)
                : "articles " + std::to_string(a) + " to " + std::to_string(b);
}

// Indexed by the header field number that IssueScan reports for a block, 0 to 3.
constexpr std::array<const char*, 4> kFields = {"division", "author", "subject", "date"};

// The order of the problems of one record, as the check has always printed
// them: those of the records as they are fed, those of the sections found
// at the end, those of the articles (as fed, then at the end), the rest.
enum Stage : uint8_t { kFed, kLateSections, kFedArticle, kLateArticle, kLateRest };

// Problems of these two stages belong to one article and are given back only when that article's
// number is within the reader's count.
bool OfArticle(Stage s) {
  return s == kFedArticle || s == kLateArticle;
}

// Problems in record order, kept in an unnamed temporary file (in memory
// only when none can be made).
class Spill {
 public:
  // std::tmpfile may fail; file_ then stays null and every entry is appended to memory_ instead.
  // The 64 KiB buffer cuts down on small writes.
  Spill() : file_(std::tmpfile()) {
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  }
  ~Spill() {
    if (file_) std::fclose(file_);
  }
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;

  struct Entry {
    Problem p;
    Stage stage;
    int32_t number;  // the article of an article's problem
  };
  // The code and message are stored as one string, and code_size splits them again in Each. A
  // failed write only sets failed_, so later entries are still tried.
  void Put(const Entry& e) {
    // The code and the message, one after the other.
    const std::string text = e.p.code + e.p.message;
    Head h{e.p.record,
           e.number,
           static_cast<uint32_t>(text.size()),
           static_cast<uint8_t>(e.p.code.size()),
           e.stage,
           static_cast<uint8_t>(e.p.severity)};
    if (!file_) {
      memory_.append(reinterpret_cast<const char*>(&h), sizeof h);
      memory_ += text;
    } else if (std::fwrite(&h, sizeof h, 1, file_) != 1 ||
               std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
      failed_ = true;
    }
  }
  bool Failed() const { return failed_; }
  // Calls `put` on each entry in order; false on a failure to read.
  bool Each(const std::function<void(const Entry&)>& put) const {
    // The flush pushes buffered entries to the file before the seek, so reading from the start
    // sees all of them.
    if (file_ && (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)) return false;
    size_t at = 0;
    Entry e;
    for (;;) {
      Head h;
      if (!file_) {
        if (at == memory_.size()) break;
        std::memcpy(&h, memory_.data() + at, sizeof h);
        // In memory, the head and its text sit end to end, so `at` moves to the next head.
        e.p.message = memory_.substr(at + sizeof h, h.size);
        at += sizeof h + h.size;
      } else {
        const size_t got = std::fread(&h, sizeof h, 1, file_);
        // A missing head with no stream error is the end of the entries; a read error, or a text
        // shorter than its head says, makes Each return false.
        if (got != 1) {
          if (std::ferror(file_)) return false;
          break;
        }
        e.p.message.resize(h.size);
        if (std::fread(e.p.message.data(), 1, h.size, file_) != h.size) return false;
      }
      e.p.code = e.p.message.substr(0, h.code_size);
      e.p.message.erase(0, h.code_size);
      e.p.record = h.record;
      e.p.severity = static_cast<Severity>(h.severity);
      e.stage = static_cast<Stage>(h.stage);
      e.number = h.number;
      put(e);
    }
    // Later writes go to the end again.
    return !file_ || std::fseek(file_, 0, SEEK_END) == 0;
  }

 private:
  // Written and read raw, padding included, only by this process within one Spill, so the layout
  // needs to agree only with itself.
  struct Head {
    int32_t record;
    int32_t number;
    uint32_t size;
    uint8_t code_size;
    uint8_t stage;
    uint8_t severity;
  };
  std::FILE* file_;
  std::string memory_;
  bool failed_ = false;
};

}  // namespace

// Holds everything Feed gathers across records, for Finish and Replay to use later.
struct Checker::State {
  // The problems found while the records are fed, and those found at the
  // end.  Problems of article blocks are given back only for the articles
  // that the reader counts, which is known at the end.
  Spill fed;
  // Set by Finish before its checks: from then on, Put stores entries in `late` with the late
  // stages instead of spilling them.
  bool finishing = false;
  // Finish-time problems that are not tied to an article carry this stage; FinishArticles raises
  // it to kLateRest partway, so its later problems sort after the article problems of the same
  // record.
  Stage late_stage = kLateSections;
  std::vector<Spill::Entry> late;

  IssueScan scan;                 // the reader's own view of the issue
  std::vector<Text> screen_text;  // the screen lines, for what the reader draws over
  bool screens_cut = false;
  std::vector<Text> titles;            // upper-cased, cut to the menu's 60
  std::vector<int32_t> title_records;  // the record of each
  std::vector<int32_t> counted_at;     // [k-1]: record of article k's counted marker
  std::vector<Text> indexed_division;  // [k-1]: the division line the list compares
  // Set when an indexed article marker is fed, so the next record is stored as that article's
  // division line.
  bool capture_division = false;
  // count_then is the article count at the moment this uncounted marker was fed; FinishArticles
  // uses it to group runs and to tell a repeat from a jump.
  struct Uncounted {
    int32_t record, number, count_then;
  };
  std::vector<Uncounted> uncounted;
  // [n]: article n's block has had its problem of a marker where it goes on
  // (only its first is told).
  std::vector<bool> broken = std::vector<bool>(kMaxArticles + 1);

  // Non-article problems carry number 0, and OfArticle is false for their stages, so they are
  // always counted and given back.
  void Add(int32_t record, Severity severity, std::string code, std::string message) {
    Put({{record, severity, std::move(code), std::move(message)},
         finishing ? late_stage : kFed,
         0});
  }
  // Problems given back, counted by severity as they are found; those of
  // articles not counted yet wait, by article, for the count at the end.
  std::array<int32_t, 3> counts = {};
  std::map<int32_t, std::array<int32_t, 3>> waiting;
  // A problem is counted at once when it is not an article's, or its article is within the count
  // so far. Otherwise it waits under its article number. For example, article 6's problem found
  // while the count is 4 waits in waiting[6]; if the count reaches 7 by the end, Finish adds it.
  void Put(Spill::Entry e) {
    const auto k = static_cast<size_t>(e.p.severity);
    if (!OfArticle(e.stage) || e.number <= scan.Count()) {
      ++counts[k];
    } else {
      ++waiting[e.number][k];
    }
    if (finishing) {
      late.push_back(std::move(e));
    } else {
      fed.Put(e);
    }
  }
  // Every finding gets the same prefix `what`, which tells where in the file it is.
  void AddFindings(int32_t record, const std::string& what, const std::vector<Finding>& fs) {
    for (const Finding& f : fs) Add(record, f.severity, f.code, what + f.message);
  }
  void AddArticle(int32_t number, int32_t record, Severity severity, std::string code,
                  std::string message) {
    Put({{record, severity, std::move(code), std::move(message)},
         finishing ? kLateArticle : kFedArticle,
         number});
  }

  void Feed(const Text& t);
  void MarkerLine(const IssueScan::Step& step, const Text& t, int32_t line, const char* name);
  void BlockRecord(const IssueScan::Step& step, const Text& t);
  void FinishSections();
  void FinishArticles();
};

// Reports only lines whose text reads as a marker. The message explains what the reader does with
// such a line: it may be taken for an article's marker, or it may start a section if it is the
// first of its kind.
void Checker::State::MarkerLine(const IssueScan::Step& step, const Text& t, int32_t line,
                                const char* name) {
  const Marker& m = step.marker;
  if (m.kind == Marker::kNone) return;
  std::string effect;
  if (m.kind == Marker::kArticle) {
    effect = "the article count takes it for the marker of article " + std::to_string(m.number) +
             " if that number comes next";
  } else {
    effect = step.starts ? "being the first of its kind, it is where the reader starts that section"
                         : "the section it names starts earlier, so here it only shows as a line";
  }
  Add(step.at, Severity::kError, "marker-text",
      std::string("line ") + std::to_string(line) + " of " + name + " is the marker text " +
          Quoted(t) + ", which is reserved: " + effect);
}

// scan.Feed runs first, so `step` describes this record. The captured division is stored before
// this record's own marker can set capture_division again, so it is always the record after the
// indexed marker.
void Checker::State::Feed(const Text& t) {
  const IssueScan::Step& step = scan.Feed(t);
  const Marker& m = step.marker;
  const int32_t i = step.at;

  // Record 0 is the issue label, checked on its own.
  if (i == 0) AddFindings(0, "", LabelFindings(t));

  if (const int line = step.screen_line; line > 0) {
    screen_text.push_back(t);
    const ScreenRow where = ScreenOf(line);
    if (m.kind != Marker::kNone && !screens_cut) {
      screens_cut = true;
      Add(i, Severity::kError, "screens-cut",
          "the screens section has only " + std::to_string(line - 1) + " of its " +
              std::to_string(kScreenLines) + " lines before the marker text " + Quoted(t) +
              ": the reader draws this record and the " + std::to_string(kScreenLines - line) +
              " after it as screen lines, from row " + std::to_string(where.row) + " of the " +
              where.screen);
    }
    AddFindings(i,
                std::string("screen line ") + std::to_string(line) + " (" + where.screen +
                    ", row " + std::to_string(where.row) + "): ",
                ScreenLineFindings(t, where.row));
  }

  if (const int32_t line = step.division_line; line > 0) {
    MarkerLine(step, t, line, "the divisions");
    // True only for the first division line past the limit, so the message comes once; later lines
    // also fail DivisionKept(line - 1).
    if (!DivisionKept(line) && DivisionKept(line - 1)) {
      Add(i, Severity::kError, "too-many-divisions",
          "more than " + std::to_string(kMaxDivisionLines) +
              " division lines: the reader's menu holds " + std::to_string(kMaxDivisionLines) +
              " and leaves out this one and those after it");
    }
    // Titles and their records are kept only for divisions within the limit, the ones the menu
    // shows.
    if (DivisionKept(line)) {
      titles.push_back(UpperText(scan.Divisions().back()));
      title_records.push_back(i);
      const std::string what = "division " + std::to_string(line) + ": ";
      if (std::optional<Finding> f = DivisionTooLong(t)) {
        Add(i, f->severity, f->code, what + f->message);
      }
      AddFindings(i, what, MenuItemFindings(t));
    }
  }
  if (step.language_line > 0) {
    MarkerLine(step, t, step.language_line, "the language section");
    // The quit label is checked with the same rules as a menu item.
    if (step.language_line == kQuitLabelLine)
      AddFindings(i, "the quit label: ", MenuItemFindings(t));
  }

  // Only the first marker of a section counts.
  if (m.kind == Marker::kSection && !step.starts) {
    Add(i, Severity::kWarning, "second-section",
        "a second \"-[ " + std::string(SectionName(m.section)) +
            " ]-\": the reader uses only the first, at record " +
            std::to_string(scan.Of(m.section).start) + ", and ignores this one");
  }

  // The article list compares the division line after the indexed marker.
  if (capture_division) {
    indexed_division.back() = t;
    capture_division = false;
  }

  BlockRecord(step, t);

  // Article markers at record 0 are left out of `uncounted`, since that record is the issue label.
  if (step.article.counted) {
    counted_at.push_back(i);
  } else if (m.kind == Marker::kArticle && i >= 1) {
    uncounted.push_back({i, m.number, scan.Count()});
  }
  if (step.article.indexed) {
    indexed_division.emplace_back();
    capture_division = true;
  }
}

// A record can lie in several open blocks at once: in the body of earlier ones or among the header
// lines of later ones. Each article's broken flag makes sure only the first marker problem of its
// block is told.
void Checker::State::BlockRecord(const IssueScan::Step& step, const Text& t) {
  const Marker& m = step.marker;
  // A marker of an article in the body of a block: the viewer runs on past it.
  for (int32_t b = 0; m.kind == Marker::kArticle && b < step.body_blocks; ++b) {
    const int32_t number = scan.Open()[static_cast<size_t>(b)].number;
    if (broken[static_cast<size_t>(number)]) continue;
    broken[static_cast<size_t>(number)] = true;
    AddArticle(number, step.at, Severity::kError, "article-end",
               "article " + std::to_string(number) +
                   " has no \"-[ end ]-\" before the marker "
                   "of article " +
                   std::to_string(m.number) +
                   ": the viewer shows that marker and the lines after it, up to the next "
                   "\"-[ end ]-\", as part of article " +
                   std::to_string(number));
  }
  // Lines are reported once, for the block that began last.
  if (step.body_of > 0 && m.kind == Marker::kNone) {
    for (const Finding& f : BodyLineFindings(t)) {
      AddArticle(step.body_of, step.at, f.severity, f.code,
                 "article " + std::to_string(step.body_of) + ": " + f.message);
    }
  }
  for (int h = 0; h < step.head_count; ++h) {
    const auto [number, field] = step.heads[static_cast<size_t>(h)];
    // A marker where header line `field` was due. For example, field 2 gives "has 2 of its four
    // header lines" and "...for its subject and the next ones".
    if (m.kind != Marker::kNone && !broken[static_cast<size_t>(number)]) {
      broken[static_cast<size_t>(number)] = true;
      AddArticle(number, step.at, Severity::kError, "article-header",
                 "article " + std::to_string(number) + " has " + std::to_string(field) +
                     " of its four header lines before the marker text " + Quoted(t) +
                     ": the reader takes that record and those after it for its " +
                     kFields[static_cast<size_t>(field)] + (field < 3 ? " and the next ones" : "") +
                     ", and the viewer's page goes wrong");
    }
    // Content rules are applied only for the last entry in step.heads, and only to authors,
    // subjects and dates; field 0, the division, is compared against the titles in FinishArticles.
    if (h + 1 == step.head_count && m.kind == Marker::kNone) {
      const std::string what =
          "article " + std::to_string(number) + ", " + kFields[static_cast<size_t>(field)] + ": ";
      std::vector<Finding> fs;
      if (field == 1) fs = AuthorFindings(t);
      if (field == 2) fs = SubjectFindings(t);
      if (field == 3) fs = DateFindings(t);
      for (const Finding& f : fs) AddArticle(number, step.at, f.severity, f.code, what + f.message);
    }
  }
}

// Runs at kLateSections. Whole-file problems carry record -1, so the sort puts them before every
// record's problems.
void Checker::State::FinishSections() {
  const int32_t screens = scan.Of(Section::kScreens).start;
  const int32_t screen_lines = scan.Of(Section::kScreens).lines;
  if (screens < 0) {
    Add(-1, Severity::kError, "no-screens",
        "no screens section (\"-[ ansis ]-\"): the reader stops with error 100 when it draws "
        "the title screen at start-up");
  } else if (screen_lines < kScreenLines) {
    // screen_lines + 1 is the first missing line, so `where` names the screen the reader fails on.
    const ScreenRow where = ScreenOf(screen_lines + 1);
    Add(screens, Severity::kError, "screens-cut",
        "the file ends after " + std::to_string(screen_lines) + " of the " +
            std::to_string(kScreenLines) +
            " screen lines: the reader stops with error 100 when it draws the " + where.screen +
            " (" + where.when + ")");
  }
  if (screen_lines == kScreenLines) {
    for (const ScreenSpan span : kScreens) {
      const std::vector<Text> lines(screen_text.begin() + span.skip,
                                    screen_text.begin() + span.skip + span.lines);
      for (const RowFinding& f : DrawnOverFindings(lines, span)) {
        const ScreenRow where = ScreenOf(span.skip + f.row);
        Add(screens + span.skip + f.row, f.finding.severity, f.finding.code,
            std::string("screen line ") + std::to_string(span.skip + f.row) + " (" + where.screen +
                ", row " + std::to_string(f.row) + "): " + f.finding.message);
      }
    }
  }
  // A section that is missing, or open to the end of the file, is reported with the marker text it
  // lacks.
  auto closing = [&](const IssueScan::Span& sec, const char* marker, const char* what) {
    if (sec.start < 0) {
      Add(-1, Severity::kError, "no-section",
          std::string("no ") + what + " (\"" + marker +
              "\"): the reader stops with error 100 at start-up");
    } else if (!sec.closed) {
      Add(sec.start, Severity::kError, "section-end",
          std::string("the ") + what +
              " has no \"-[ end ]-\": the reader stops with error 100 at start-up");
    }
  };
  const IssueScan::Span& language = scan.Of(Section::kLanguage);
  closing(scan.Of(Section::kDivisions), "-[ divisions ]-", "divisions section");
  closing(language, "-[ language ]-", "language section");
  // A language section that is present and closed but has no lines still lacks the quit label.
  if (language.start >= 0 && language.closed && language.lines == 0) {
    Add(language.start, Severity::kError, "no-quit-label",
        "the language section has no line: the reader needs its first, the quit label, and "
        "stops with error 100 at start-up");
  }
  // A division item equal to the whole quit label ends the program.
  const std::vector<Text>& items = scan.Divisions();
  // Compared only when a quit label exists; title_records[k] gives the division's record.
  for (size_t k = 0; language.lines > 0 && k < items.size(); ++k) {
    if (items[k] == scan.QuitLabel()) {
      Add(title_records[k], Severity::kWarning, "division-is-quit",
          "division " + std::to_string(k + 1) +
              " carries the quit label's text: picking it ends the program");
    }
  }
}

void Checker::State::FinishArticles() {
  const int32_t count = scan.Count();
  const std::vector<int32_t>& indexed_at = scan.articles().Index();
  // Blocks still open at the end of the file.
  for (const IssueScan::Block& b : scan.Open()) {
    // BlockSlot of the records from the block's start to the end of the file tells how far the
    // block got. Below kBodySlot the file ended inside its header lines; otherwise the block only
    // lacks its end marker, unless a broken flag already told of it.
    if (BlockSlot(scan.Records() - b.start) < kBodySlot) {
      AddArticle(b.number, b.start, Severity::kError, "article-header",
                 "the file ends before article " + std::to_string(b.number) +
                     "'s date line: the reader stops with error 100 when the article list or the "
                     "viewer reads it");
    } else if (!broken[static_cast<size_t>(b.number)]) {
      AddArticle(b.number, b.start, Severity::kError, "article-end",
                 "article " + std::to_string(b.number) +
                     " has no \"-[ end ]-\": the viewer stops with error 100 when it opens the "
                     "article");
    }
  }
  // The block problems above are all tied to articles; from here on, the problems concern the file
  // as a whole.
  late_stage = kLateRest;

  // Articles before record 132 and articles that the index does not find.
  if (count > 0 && counted_at[0] < kFirstArticleRecord) {
    Add(counted_at[0], Severity::kError, "article-early",
        "article 1's marker stands at record " + std::to_string(counted_at[0]) +
            ", before record 132: the count includes it, but the article index starts its "
            "search at record 132");
  }
  // Only articles that the index found and the count includes can be compared. For example, count
  // 5 with 3 found gives "articles 4 to 5", reported at counted_at[3], the marker of article 4.
  const int32_t indexed = std::min<int32_t>(count, static_cast<int32_t>(indexed_at.size()));
  if (indexed < count) {
    Add(indexed < 1 ? counted_at[0] : counted_at[indexed], Severity::kError, "article-unindexed",
        Range(indexed + 1, count) +
            " cannot be found by the article index (it looks for them in order from record "
            "132): the article lists never show them");
  }
  for (int32_t k = 1; k <= indexed; ++k) {
    // `listed` is where the index found article k, `viewed` where the viewer opens it; a mismatch
    // means the two reach different blocks.
    const int32_t listed = indexed_at[k - 1], viewed = scan.articles().FirstOf(k);
    if (listed != viewed) {
      Add(listed, Severity::kWarning, "article-mismatch",
          "the article list shows the block at record " + std::to_string(listed) + " as article " +
              std::to_string(k) + ", but the viewer opens the one at record " +
              std::to_string(viewed));
    }
    const Text upper = UpperText(indexed_division[k - 1]);
    if (std::find(titles.begin(), titles.end(), upper) == titles.end()) {
      // listed + 1 is the record of the division line, which follows the marker.
      Add(listed + 1, Severity::kWarning, "division-unlisted",
          "article " + std::to_string(k) + "'s division " + Quoted(indexed_division[k - 1]) +
              " matches no division title (letters a-z compared as capitals): the article is "
              "never listed");
    }
  }

  // Markers that the count passes over, in runs of following numbers.
  for (size_t u = 0; u < uncounted.size();) {
    const Uncounted& first = uncounted[u];
    size_t v = u + 1;
    while (v < uncounted.size() && uncounted[v].number == uncounted[v - 1].number + 1 &&
           uncounted[v].count_then == first.count_then) {
      ++v;
    }
    const int32_t last = uncounted[v - 1].number;
    // The count was already full, so nothing that follows can be counted.
    if (first.count_then >= kMaxArticles) {
      Add(first.record, Severity::kError, "too-many-articles",
          "more than " + std::to_string(kMaxArticles) + " articles: the reader counts " +
              std::to_string(kMaxArticles) + "; " + Range(first.number, last) +
              " from here on are never listed nor reached");
    } else if (first.number <= first.count_then) {
      Add(first.record, Severity::kWarning, "article-repeated",
          "a second marker of " + Range(first.number, last) +
              " (the count took the earlier ones): the reader counts these blocks no more");
    } else {
      const std::string from =
          first.count_then == 0
              ? "the numbering starts at " + std::to_string(first.number) + " here, not at 1: "
              : "the numbering jumps from " + std::to_string(first.count_then) + " to " +
                    std::to_string(first.number) + " here: ";
      Add(first.record, Severity::kError, "article-numbering",
          from + Range(first.number, last) +
              (v - u > 1 ? " (" + std::to_string(v - u) + " blocks from this record on) are"
                         : " is") +
              " never counted, listed or reached (the reader counts " + std::to_string(count) +
              ")");
    }
    u = v;
  }
}

// Checker holds its State behind a pointer; the heavy members live only in this file.
Checker::Checker() : s_(std::make_unique<State>()) {}
Checker::~Checker() = default;

void Checker::Feed(const Text& record) {
  s_->Feed(record);
}

// `finishing` is set before any Add, so every problem from here on goes to `late`. The size is
// rebuilt from whole records plus the leftover bytes.
CheckReport Checker::Finish(int64_t tail_bytes) {
  State& s = *s_;
  s.finishing = true;
  CheckReport r;
  r.records = s.scan.Records();
  r.bytes = static_cast<int64_t>(r.records) * Text::kRecordSize + tail_bytes;
  r.articles = s.scan.Count();
  r.divisions = s.scan.Of(Section::kDivisions).lines;
  // With no records, the section and article checks are skipped and only the short-file problem is
  // given.
  if (r.records == 0) {
    s.Add(-1, Severity::kError, "file-short",
          "the file is shorter than one record: the reader stops with error 100 at start-up, "
          "reading the issue label");
  } else {
    if (tail_bytes > 0) {
      s.Add(-1, Severity::kError, "file-size",
            "the size, " + std::to_string(r.bytes) +
                " bytes, is not a multiple of 256: the reader stops with error 100 at start-up, "
                "when the article count reads the last, partial record");
    }
    s.FinishSections();
    s.FinishArticles();
  }
  // The stable sort keeps the order in which problems of the same record and stage were found;
  // record -1 sorts first.
  std::stable_sort(s.late.begin(), s.late.end(), [](const Spill::Entry& a, const Spill::Entry& b) {
    return a.p.record != b.p.record ? a.p.record < b.p.record : a.stage < b.stage;
  });
  // `waiting` is ordered by article number, so the first number past the final count ends the
  // loop.
  for (const auto& [number, n] : s.waiting) {
    if (number > s.scan.Count()) break;
    for (size_t k = 0; k < n.size(); ++k) s.counts[k] += n[k];
  }
  // Severity values 0, 1 and 2 index the counts as errors, warnings and notes.
  r.error_count = s.counts[0];
  r.warning_count = s.counts[1];
  r.note_count = s.counts[2];
  r.lost = s.fed.Failed();
  return r;
}

// Merges the spilled and late problems by record and stage. For a record with problems of every
// stage, the trace is: late_before(r, kFed), then the fed kFed ones. Next, late_before(r,
// kFedArticle) releases the kLateSections ones, then the fed kFedArticle ones. The kLateArticle
// and kLateRest ones come out with the next record's group or at the end. This matches the order
// of Stage.
bool Checker::Replay(const ProblemSink& put) const {
  const State& s = *s_;
  const int32_t count = s.scan.Count();
  auto give = [&](const Spill::Entry& e) {
    if (!OfArticle(e.stage) || e.number <= count) put(e.p);
  };
  // The fed problems are in record order; the late ones go before them, or
  // between those of the same record, by their stage.
  size_t next = 0;
  auto late_before = [&](int32_t record, Stage stage) {
    for (; next < s.late.size(); ++next) {
      const Spill::Entry& e = s.late[next];
      if (e.p.record > record || (e.p.record == record && e.stage > stage)) break;
      give(e);
    }
  };
  std::vector<Spill::Entry> group;  // the fed problems of one record
  auto give_group = [&] {
    if (group.empty()) return;
    for (const Stage stage : {kFed, kFedArticle}) {
      late_before(group[0].p.record, stage);
      for (const Spill::Entry& e : group) {
        if (e.stage == stage) give(e);
      }
    }
    group.clear();
  };
  const bool read = s.fed.Each([&](const Spill::Entry& e) {
    if (!group.empty() && group[0].p.record != e.p.record) give_group();
    group.push_back(e);
  });
  give_group();
  // Gives back the late problems of records after the last fed one.
  late_before(INT32_MAX, kLateRest);
  // False when the spill could not be read back; the problems already given stay given.
  return read;
}

// Errors give 2, warnings alone give 1, and otherwise the status is 0.
int CheckReport::ExitStatus() const {
  return errors() > 0 ? 2 : warnings() > 0 ? 1 : 0;
}

int64_t FeedStream(std::istream& in, Checker& c) {
  // Reads 4096 records at a time. A partial record is moved to the front of the buffer and
  // completed by the next read; after the last read, what remains is the file's tail, shorter than
  // a record.
  constexpr size_t kChunk = 4096 * Text::kRecordSize;
  std::vector<char> buf(kChunk);
  size_t have = 0;
  Text t;
  while (in) {
    in.read(buf.data() + have, static_cast<std::streamsize>(kChunk - have));
    have += static_cast<size_t>(in.gcount());
    size_t used = 0;
    for (; used + Text::kRecordSize <= have; used += Text::kRecordSize) {
      std::memcpy(t.record(), buf.data() + used, Text::kRecordSize);
      c.Feed(t);
    }
    std::memmove(buf.data(), buf.data() + used, have - used);
    have -= used;
  }
  return static_cast<int64_t>(have);
}

namespace {
// Replay's result is not used here; `lost` reports only failed writes to the spill.
CheckReport Collected(Checker& c, int64_t tail_bytes) {
  CheckReport r = c.Finish(tail_bytes);
  c.Replay([&](const Problem& p) { r.problems.push_back(p); });
  return r;
}
// The list refers to `r` and must not be called after `r` is gone.
ProblemList Each(const CheckReport& r) {
  return [&r](const ProblemSink& put) {
    for (const Problem& p : r.problems) put(p);
  };
}
}  // namespace

// Whole records are fed, and the bytes left after the last one become the tail that Finish
// reports.
CheckReport CheckBytes(const std::string& bytes) {
  Checker c;
  Text t;
  size_t i = 0;
  for (; i + Text::kRecordSize <= bytes.size(); i += Text::kRecordSize) {
    std::memcpy(t.record(), bytes.data() + i, Text::kRecordSize);
    c.Feed(t);
  }
  return Collected(c, static_cast<int64_t>(bytes.size() - i));
}

CheckReport CheckStream(std::istream& in) {
  Checker c;
  const int64_t tail = FeedStream(in, c);
  return Collected(c, tail);
}

// Output is gathered into 64 KiB pieces before each write.
constexpr size_t kOutChunk = 1 << 16;

// Each line reads "FILE:record N: SEVERITY: message"; a problem at record -1 leaves out the
// ":record N" part.
void WriteText(std::ostream& out, const std::string& file, const CheckReport& r,
               const ProblemList& each) {
  const std::string shown = Printable(file);  // a name from outside
  std::string buf;                            // the lines go out some at a time
  each([&](const Problem& p) {
    buf += shown;
    if (p.record >= 0) buf += ":record " + std::to_string(p.record);
    buf += std::string(": ") + SeverityName(p.severity) + ": ";
    buf += p.message;
    buf += '\n';
    if (buf.size() >= kOutChunk) {
      out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  });
  out << buf << shown << ": " << r.errors() << " error(s), " << r.warnings() << " warning(s), "
      << r.note_count << " note(s); " << r.records << " records, " << r.articles << " articles, "
      << r.divisions << " divisions\n";
}

std::string FormatText(const std::string& file, const CheckReport& r) {
  std::ostringstream s;
  WriteText(s, file, r, Each(r));
  return s.str();
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void WriteJson(std::ostream& out, const std::string& file, const CheckReport& r,
               const ProblemList& each) {
  out << "{\"file\": " << JsonString(Printable(file)) << ", \"bytes\": " << r.bytes
      << ", \"records\": " << r.records << ", \"articles\": " << r.articles
      << ", \"divisions\": " << r.divisions << ", \"errors\": " << r.errors()
      << ", \"warnings\": " << r.warnings() << ", \"notes\": " << r.note_count
      << ", \"problems\": [";
  bool any = false;
  std::string buf;
  each([&](const Problem& p) {
    // No comma before the first problem; an empty list ends as "[]}".
    buf += any ? ",\n  " : "\n  ";
    any = true;
    // Problems are tied to records, not to source lines, so "line" and "column" are always null
    // here.
    buf += "{\"file\": " + JsonString(file) + ", \"line\": null, \"column\": null, \"record\": " +
           (p.record >= 0 ? std::to_string(p.record) : std::string("null")) + ", \"severity\": \"" +
           SeverityName(p.severity) + "\", \"code\": " + JsonString(p.code) +
           ", \"message\": " + JsonString(p.message) + "}";
    if (buf.size() >= kOutChunk) {
      out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  });
  out << buf << (any ? "\n]}\n" : "]}\n");
}

std::string FormatJson(const std::string& file, const CheckReport& r) {
  std::ostringstream s;
  WriteJson(s, file, r, Each(r));
  return s.str();
}

}  // namespace velmora::tool
