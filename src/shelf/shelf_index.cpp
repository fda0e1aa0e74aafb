#include "shelf/shelf_index.h"

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/cp437.h"
#include "os/file.h"
#include "screen/codes.h"
#include "shelf/issue_summary.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Written into the database's header: another program's database, or one
// of another layout, is not ours to change.
constexpr int kSchemaVersion = 0x564d5331;  // "VMS1"
// A line's rowid: its issue's id above, its place in the issue below.
constexpr int kLineBits = 32;
// Rows of candidates a search step looks at.
constexpr int kRowsAStep = 256;
// How long a statement waits for another program's write to end.
constexpr int kBusyMs = 200;

constexpr const char* kSchema =
    "CREATE TABLE files(id INTEGER PRIMARY KEY, path BLOB UNIQUE NOT NULL, size INTEGER,"
    " modified INTEGER, changed INTEGER, device INTEGER, inode INTEGER);"
    "CREATE TABLE issues(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, path BLOB,"
    " member BLOB, member_index INTEGER, label BLOB, name BLOB, articles INTEGER,"
    " date INTEGER, content_id INTEGER);"
    "CREATE INDEX issues_by_file ON issues(file);"
    "CREATE TABLE subjects(issue INTEGER, article INTEGER, subject BLOB,"
    " PRIMARY KEY(issue, article)) WITHOUT ROWID;"
    "CREATE VIRTUAL TABLE lines USING fts5(words, article UNINDEXED, line UNINDEXED,"
    " text UNINDEXED, columnsize=0, tokenize='unicode61 remove_diacritics 2');";

// One prepared statement, finalized with the object.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int at, int64_t v) {
    sqlite3_bind_int64(stmt_, at, v);
    return *this;
  }
  Statement& Bind(int at, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindText(int at, const std::string& utf8) {
    sqlite3_bind_text(stmt_, at, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or a fault.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // Runs a statement that gives no rows, ready to run again.
  bool Run() {
    const int rc = Step();
    Reset();
    return rc == SQLITE_DONE;
  }
  void Reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string Bytes(int col) const {
    const void* p = sqlite3_column_blob(stmt_, col);
    return p ? std::string(static_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The words of a line as the full-text engine is given them: the folded
// words, blank-separated, in UTF-8.
std::string WordsOf(const Text& line) {
  std::string words;
  for (const std::string& w : FoldedWords(StripCodes(line))) {
    if (!words.empty()) words += ' ';
    words += Cp437ToUtf8(w);
  }
  return words;
}

// The article lines of one issue as it is read, kept until its file is
// learned.
class Collector final : public ByteSink {
 public:
  struct Line {
    int32_t article, line;
    std::string text;
  };
  Collector()
      : lines_([this](int32_t article, int32_t line, const Text& subject, const Text& text) {
          if (!subjects_.count(article)) subjects_[article] = subject.str();
          lines.push_back(Line{article, line, text.str()});
        }) {}
  void Bytes(const uint8_t* bytes, size_t size) override {
    pieces_.Feed(bytes, size, [this](const Text& r) { lines_.Record(r); });
  }
  // The issue is read: lines past the final count go.
  void Finish() {
    const int32_t count = lines_.Count();
    std::erase_if(lines, [count](const Line& l) { return l.article > count; });
    std::erase_if(subjects_, [count](const auto& s) { return s.first > count; });
  }
  const std::map<int32_t, std::string>& subjects() const { return subjects_; }

  std::vector<Line> lines;

 private:
  ArticleLines lines_;
  RecordPieces pieces_;
  std::map<int32_t, std::string> subjects_;
};

class Index;

// The index's hits for a query: the candidate lines a few hundred at a
// step, each matched again; then the issues the index does not hold,
// scanned one a step.
class IndexSource final : public ShelfSource {
 public:
  IndexSource(Index& index, const std::vector<ShelfEntry>& entries, const ShelfQuery& query,
              std::unordered_map<int64_t, int32_t> issue_of, std::vector<int32_t> unheld);
  bool Step(const std::function<void(ShelfHit)>& hit) override;
  int32_t Done() const override { return done_; }

 private:
  const std::string& Subject(int64_t issue_id, int32_t article);

  const std::vector<ShelfEntry>& entries_;
  const ShelfQuery& query_;
  std::unordered_map<int64_t, int32_t> issue_of_;  // an issue's id: its place on the shelf
  std::vector<int32_t> unheld_;                    // places of the issues to scan
  Statement candidates_, subject_;
  std::map<std::pair<int64_t, int32_t>, std::string> subjects_;
  bool rows_over_ = false;
  size_t next_unheld_ = 0;
  int32_t done_ = 0;
};

class Index final : public ShelfIndex {
 public:
  explicit Index(sqlite3* db) : db_(db) {}
  ~Index() override { sqlite3_close_v2(db_); }

  sqlite3* db() const { return db_; }
  bool usable() const override { return usable_; }
  void Fail() { usable_ = false; }

  bool Recall(const fs::path& file, const ShelfStamp& stamp,
              std::vector<ShelfEntry>& entries) override {
    if (!usable_) return false;
    Statement find(db_,
                   "SELECT id, size, modified, changed, device, inode FROM files WHERE path = ?");
    find.Bind(1, file.native());
    const int rc = find.Step();
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) Fail();
      return false;
    }
    const ShelfStamp held{find.Int(1), find.Int(2), find.Int(3), static_cast<uint64_t>(find.Int(4)),
                          static_cast<uint64_t>(find.Int(5))};
    if (!(held == stamp)) return false;
    const int64_t id = find.Int(0);
    Statement issues(db_,
                     "SELECT member, member_index, label, name, articles, date, content_id"
                     " FROM issues WHERE file = ? ORDER BY member_index");
    issues.Bind(1, id);
    std::vector<ShelfEntry> recalled;
    int step;
    while ((step = issues.Step()) == SQLITE_ROW) {
      ShelfEntry e;
      e.member = issues.Bytes(0);
      e.member_index = issues.Int(1);
      e.label = issues.Bytes(2);
      e.name = issues.Bytes(3);
      e.articles = static_cast<int32_t>(issues.Int(4));
      e.date = issues.Int(5);
      e.content_id = static_cast<uint64_t>(issues.Int(6));
      recalled.push_back(std::move(e));
    }
    if (step != SQLITE_DONE) {
      Fail();
      return false;
    }
    seen_.insert(id);
    entries = std::move(recalled);
    return true;
  }

  ByteSink* Reading(const ShelfEntry& entry) override {
    if (!usable_) return nullptr;
    if (entry.path != reading_path_) {
      pending_.clear();
      reading_path_ = entry.path;
    }
    auto& c = pending_[entry.member_index];
    c = std::make_unique<Collector>();
    return c.get();
  }

  void Read(const ShelfEntry& entry) override {
    const auto it = pending_.find(entry.member_index);
    if (entry.path == reading_path_ && it != pending_.end()) it->second->Finish();
  }

  void Learn(const fs::path& file, const ShelfStamp& stamp,
             const std::vector<ShelfEntry>& entries) override {
    if (!usable_) return;
    if (!Exec("BEGIN IMMEDIATE")) {
      Fail();
      return;
    }
    const bool done = Write(file, stamp, entries) && Exec("COMMIT");
    if (!done) {
      Exec("ROLLBACK");
      Fail();
    }
    pending_.clear();
    reading_path_.clear();
  }

  void Forget(const fs::path& root) override {
    if (!usable_) return;
    const std::string& prefix = root.native();
    std::vector<int64_t> gone;
    {
      Statement all(db_, "SELECT id, path FROM files");
      while (all.Step() == SQLITE_ROW) {
        const std::string path = all.Bytes(1);
        const bool below =
            path == prefix ||
            (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
             (path[prefix.size()] == '/' || prefix.ends_with('/')));
        if (below && !seen_.count(all.Int(0))) gone.push_back(all.Int(0));
      }
    }
    if (gone.empty()) return;
    bool done = Exec("BEGIN IMMEDIATE");
    for (int64_t id : gone) done = done && Drop(id);
    if (!(done && Exec("COMMIT"))) {
      Exec("ROLLBACK");
      Fail();
    }
  }

  std::unique_ptr<ShelfSource> Search(const std::vector<ShelfEntry>& entries,
                                      const ShelfQuery& query) override {
    if (!usable_) return nullptr;
    std::map<std::pair<std::string, int64_t>, int32_t> place;
    for (size_t i = 0; i < entries.size(); ++i)
      place[{entries[i].path.native(), entries[i].member_index}] = static_cast<int32_t>(i + 1);
    std::unordered_map<int64_t, int32_t> issue_of;
    std::vector<bool> held(entries.size() + 1, false);
    Statement issues(db_, "SELECT id, path, member_index FROM issues");
    int rc;
    while ((rc = issues.Step()) == SQLITE_ROW) {
      const auto it = place.find({issues.Bytes(1), issues.Int(2)});
      if (it == place.end()) continue;
      issue_of[issues.Int(0)] = it->second;
      held[static_cast<size_t>(it->second)] = true;
    }
    if (rc != SQLITE_DONE) {
      Fail();
      return nullptr;
    }
    std::vector<int32_t> unheld;
    for (size_t i = 1; i <= entries.size(); ++i)
      if (!held[i]) unheld.push_back(static_cast<int32_t>(i));
    auto source = std::make_unique<IndexSource>(*this, entries, query, std::move(issue_of),
                                                std::move(unheld));
    return usable_ ? std::move(source) : nullptr;
  }

 private:
  bool Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // A file's rows, its issues' and their lines, gone.
  bool Drop(int64_t file_id) {
    Statement issues(db_, "SELECT id FROM issues WHERE file = ?");
    issues.Bind(1, file_id);
    std::vector<int64_t> ids;
    while (issues.Step() == SQLITE_ROW) ids.push_back(issues.Int(0));
    Statement lines(db_, "DELETE FROM lines WHERE rowid BETWEEN ? AND ?");
    Statement subjects(db_, "DELETE FROM subjects WHERE issue = ?");
    for (int64_t id : ids) {
      if (!lines.Bind(1, id << kLineBits).Bind(2, ((id + 1) << kLineBits) - 1).Run()) return false;
      if (!subjects.Bind(1, id).Run()) return false;
    }
    return Statement(db_, "DELETE FROM issues WHERE file = ?").Bind(1, file_id).Run() &&
           Statement(db_, "DELETE FROM files WHERE id = ?").Bind(1, file_id).Run();
  }

  bool Write(const fs::path& file, const ShelfStamp& stamp,
             const std::vector<ShelfEntry>& entries) {
    {
      Statement old(db_, "SELECT id FROM files WHERE path = ?");
      old.Bind(1, file.native());
      if (old.Step() == SQLITE_ROW && !Drop(old.Int(0))) return false;
    }
    Statement add_file(db_,
                       "INSERT INTO files(path, size, modified, changed, device, inode)"
                       " VALUES(?, ?, ?, ?, ?, ?)");
    if (!add_file.Bind(1, file.native())
             .Bind(2, stamp.size)
             .Bind(3, stamp.modified_ns)
             .Bind(4, stamp.changed_ns)
             .Bind(5, static_cast<int64_t>(stamp.device))
             .Bind(6, static_cast<int64_t>(stamp.inode))
             .Run())
      return false;
    const int64_t file_id = sqlite3_last_insert_rowid(db_);
    Statement add_issue(db_,
                        "INSERT INTO issues(file, path, member, member_index, label, name,"
                        " articles, date, content_id) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement add_line(
        db_, "INSERT INTO lines(rowid, words, article, line, text) VALUES(?, ?, ?, ?, ?)");
    Statement add_subject(db_, "INSERT INTO subjects(issue, article, subject) VALUES(?, ?, ?)");
    for (const ShelfEntry& e : entries) {
      if (!add_issue.Bind(1, file_id)
               .Bind(2, e.path.native())
               .Bind(3, e.member)
               .Bind(4, e.member_index)
               .Bind(5, e.label)
               .Bind(6, e.name)
               .Bind(7, e.articles)
               .Bind(8, e.date)
               .Bind(9, static_cast<int64_t>(e.content_id))
               .Run())
        return false;
      const int64_t issue_id = sqlite3_last_insert_rowid(db_);
      const auto it = pending_.find(e.member_index);
      if (it == pending_.end()) continue;
      int64_t row = issue_id << kLineBits;
      for (const Collector::Line& l : it->second->lines) {
        const std::string words = WordsOf(Text(l.text));
        if (words.empty()) continue;  // no query finds a line without words
        if (!add_line.Bind(1, row++)
                 .BindText(2, words)
                 .Bind(3, l.article)
                 .Bind(4, l.line)
                 .Bind(5, l.text)
                 .Run())
          return false;
      }
      for (const auto& [article, subject] : it->second->subjects())
        if (!add_subject.Bind(1, issue_id).Bind(2, article).Bind(3, subject).Run()) return false;
    }
    seen_.insert(file_id);
    return true;
  }

  sqlite3* db_;
  bool usable_ = true;
  std::set<int64_t> seen_;  // files recalled or learned in this look
  // The issues of the file being read, by their place in it.
  fs::path reading_path_;
  std::map<int64_t, std::unique_ptr<Collector>> pending_;
};

IndexSource::IndexSource(Index& index, const std::vector<ShelfEntry>& entries,
                         const ShelfQuery& query, std::unordered_map<int64_t, int32_t> issue_of,
                         std::vector<int32_t> unheld)
    : entries_(entries),
      query_(query),
      issue_of_(std::move(issue_of)),
      unheld_(std::move(unheld)),
      candidates_(index.db(), "SELECT rowid, article, line, text FROM lines WHERE lines MATCH ?"),
      subject_(index.db(), "SELECT subject FROM subjects WHERE issue = ? AND article = ?") {
  if (!candidates_.ok() || !subject_.ok()) index.Fail();
  candidates_.BindText(1, query.FullTextQuery());
}

const std::string& IndexSource::Subject(int64_t issue_id, int32_t article) {
  auto [it, added] = subjects_.try_emplace({issue_id, article});
  if (added) {
    subject_.Bind(1, issue_id).Bind(2, article);
    if (subject_.Step() == SQLITE_ROW) it->second = subject_.Bytes(0);
    subject_.Reset();
  }
  return it->second;
}

bool IndexSource::Step(const std::function<void(ShelfHit)>& hit) {
  if (!rows_over_) {
    for (int n = 0; n < kRowsAStep; ++n) {
      if (candidates_.Step() != SQLITE_ROW) {
        // A fault half-way leaves what was found; the rest is not searched.
        rows_over_ = true;
        done_ = static_cast<int32_t>(entries_.size() - unheld_.size());
        break;
      }
      const auto it = issue_of_.find(candidates_.Int(0) >> kLineBits);
      if (it == issue_of_.end()) continue;  // an issue of another shelf
      const std::string text = candidates_.Bytes(3);
      const std::optional<LineMatch> m = query_.Match(Text(text));
      if (!m) continue;
      const int32_t article = static_cast<int32_t>(candidates_.Int(1));
      hit(ShelfHit{it->second, article, static_cast<int32_t>(candidates_.Int(2)), *m,
                   Subject(it->first, article), text});
    }
    return !rows_over_ || next_unheld_ < unheld_.size();
  }
  if (next_unheld_ >= unheld_.size()) return false;
  const int32_t issue = unheld_[next_unheld_++];
  SearchIssue(entries_[static_cast<size_t>(issue - 1)], issue, query_, hit);
  ++done_;
  return next_unheld_ < unheld_.size();
}

// Made private before anything is written into it.
bool PrepareFile(const fs::path& file) {
  os::File f;
  const os::Error e = os::Open(file, os::Mode::kCreateNew, f);
  if (e == 0) return os::SetMode(f, 0600) == 0;
  os::Info info;
  return os::Stat(file, info) == 0 && info.kind == os::Kind::kRegular;
}

}  // namespace

std::unique_ptr<ShelfIndex> OpenShelfIndex(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return nullptr;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  const fs::path file = dir / kShelfIndexName;
  if (!PrepareFile(file)) return nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  auto index = std::make_unique<Index>(db);
  sqlite3_busy_timeout(db, kBusyMs);
  const auto exec = [db](const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  // Every statement here is done with before the journal's mode changes.
  const auto number = [db](const char* sql) -> std::optional<int64_t> {
    Statement st(db, sql);
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    return st.Int(0);
  };
  const std::optional<int64_t> held = number("PRAGMA user_version");
  if (!held) return nullptr;
  if (*held == 0) {
    if (number("SELECT count(*) FROM sqlite_schema") != 0) return nullptr;  // not ours
    const std::string made = "BEGIN IMMEDIATE;" + std::string(kSchema) +
                             "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";COMMIT;";
    if (!exec(made.c_str())) {
      exec("ROLLBACK");
      return nullptr;
    }
  } else if (*held != kSchemaVersion) {
    return nullptr;
  }
  // A quick look that every table is there and reads.
  if (!number("SELECT (SELECT count(*) FROM files WHERE 0) + (SELECT count(*) FROM issues"
              " WHERE 0) + (SELECT count(*) FROM subjects WHERE 0) + (SELECT count(*) FROM"
              " lines WHERE 0)"))
    return nullptr;
  // Each file learned is one transaction; a lost one is read again.
  // A larger page cache spares the full-text engine's merges many reads.
  if (!exec("PRAGMA journal_mode = WAL") || !exec("PRAGMA synchronous = NORMAL") ||
      !exec("PRAGMA cache_size = -16384"))
    return nullptr;
  return index;
}

}  // namespace velmora
