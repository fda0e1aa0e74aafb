// The shelf's index: the hits it gives against those of reading every
// issue, what it keeps from one look to the next, and the reader going on
// without it (a cache it cannot write, a database that is not its own, a
// look stopped half-way).
#include "shelf/shelf_index.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "screen/keys.h"
#include "shelf/shelf_screen.h"
#include "shell/program.h"
#include "support/archives.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::Member;
using testing::ScratchDir;
using testing::Trimmed;

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// An issue whose second article's fifth line says `line`.
std::string IssueSaying(const std::string& label, const std::string& line) {
  MagazineSource s = testing::TestIssue();
  s.issue_label = label;
  s.articles[1].body[4] = Text(line);
  return LayOut(s).Bytes();
}

// Folders and archives mixed, one archive with two issues, one folder
// deeper than the others.
void MakeShelf(const fs::path& shelf) {
  Put(shelf / "a" / "VELMORA.DAT",
      IssueSaying("A1", "the `0Cph\x82nix`07 rises, \"ph\x82nix noir\""));
  Put(shelf / "deep" / "er" / "b" / "velmora.dat", IssueSaying("B2", "PHENIX: noir phenix!"));
  ASSERT_TRUE(testing::WriteArchive(
      shelf / "two.zip", "zip",
      {Member("1/VELMORA.DAT", IssueSaying("C3", "a phenixe is no phenix-noir")),
       Member("2/VELMORA.DAT", IssueSaying("C4", "noir, then phenix"))}));
}

// What a search finds, in order, from start to end.
std::vector<std::string> Hits(ShelfSource& source, const std::vector<ShelfEntry>& entries) {
  ShelfResults results;
  while (source.Step([&results](ShelfHit h) { results.Add(std::move(h)); })) {
  }
  std::vector<std::string> out;
  for (const ShelfHit& h : results.hits())
    out.push_back(entries[static_cast<size_t>(h.issue - 1)].label + " " +
                  std::to_string(h.article) + ":" + std::to_string(h.line) + " @" +
                  std::to_string(h.match.first.start) + "+" + std::to_string(h.match.first.length) +
                  " x" + std::to_string(h.match.score) + " " + h.subject + " | " + h.text);
  return out;
}

// The index's memory, counting the issues it has to read.
struct Counting final : ShelfMemory {
  explicit Counting(ShelfIndex& i) : index(i) {}
  bool Recall(const fs::path& file, const ShelfStamp& stamp,
              std::vector<ShelfEntry>& entries) override {
    return index.Recall(file, stamp, entries);
  }
  ByteSink* Reading(const ShelfEntry& e) override {
    ++read;
    return index.Reading(e);
  }
  void Read(const ShelfEntry& e) override { index.Read(e); }
  void Learn(const fs::path& file, const ShelfStamp& stamp,
             const std::vector<ShelfEntry>& entries) override {
    ++learned;
    index.Learn(file, stamp, entries);
  }
  ShelfIndex& index;
  int read = 0, learned = 0;
};

// A look at `shelf` through the index in `cache`, as the reader makes it.
std::vector<ShelfEntry> Look(ShelfIndex& index, const fs::path& shelf, int* read = nullptr,
                             int* learned = nullptr) {
  Counting counting(index);
  ShelfOptions o;
  o.memory = &counting;
  std::vector<ShelfEntry> entries = FindIssues(shelf, o);
  index.Forget(shelf);
  if (read) *read = counting.read;
  if (learned) *learned = counting.learned;
  return entries;
}

std::vector<std::string> Indexed(ShelfIndex& index, const std::vector<ShelfEntry>& entries,
                                 const std::string& typed) {
  const ShelfQuery q{Text(typed)};
  std::unique_ptr<ShelfSource> source = index.Search(entries, q);
  EXPECT_NE(source, nullptr);
  return source ? Hits(*source, entries) : std::vector<std::string>{"no index"};
}

std::vector<std::string> Scanned(const std::vector<ShelfEntry>& entries, const std::string& typed) {
  const ShelfQuery q{Text(typed)};
  return Hits(*ScanShelf(entries, q), entries);
}

int64_t Count(const fs::path& cache, const std::string& table) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2((cache / kShelfIndexName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

TEST(ShelfIndex, FindsWhatTheScanFindsAndReadsNothingTwice) {
  ScratchDir dir;
  MakeShelf(dir / "s");
  const fs::path cache = dir / "cache" / "velmora";
  std::unique_ptr<ShelfIndex> index = OpenShelfIndex(cache);
  ASSERT_NE(index, nullptr);
  int read = 0;
  const std::vector<ShelfEntry> entries = Look(*index, dir / "s", &read);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(read, 4);
  // Words, accents and case, codes, phrases, words that are parts of others,
  // a term nowhere, the subject's words (not a line's).
  for (const char* typed : {"phenix", "PH\x90NIX noir", "\"phenix noir\"", "\"noir phenix\"",
                            "noir", "phenixe", "rises absent", "feature", "\"the phenix\" rises"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Indexed(*index, entries, typed), Scanned(entries, typed));
  }
  EXPECT_EQ(Indexed(*index, entries, "phenix").size(), 4u);

  // The next look reads nothing and gives the same shelf.
  index.reset();
  index = OpenShelfIndex(cache);
  ASSERT_NE(index, nullptr);
  const std::vector<ShelfEntry> again = Look(*index, dir / "s", &read);
  EXPECT_EQ(read, 0);
  ASSERT_EQ(again.size(), entries.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(std::tie(again[i].path, again[i].member, again[i].label, again[i].name,
                       again[i].articles, again[i].date, again[i].content_id),
              std::tie(entries[i].path, entries[i].member, entries[i].label, entries[i].name,
                       entries[i].articles, entries[i].date, entries[i].content_id));
  }
  EXPECT_EQ(Indexed(*index, again, "phenix"), Scanned(again, "phenix"));

  // Private: the folder and the file.
  struct stat st {};
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((cache / kShelfIndexName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ShelfIndex, AChangedIssueIsReadAgainAndARemovedOneDropped) {
  ScratchDir dir;
  MakeShelf(dir / "s");
  Put(dir / "other" / "x" / "VELMORA.DAT", IssueSaying("X9", "phenix elsewhere"));
  const fs::path cache = dir / "cache";
  {
    std::unique_ptr<ShelfIndex> index = OpenShelfIndex(cache);
    ASSERT_NE(index, nullptr);
    Look(*index, dir / "s");
    Look(*index, dir / "other");  // another shelf in the same index
  }
  const int64_t articles = Count(cache, "articles");
  Put(dir / "s" / "a" / "VELMORA.DAT", IssueSaying("A1", "a salamander now"));
  fs::remove_all(dir / "s" / "deep");
  std::unique_ptr<ShelfIndex> index = OpenShelfIndex(cache);
  ASSERT_NE(index, nullptr);
  int read = 0;
  const std::vector<ShelfEntry> entries = Look(*index, dir / "s", &read);
  EXPECT_EQ(read, 1);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Indexed(*index, entries, "salamander"), Scanned(entries, "salamander"));
  EXPECT_EQ(Indexed(*index, entries, "salamander").size(), 1u);
  EXPECT_EQ(Indexed(*index, entries, "rises"), std::vector<std::string>{});
  EXPECT_EQ(Indexed(*index, entries, "phenix"), Scanned(entries, "phenix"));
  // The removed issue's rows went; the other shelf's stayed.
  EXPECT_EQ(Count(cache, "issues"), 4);
  EXPECT_LT(Count(cache, "articles"), articles);
  EXPECT_EQ(Count(cache, "article_words WHERE article_words MATCH 'elsewhere'"), 1);
  EXPECT_EQ(Count(cache, "article_words WHERE article_words MATCH 'rises'"),
            0);  // the old words went too
  EXPECT_EQ(Count(cache, "article_words WHERE article_words MATCH 'salamander'"), 1);
}

TEST(ShelfIndex, FilesThatHoldNoIssueAreRememberedUntilTheyChange) {
  ScratchDir dir;
  Put(dir / "s" / "a" / "VELMORA.DAT", IssueSaying("A1", "phenix"));
  Put(dir / "s" / "notes.txt", "no archive");
  Put(dir / "s" / "bad.zip", std::string(300, 'z'));
  std::unique_ptr<ShelfIndex> index = OpenShelfIndex(dir / "cache");
  ASSERT_NE(index, nullptr);
  int read = 0, learned = 0;
  EXPECT_EQ(Look(*index, dir / "s", &read, &learned).size(), 1u);
  EXPECT_EQ(learned, 3);
  EXPECT_EQ(Look(*index, dir / "s", &read, &learned).size(), 1u);
  EXPECT_EQ(learned, 0);  // nothing looked into again
  EXPECT_EQ(Count(dir / "cache", "files"), 3);
  // Changed into an archive of issues, the file is read again.
  fs::remove(dir / "s" / "notes.txt");
  ASSERT_TRUE(testing::WriteArchive(dir / "s" / "notes.txt", "zip",
                                    {Member("VELMORA.DAT", IssueSaying("N2", "phenix too"))}));
  const std::vector<ShelfEntry> entries = Look(*index, dir / "s", &read, &learned);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(read, 1);
  EXPECT_EQ(learned, 1);
  EXPECT_EQ(Indexed(*index, entries, "phenix"), Scanned(entries, "phenix"));
  EXPECT_EQ(Indexed(*index, entries, "phenix").size(), 2u);
  // A data file named as PATH is its own issue, whatever was learned of it
  // below a shelf, and the other way round.
  Put(dir / "t" / "issue.dat", IssueSaying("T1", "phenix"));
  EXPECT_EQ(Look(*index, dir / "t").size(), 0u);
  EXPECT_EQ(Look(*index, dir / "t" / "issue.dat").size(), 1u);
  EXPECT_EQ(Look(*index, dir / "t").size(), 0u);
}

TEST(ShelfIndex, OneShelfSpelledTwoWaysIsIndexedOnce) {
  ScratchDir dir;
  MakeShelf(dir / "s");
  Put(dir / "s" / "\xff\xfe" / "VELMORA.DAT", IssueSaying("F6", "phenix in bytes"));
  fs::create_directories(dir / "x");
  fs::create_directory_symlink(dir / "s", dir / "link");
  std::unique_ptr<ShelfIndex> index = OpenShelfIndex(dir / "cache");
  ASSERT_NE(index, nullptr);
  int read = 0;
  ASSERT_EQ(Look(*index, dir / "s", &read).size(), 5u);
  EXPECT_EQ(read, 5);
  const fs::path was = fs::current_path();
  fs::current_path(dir / "x");
  const std::vector<ShelfEntry> relative = Look(*index, "../s", &read);
  fs::current_path(was);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(relative.size(), 5u);
  for (const fs::path& spelled : {dir / "x" / ".." / "s", dir / "link", dir / "s" / "."}) {
    SCOPED_TRACE(spelled);
    const std::vector<ShelfEntry> entries = Look(*index, spelled, &read);
    EXPECT_EQ(read, 0);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(Indexed(*index, entries, "phenix"), Scanned(entries, "phenix"));
    EXPECT_EQ(Count(dir / "cache", "files"), 4);
    EXPECT_EQ(Count(dir / "cache", "issues"), 5);
  }
}

TEST(ShelfIndex, AnIndexOfAnOlderLayoutIsMadeAgain) {
  ScratchDir dir;
  MakeShelf(dir / "s");
  fs::create_directories(dir / "cache");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "cache" / kShelfIndexName).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL;"
                           "CREATE TABLE files(id INTEGER PRIMARY KEY, path BLOB UNIQUE);"
                           "CREATE TABLE subjects(issue, article, subject);"
                           "CREATE VIRTUAL TABLE lines USING fts5(words, text UNINDEXED);"
                           "INSERT INTO lines VALUES('phenix', 'an old line');"
                           "PRAGMA user_version = 1447908145;",  // the first layout's
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::unique_ptr<ShelfIndex> index = OpenShelfIndex(dir / "cache");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(Count(dir / "cache", "subjects"), -1);
  EXPECT_EQ(Count(dir / "cache", "lines"), -1);
  const std::vector<ShelfEntry> entries = Look(*index, dir / "s");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(Indexed(*index, entries, "phenix"), Scanned(entries, "phenix"));
  EXPECT_EQ(Count(dir / "cache", "files"), 3);
}

// Runs the reader on `path` below `dir`, the index in `cache` (none when
// empty).
RunResult RunReader(const fs::path& dir, Headless& h, const fs::path& cache) {
  RunOptions o;
  o.base_dir = dir;
  o.path = "s";
  o.no_fades = true;
  if (!cache.empty()) o.cache_dir = cache;
  return RunProgram(h.platform(), o);
}

// A search looks for a key between its steps, each look a millisecond of
// an idle pause: this one lets it end before the script goes on.
constexpr int kSearchTime = 1000;

// The results' rows of a search for "phenix", and the status row.
std::vector<std::string> SearchedRows(const fs::path& dir, const fs::path& cache) {
  Headless h;
  // The search is typed while the index is still made: it searches every
  // issue all the same.
  h.Idle(1).Key(key::kFind).Keys("phenix").Enter().Idle(kSearchTime).Snapshot("results");
  h.Escape().Escape();
  EXPECT_EQ(RunReader(dir, h, cache).status, 0);
  std::vector<std::string> rows;
  if (!h.HasSnapshot("results")) return rows;
  const ScreenModel& m = h.SnapshotOf("results");
  for (int row = 2; row <= 25; ++row) rows.push_back(Trimmed(RowText(m, row)));
  return rows;
}

TEST(ShelfIndex, StoppedByEscapeOrABreakTheIndexIsWholeAndTheNextRunGoesOn) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "Ctrl-C");
    ScratchDir dir;
    const fs::path cache = dir / "cache";
    Put(dir / "s" / "a" / "VELMORA.DAT", IssueSaying("A1", "phenix one"));
    {
      std::unique_ptr<ShelfIndex> index = OpenShelfIndex(cache);
      ASSERT_NE(index, nullptr);
      Look(*index, dir / "s");
    }
    MakeShelf(dir / "s");
    Put(dir / "s" / "e" / "VELMORA.DAT", IssueSaying("E5", "phenix five"));
    // The keys come while the first issue is read: a key, then Escape or
    // a break.
    Headless h;
    h.Key('x');
    if (escape) {
      h.Escape();
    } else {
      h.Break();
    }
    const RunResult r = RunReader(dir.path(), h, cache);
    EXPECT_EQ(r.status, escape ? 0 : 255);
    EXPECT_EQ(r.report, "");
    EXPECT_TRUE(h.ScriptDone());
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)), testing::kBannerText);
    EXPECT_EQ(Count(cache, "issues"), 1);  // what was there before, whole
    // The next run indexes the rest and finds what the scan finds.
    const std::vector<std::string> indexed = SearchedRows(dir.path(), cache);
    EXPECT_EQ(Count(cache, "issues"), 5);
    EXPECT_EQ(indexed, SearchedRows(dir.path(), fs::path()));
    ASSERT_FALSE(indexed.empty());
    EXPECT_NE(indexed[0].find("5 r\u00e9sultats"), std::string::npos) << indexed[0];
  }
}

// A search typed while the shelf's files are still read counts the files
// read, since the issues to search are not all known yet.
TEST(ShelfIndex, ASearchWhileFilesAreReadCountsTheFiles) {
  ScratchDir dir;
  for (const char* name : {"a", "b", "c", "d"})
    Put(dir / "s" / name / "VELMORA.DAT", IssueSaying(std::string("N") + name, "phenix"));
  Headless h;
  h.Key(key::kFind).Keys("phenix").Enter().Idle(1).Snapshot("searching").Escape().Escape();
  EXPECT_EQ(RunReader(dir.path(), h, dir / "cache").status, 0);
  ASSERT_TRUE(h.HasSnapshot("searching"));
  // Two issues searched: the first, known when the shelf came up, and the
  // one read after it; two files of four read.
  EXPECT_EQ(Trimmed(RowText(h.SnapshotOf("searching"), 25)),
            " recherche en cours : 2 num\u00e9ros, 2/4 fichiers lus");
}

// The shelf's list and status row, as text.
std::vector<std::string> ShelfRows(const ScreenModel& m) {
  std::vector<std::string> rows;
  for (int row = kShelfListTop; row <= kShelfListBottom; ++row) {
    const std::string text = RowText(m, row);
    const std::string inner = Trimmed(text.substr(3, text.size() - 6));  // the bars, 3 bytes each
    if (!inner.empty()) rows.push_back(inner.substr(1, 2));
  }
  rows.push_back(Trimmed(RowText(m, 25)));
  return rows;
}

// Each Idle(1) of a script lets the reader read one file more between keys;
// the keys that follow it come while that file is read.
TEST(ShelfIndex, TheShelfAnswersItsKeysWhileItsIssuesAreIndexed) {
  ScratchDir dir;
  const fs::path cache = dir / "cache";
  Put(dir / "s" / "a" / "VELMORA.DAT", IssueSaying("M5", "phenix one"));
  Put(dir / "s" / "b" / "VELMORA.DAT", IssueSaying("B2", "no bird here"));
  ASSERT_TRUE(testing::WriteArchive(dir / "s" / "c.zip", "zip",
                                    {Member("1/VELMORA.DAT", IssueSaying("C3", "phenix three")),
                                     Member("2/VELMORA.DAT", IssueSaying("Z9", "nothing"))}));
  Put(dir / "s" / "d" / "VELMORA.DAT", IssueSaying("D4", "a phenix four"));
  Headless h;
  h.Snapshot("first").Idle(1).Snapshot("second");
  // Into the issue and back: nothing is read meanwhile.
  h.Enter().Key('x').Down().Down().Down().Enter().Snapshot("back");
  // A move while a file is read.
  h.Idle(1).Up().Snapshot("moved");
  // The search reads what is left, and searches it.
  h.Key(key::kFind).Keys("phenix").Enter().Idle(kSearchTime).Snapshot("results");
  h.Escape().Snapshot("after");
  h.Escape();
  const RunResult r = RunReader(dir.path(), h, cache);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(h.ScriptDone());
  const std::string help = Trimmed(RowText(h.SnapshotOf("after"), 25));
  EXPECT_EQ(help.find("Entr"), 1u) << help;
  const auto indexing = [](int read) {
    return " indexation : " + std::to_string(read) +
           "/4 fichiers   Entr\u00e9e: lire   /: chercher   Echap: quitter";
  };
  using Rows = std::vector<std::string>;
  EXPECT_EQ(ShelfRows(h.SnapshotOf("first")), (Rows{"M5", indexing(1)}));
  EXPECT_EQ(h.SnapshotOf("first").marked_row, kShelfListTop);
  // B2 came in above: the highlight stayed on M5.
  EXPECT_EQ(ShelfRows(h.SnapshotOf("second")), (Rows{"B2", "M5", indexing(2)}));
  EXPECT_EQ(h.SnapshotOf("second").marked_row, kShelfListTop + 1);
  EXPECT_EQ(ShelfRows(h.SnapshotOf("back")), (Rows{"B2", "M5", indexing(2)}));
  EXPECT_EQ(h.SnapshotOf("back").marked_row, kShelfListTop + 1);
  EXPECT_EQ(ShelfRows(h.SnapshotOf("moved")), (Rows{"B2", "C3", "M5", "Z9", indexing(3)}));
  EXPECT_EQ(h.SnapshotOf("moved").marked_row, kShelfListTop);
  const ScreenModel& results = h.SnapshotOf("results");
  EXPECT_NE(RowText(results, 2).find("3 r\u00e9sultats"), std::string::npos);
  std::string labels;
  for (int row = kShelfListTop; row < kShelfListTop + 3; ++row)
    labels += Trimmed(RowText(results, row)).substr(4, 2) + " ";
  EXPECT_EQ(labels, "C3 M5 D4 ");
  EXPECT_EQ(ShelfRows(h.SnapshotOf("after")), (Rows{"B2", "C3", "D4", "M5", "Z9", help}));
  EXPECT_EQ(h.SnapshotOf("after").marked_row, kShelfListTop);
  EXPECT_EQ(Count(cache, "issues"), 5);
}

TEST(ShelfIndex, LeftWhileIndexingTheNextRunGoesOnAndADamagedIssueIsPassed) {
  ScratchDir dir;
  const fs::path cache = dir / "cache";
  Put(dir / "s" / "a" / "VELMORA.DAT", IssueSaying("A1", "one"));
  Put(dir / "s" / "b" / "VELMORA.DAT",
      "\x02"
      "B9");  // cut short: no record whole
  Put(dir / "s" / "c" / "VELMORA.DAT", IssueSaying("C3", "three"));
  Put(dir / "s" / "d" / "VELMORA.DAT", IssueSaying("D4", "four"));
  using Rows = std::vector<std::string>;
  {
    // The damaged issue, read second, says what is wrong when opened; the
    // next file is read after it, then the run is left.
    Headless h;
    h.Idle(1).Snapshot("read").Extended(scan::kHome).Enter().Snapshot("failed");
    h.Idle(1).Snapshot("on").Escape();
    EXPECT_EQ(RunReader(dir.path(), h, cache).status, 0);
    const std::vector<std::string> failed = ShelfRows(h.SnapshotOf("failed"));
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[2].rfind("[erreur] Runtime error 100 at ", 0), 0u) << failed[2];
    EXPECT_EQ(ShelfRows(h.SnapshotOf("on")), (Rows{"  ", "A1", "C3", failed[2]}));
    EXPECT_EQ(Count(cache, "issues"), 3);  // each file learned whole
  }
  Headless h;
  h.Snapshot("recalled").Idle(1).Snapshot("done").Escape();
  EXPECT_EQ(RunReader(dir.path(), h, cache).status, 0);
  // What the first run learned is there at once; D4 is read now.
  EXPECT_EQ(
      ShelfRows(h.SnapshotOf("recalled")),
      (Rows{"  ", "A1", "C3",
            " indexation : 0/1 fichiers   Entr\u00e9e: lire   /: chercher   Echap: quitter"}));
  const std::vector<std::string> done = ShelfRows(h.SnapshotOf("done"));
  ASSERT_EQ(done.size(), 5u);
  EXPECT_EQ(done[3], "D4");
  EXPECT_EQ(done[4].find("Entr"), 1u);
  EXPECT_EQ(Count(cache, "issues"), 4);
}

TEST(ShelfIndex, WithoutAUsableIndexTheSearchScansAndSaysNothing) {
  ScratchDir dir;
  MakeShelf(dir / "s");
  const std::vector<std::string> scanned = SearchedRows(dir.path(), fs::path());
  ASSERT_FALSE(scanned.empty());
  EXPECT_NE(scanned[0].find("4 r\u00e9sultats"), std::string::npos) << scanned[0];

  const auto database = [&dir](const char* sql) {
    fs::create_directories(dir / "db");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir / "db" / kShelfIndexName).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    return db;
  };
  {
    SCOPED_TRACE("a cache that cannot be made (its parent is a file)");
    Put(dir / "file", "x");
    EXPECT_EQ(OpenShelfIndex(dir / "file" / "velmora"), nullptr);
    EXPECT_EQ(SearchedRows(dir.path(), dir / "file" / "velmora"), scanned);
  }
  {
    SCOPED_TRACE("no database");
    Put(dir / "db" / kShelfIndexName, std::string(5000, 'x'));
    EXPECT_EQ(OpenShelfIndex(dir / "db"), nullptr);
    EXPECT_EQ(SearchedRows(dir.path(), dir / "db"), scanned);
    fs::remove_all(dir / "db");
  }
  {
    SCOPED_TRACE("another program's database");
    sqlite3_close(database("CREATE TABLE notes(x)"));
    EXPECT_EQ(OpenShelfIndex(dir / "db"), nullptr);
    EXPECT_EQ(SearchedRows(dir.path(), dir / "db"), scanned);
    EXPECT_EQ(Count(dir / "db", "notes"), 0);  // left as it was
    fs::remove_all(dir / "db");
  }
  {
    SCOPED_TRACE("a database another program holds locked");
    sqlite3* db = database("BEGIN EXCLUSIVE; CREATE TABLE t(x);");
    EXPECT_EQ(OpenShelfIndex(dir / "db"), nullptr);
    EXPECT_EQ(SearchedRows(dir.path(), dir / "db"), scanned);
    sqlite3_close(db);
    fs::remove_all(dir / "db");
  }
  {
    SCOPED_TRACE("a database whose tables were damaged");
    {
      std::unique_ptr<ShelfIndex> index = OpenShelfIndex(dir / "db");
      ASSERT_NE(index, nullptr);
    }
    sqlite3_close(database("DROP TABLE articles"));
    EXPECT_EQ(OpenShelfIndex(dir / "db"), nullptr);
    EXPECT_EQ(SearchedRows(dir.path(), dir / "db"), scanned);
  }
}

}  // namespace
}  // namespace velmora
