#include "shelf/shelf_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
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

// Written into the database's header: another program's database is not
// ours to change; one of our own older layouts is made again.
constexpr int kSchemaFamily = 0x564d5300;  // "VMS"
constexpr int kSchemaVersion = kSchemaFamily | '2';
// An article's rowid: its issue's id above, its number below.
constexpr int kArticleBits = 32;
// Candidate articles a search step looks at.
constexpr int kArticlesAStep = 16;
// How long a statement waits for another program's write to end.
constexpr int kBusyMs = 200;

// One row of `articles` an article: its subject and its lines (packed,
// see PackLine). The full-text table holds no text of its own and only
// which articles hold a word, no positions: a candidate's lines are matched
// again. Its words are made from the packed lines (ArticleWords) when the
// row is added and again when it is deleted (a table without content is
// told what it held): a change to how they are made changes the version.
constexpr const char* kSchema =
    "CREATE TABLE files(id INTEGER PRIMARY KEY, path BLOB UNIQUE NOT NULL, size INTEGER,"
    " modified INTEGER, changed INTEGER, device INTEGER, inode INTEGER);"
    "CREATE TABLE issues(id INTEGER PRIMARY KEY, file INTEGER NOT NULL, path BLOB,"
    " member BLOB, member_index INTEGER, label BLOB, name BLOB, articles INTEGER,"
    " date INTEGER, content_id INTEGER);"
    "CREATE INDEX issues_by_file ON issues(file);"
    "CREATE TABLE articles(id INTEGER PRIMARY KEY, subject BLOB, lines BLOB);"
    "CREATE VIRTUAL TABLE article_words USING fts5(words, content='', columnsize=0,"
    " detail=none, tokenize='unicode61 remove_diacritics 2');"
    "INSERT INTO article_words(article_words, rank) VALUES('automerge', 16);";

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
  Statement& BindText(int at, std::string_view utf8) {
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
  // Valid until the next step or reset.
  std::string_view View(int col) const {
    const void* p = sqlite3_column_blob(stmt_, col);
    return p ? std::string_view(static_cast<const char*>(p),
                                static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string_view();
  }
  std::string Bytes(int col) const { return std::string(View(col)); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope that used it ends, however it ends.
class Using {
 public:
  explicit Using(Statement& s) : s_(s) {}
  ~Using() { s_.Reset(); }
  Using(const Using&) = delete;
  Using& operator=(const Using&) = delete;

 private:
  Statement& s_;
};

// A line in an article's packed lines: its number and its length, each
// seven bits a byte (the high bit: more follows), then its bytes.
void PutNumber(std::string& out, uint64_t n) {
  while (n >= 0x80) {
    out += static_cast<char>(0x80 | (n & 0x7F));
    n >>= 7;
  }
  out += static_cast<char>(n);
}

bool TakeNumber(std::string_view& in, uint64_t& n) {
  n = 0;
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    const uint8_t b = static_cast<uint8_t>(in.front());
    in.remove_prefix(1);
    n |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

void PackLine(std::string& out, int32_t line, std::string_view text) {
  PutNumber(out, static_cast<uint64_t>(line));
  PutNumber(out, text.size());
  out += text;
}

// Calls `line` for every line of `packed`, in order; stops at bytes that
// are not packed lines.
void UnpackLines(std::string_view packed,
                 const std::function<void(int32_t line, std::string_view text)>& line) {
  while (!packed.empty()) {
    uint64_t number = 0, size = 0;
    if (!TakeNumber(packed, number) || !TakeNumber(packed, size) || size > packed.size()) return;
    line(static_cast<int32_t>(number), packed.substr(0, size));
    packed.remove_prefix(size);
  }
}

// The words of an article's packed lines as the full-text table is given
// them: folded, blank-separated, in UTF-8.
std::string ArticleWords(std::string_view packed) {
  std::string words;
  words.reserve(packed.size());
  UnpackLines(packed, [&words](int32_t, std::string_view text) {
    ForEachFoldedWord(StripCodes(Text(text)), [&words](std::string_view w, int) {
      for (const char c : w) {
        if (static_cast<uint8_t>(c) < 0x80) {
          words += c;
        } else {
          words += Cp437ToUtf8(std::string_view(&c, 1));
        }
      }
      words += ' ';
    });
  });
  return words;
}

// The article lines of one issue as it is read, kept until its file is
// learned: each article's subject and its lines that are not empty.
class Collector final : public ByteSink {
 public:
  struct Article {
    std::string subject, lines;
  };
  Collector()
      : lines_([this](int32_t article, int32_t line, const Text& subject, const Text& text) {
          auto [it, added] = articles_.try_emplace(article);
          if (added) it->second.subject = subject.str();
          if (text.size() > 0) PackLine(it->second.lines, line, text.view());
        }) {}
  void Bytes(const uint8_t* bytes, size_t size) override {
    pieces_.Feed(bytes, size, [this](const Text& r) { lines_.Record(r); });
  }
  // The issue is read: articles past the final count go.
  void Finish() {
    const int32_t count = lines_.Count();
    std::erase_if(articles_,
                  [count](const auto& a) { return a.first > count || a.second.lines.empty(); });
  }
  const std::map<int32_t, Article>& articles() const { return articles_; }

 private:
  ArticleLines lines_;
  RecordPieces pieces_;
  std::map<int32_t, Article> articles_;
};

class Index;

// The index's hits for a query: the candidate articles a few at a step,
// their lines matched again; then the issues the index does not hold,
// scanned one a step.
class IndexSource final : public ShelfSource {
 public:
  IndexSource(Index& index, const std::vector<ShelfEntry>& entries, const ShelfQuery& query,
              std::unordered_map<int64_t, int32_t> issue_of, std::vector<int32_t> unheld);
  bool Step(const std::function<void(ShelfHit)>& hit) override;
  int32_t Done() const override { return done_; }

 private:
  const std::vector<ShelfEntry>& entries_;
  const ShelfQuery& query_;
  std::unordered_map<int64_t, int32_t> issue_of_;  // an issue's id: its place on the shelf
  std::vector<int32_t> unheld_;                    // places of the issues to scan
  Statement candidates_;
  bool rows_over_ = false;
  size_t next_unheld_ = 0;
  int32_t done_ = 0;
};

// The statements the index runs again and again, prepared once.
struct Statements {
  explicit Statements(sqlite3* db)
      : find_file(db,
                  "SELECT id, size, modified, changed, device, inode FROM files WHERE path = ?"),
        file_issues(db,
                    "SELECT id, member, member_index, label, name, articles, date, content_id"
                    " FROM issues WHERE file = ? ORDER BY member_index"),
        add_file(db,
                 "INSERT INTO files(path, size, modified, changed, device, inode)"
                 " VALUES(?, ?, ?, ?, ?, ?)"),
        add_issue(db,
                  "INSERT INTO issues(file, path, member, member_index, label, name,"
                  " articles, date, content_id) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        add_article(db, "INSERT INTO articles(id, subject, lines) VALUES(?, ?, ?)"),
        add_words(db, "INSERT INTO article_words(rowid, words) VALUES(?, ?)"),
        issue_words(db, "SELECT id, lines FROM articles WHERE id BETWEEN ? AND ?"),
        drop_words(db,
                   "INSERT INTO article_words(article_words, rowid, words) VALUES('delete', ?, ?)"),
        drop_articles(db, "DELETE FROM articles WHERE id BETWEEN ? AND ?"),
        drop_issues(db, "DELETE FROM issues WHERE file = ?"),
        drop_file(db, "DELETE FROM files WHERE id = ?") {}
  bool ok() const {
    for (const Statement* s :
         {&find_file, &file_issues, &add_file, &add_issue, &add_article, &add_words, &issue_words,
          &drop_words, &drop_articles, &drop_issues, &drop_file})
      if (!s->ok()) return false;
    return true;
  }
  Statement find_file, file_issues, add_file, add_issue, add_article, add_words, issue_words,
      drop_words, drop_articles, drop_issues, drop_file;
};

class Index final : public ShelfIndex {
 public:
  explicit Index(sqlite3* db) : db_(db) {}
  ~Index() override {
    st_.reset();
    sqlite3_close_v2(db_);
  }

  // False when a statement cannot be prepared (the tables are not ours).
  bool Prepare() {
    st_ = std::make_unique<Statements>(db_);
    return st_->ok();
  }

  sqlite3* db() const { return db_; }
  bool usable() const override { return usable_; }
  void Fail() { usable_ = false; }

  bool Recall(const fs::path& file, const ShelfStamp& stamp,
              std::vector<ShelfEntry>& entries) override {
    if (!usable_) return false;
    Statement& find = st_->find_file;
    Using using_find(find);
    find.Bind(1, Key(file).native());
    const int rc = find.Step();
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) Fail();
      return false;
    }
    const ShelfStamp held{find.Int(1), find.Int(2), find.Int(3), static_cast<uint64_t>(find.Int(4)),
                          static_cast<uint64_t>(find.Int(5))};
    if (!(held == stamp)) return false;
    const int64_t id = find.Int(0);
    Statement& issues = st_->file_issues;
    Using using_issues(issues);
    issues.Bind(1, id);
    std::vector<ShelfEntry> recalled;
    int step;
    while ((step = issues.Step()) == SQLITE_ROW) {
      ShelfEntry e;
      e.member = issues.Bytes(1);
      e.member_index = issues.Int(2);
      e.label = issues.Bytes(3);
      e.name = issues.Bytes(4);
      e.articles = static_cast<int32_t>(issues.Int(5));
      e.date = issues.Int(6);
      e.content_id = static_cast<uint64_t>(issues.Int(7));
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
    std::error_code ec;
    fs::path whole = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) whole = Key(root);
    const std::string& prefix = whole.native();
    std::vector<int64_t> gone;
    {
      Statement all(db_, "SELECT id, path FROM files");
      while (all.Step() == SQLITE_ROW) {
        const std::string_view path = all.View(1);
        const bool below =
            path == prefix ||
            (path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix &&
             (path[prefix.size()] == '/' || prefix.ends_with('/')));
        if (below && !seen_.count(all.Int(0))) gone.push_back(all.Int(0));
      }
    }
    seen_.clear();
    canonical_folders_.clear();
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
      place[{Key(entries[i].path).native(), entries[i].member_index}] = static_cast<int32_t>(i + 1);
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

  // What a file is known by: its absolute path with every link and "." or
  // ".." of its folders resolved, so that one file reached by two spellings
  // of PATH is one row; the last name stays as it is (a link to an archive
  // is an entry of its own on the shelf). Bytes that are no UTF-8 stay as
  // they are.
  fs::path Key(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    const fs::path name = absolute.filename();
    if (name.empty() || name == "." || name == "..") {
      const fs::path whole = fs::weakly_canonical(absolute, ec);
      return ec ? absolute.lexically_normal() : whole;
    }
    const fs::path folder = absolute.parent_path();
    auto [it, added] = canonical_folders_.try_emplace(folder.native());
    if (added) {
      it->second = fs::weakly_canonical(folder, ec);
      if (ec) it->second = folder.lexically_normal();
    }
    return it->second / name;
  }

  // A file's rows, its issues' and their articles', gone.
  bool Drop(int64_t file_id) {
    std::vector<int64_t> ids;
    {
      Statement issues(db_, "SELECT id FROM issues WHERE file = ?");
      issues.Bind(1, file_id);
      int rc;
      while ((rc = issues.Step()) == SQLITE_ROW) ids.push_back(issues.Int(0));
      if (rc != SQLITE_DONE) return false;
    }
    for (int64_t id : ids) {
      const int64_t first = id << kArticleBits, last = ((id + 1) << kArticleBits) - 1;
      Statement& words = st_->issue_words;
      Using using_words(words);
      words.Bind(1, first).Bind(2, last);
      int rc;
      while ((rc = words.Step()) == SQLITE_ROW) {
        if (!st_->drop_words.Bind(1, words.Int(0)).BindText(2, ArticleWords(words.View(1))).Run())
          return false;
      }
      if (rc != SQLITE_DONE || !st_->drop_articles.Bind(1, first).Bind(2, last).Run()) return false;
    }
    return st_->drop_issues.Bind(1, file_id).Run() && st_->drop_file.Bind(1, file_id).Run();
  }

  bool Write(const fs::path& file, const ShelfStamp& stamp,
             const std::vector<ShelfEntry>& entries) {
    const std::string key = Key(file).native();
    {
      Statement& old = st_->find_file;
      Using using_old(old);
      old.Bind(1, key);
      const int rc = old.Step();
      if (rc == SQLITE_ROW) {
        const int64_t id = old.Int(0);
        old.Reset();
        if (!Drop(id)) return false;
      } else if (rc != SQLITE_DONE) {
        return false;
      }
    }
    if (!st_->add_file.Bind(1, key)
             .Bind(2, stamp.size)
             .Bind(3, stamp.modified_ns)
             .Bind(4, stamp.changed_ns)
             .Bind(5, static_cast<int64_t>(stamp.device))
             .Bind(6, static_cast<int64_t>(stamp.inode))
             .Run())
      return false;
    const int64_t file_id = sqlite3_last_insert_rowid(db_);
    for (const ShelfEntry& e : entries) {
      if (!st_->add_issue.Bind(1, file_id)
               .Bind(2, Key(e.path).native())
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
      for (const auto& [number, a] : it->second->articles()) {
        const int64_t row = (issue_id << kArticleBits) | number;
        if (!st_->add_article.Bind(1, row).Bind(2, a.subject).Bind(3, a.lines).Run() ||
            !st_->add_words.Bind(1, row).BindText(2, ArticleWords(a.lines)).Run())
          return false;
      }
    }
    seen_.insert(file_id);
    return true;
  }

  sqlite3* db_;
  std::unique_ptr<Statements> st_;
  bool usable_ = true;
  std::set<int64_t> seen_;  // files recalled or learned in this look
  std::unordered_map<std::string, fs::path> canonical_folders_;  // Key's, for one look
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
      candidates_(index.db(),
                  "SELECT a.id, a.subject, a.lines FROM article_words JOIN articles a"
                  " ON a.id = article_words.rowid WHERE article_words MATCH ?") {
  if (!candidates_.ok()) index.Fail();
  candidates_.BindText(1, query.FullTextQuery());
}

bool IndexSource::Step(const std::function<void(ShelfHit)>& hit) {
  if (!rows_over_) {
    for (int n = 0; n < kArticlesAStep; ++n) {
      if (candidates_.Step() != SQLITE_ROW) {
        // A fault half-way leaves what was found; the rest is not searched.
        rows_over_ = true;
        done_ = static_cast<int32_t>(entries_.size() - unheld_.size());
        break;
      }
      const int64_t row = candidates_.Int(0);
      const auto it = issue_of_.find(row >> kArticleBits);
      if (it == issue_of_.end()) continue;  // an issue of another shelf
      const int32_t issue = it->second;
      const int32_t article = static_cast<int32_t>(row & ((int64_t{1} << kArticleBits) - 1));
      const std::string_view subject = candidates_.View(1);
      UnpackLines(candidates_.View(2), [&](int32_t line, std::string_view text) {
        const std::optional<LineMatch> m = query_.Match(Text(text));
        if (m) hit(ShelfHit{issue, article, line, *m, std::string(subject), std::string(text)});
      });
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
  const bool older = *held != kSchemaVersion && (*held & ~int64_t{0xFF}) == kSchemaFamily;
  if (*held == 0 || older) {
    if (*held == 0 && number("SELECT count(*) FROM sqlite_schema") != 0)
      return nullptr;  // not ours
    // Larger pages than the default: an article's lines fit in one, and
    // the file is written in fewer, larger pieces (a new file only).
    exec("PRAGMA page_size = 32768");
    // One of our own older layouts: its tables go (the full-text ones
    // first, which take their own tables with them) and the index is made
    // again from nothing.
    std::string made = "BEGIN IMMEDIATE;";
    for (const char* which : {"sql LIKE 'CREATE VIRTUAL%'", "name NOT LIKE 'sqlite%'"}) {
      const std::string list =
          std::string("SELECT name FROM sqlite_schema WHERE type = 'table' AND ") + which;
      Statement tables(db, list.c_str());
      std::set<std::string> names;
      while (tables.Step() == SQLITE_ROW) names.insert(tables.Bytes(0));
      for (const std::string& name : names) {
        // Names of our own tables, but quoted all the same.
        made += "DROP TABLE IF EXISTS \"";
        for (char c : name) made.append(c == '"' ? 2 : 1, c);
        made += "\";";
      }
    }
    made.append(kSchema);
    made.append("PRAGMA user_version = ");
    made.append(std::to_string(kSchemaVersion));
    made.append(";COMMIT;");
    if (!exec(made.c_str())) {
      exec("ROLLBACK");
      return nullptr;
    }
    if (older) exec("VACUUM");  // gives back the old rows' room; the index works without it
  } else if (*held != kSchemaVersion) {
    return nullptr;
  }
  // A quick look that every table is there and reads.
  if (!number("SELECT (SELECT count(*) FROM files WHERE 0) + (SELECT count(*) FROM issues"
              " WHERE 0) + (SELECT count(*) FROM articles WHERE 0) + (SELECT count(*) FROM"
              " article_words WHERE 0)") ||
      !index->Prepare())
    return nullptr;
  // Each file learned is one transaction; a lost one is read again.
  // A larger page cache spares the full-text engine's merges many reads.
  if (!exec("PRAGMA journal_mode = WAL") || !exec("PRAGMA synchronous = NORMAL") ||
      !exec("PRAGMA cache_size = -16384"))
    return nullptr;
  return index;
}

}  // namespace velmora
