#include "unpack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "base/text_tools.h"
#include "build.h"
#include "magazine/issue_layout.h"
#include "magazine/markers.h"
#include "rules.h"
#include "source_text.h"

namespace velmora::tool {
namespace {

std::string Src(const Text& t) {
  return Cp437ToSource(t.view());
}

// A file name from the article's subject: small ASCII letters and digits,
// other runs as one "-".
std::string Slug(const Text& subject) {
  const Text plain = StripCodes(subject);
  std::string slug;
  // The letters of code page 437 from 128 to 165 without their accents.
  static constexpr std::string_view kBase = "cueaaaaceeeiiiaaeaaooouuyou----faiounn";
  for (int i = 0; i < plain.size() && slug.size() < 24; ++i) {
    char c = static_cast<char>(plain[i]);
    if (plain[i] >= 128 && plain[i] < 128 + kBase.size()) c = kBase[plain[i] - 128];
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug += c;
    } else if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "article" : slug;
}

std::string ArticleName(size_t index, size_t count, const Text& subject) {
  const int width = std::max<int>(2, static_cast<int>(std::to_string(count).size()));
  char num[16];
  std::snprintf(num, sizeof num, "%0*zu", width, index);
  return std::string("articles/") + num + "-" + Slug(subject) + ".txt";
}

std::string ArticleText(const ArticleSource& a) {
  std::string s = "division: " + Src(a.division) + "\nauthor: " + Src(a.author) +
                  "\nsubject: " + Src(a.subject) + "\ndate: " + Src(a.date) + "\n\n";
  for (const Text& t : a.body) s += Src(t) + "\n";
  return s;
}

// The value of a manifest or records line: "key:" alone when it is empty,
// so that no trailing blank is needed.
std::string KeyLine(const std::string& key, const std::string& value) {
  return value.empty() ? key + ":\n" : key + ": " + value + "\n";
}

constexpr const char* kManifestTop =
    "# The sources of one issue of the magazine (velmora-mag --help tells the format).\n";

// One piece of the sources and the records it stands for: the files it
// adds, its lines of the manifest or the records list, the records
// [from, to) and, for the last piece of the record layout, the partial
// record.
struct Piece {
  std::vector<std::pair<std::string, std::string>> files;
  std::string lines;
  size_t from = 0, to = 0;
  bool tail = false;
  size_t article_marker = SIZE_MAX;  // plain: the record of the article's marker
};
using PieceSink = std::function<bool(Piece&&)>;

// The records of a file as the layout reads them.
RecordAt AtOf(const Records& r) {
  return [&r](size_t i) { return r.At(i); };
}

// A file in the usual layout: its head, the record of its first article,
// and each article's marker and end record to `blocks`.
struct Head {
  MagazineSource source;
  size_t end = 0;
};
bool ReadUsualLayout(const Records& r, Head& h, const std::function<void(size_t, size_t)>& blocks) {
  return ReadLaidOut(AtOf(r), r.size(), !r.tail().empty(), h.source, h.end, blocks);
}

// The four screen files from the screens' lines, and their lines in the
// manifest (`trim`: a file without the empty lines at its end) or in the
// records list (every line).
template <typename LineAt>
void ScreenFiles(Piece& p, const LineAt& line, bool trim) {
  size_t first = 0;
  for (const ScreenFile& s : kScreenFiles) {
    const std::string rel = std::string("screens/") + s.key + ".txt";
    size_t used = s.span.lines;
    while (trim && used > 0 && line(first + used - 1).empty()) --used;
    std::string content;
    for (size_t row = 0; row < used; ++row) content += Src(line(first + row)) + "\n";
    p.files.emplace_back(rel, std::move(content));
    p.lines += trim ? KeyLine(s.key, rel) : "lines: " + rel + "\n";
    first += s.span.lines;
  }
}

// The plain sources: first the head (screens, and the manifest up to the
// articles), then one piece per article.
bool PlainPieces(const Records& r, const Head& h, size_t count, const PieceSink& put) {
  Piece head;
  head.lines = std::string(kManifestTop) + KeyLine("label", Src(h.source.issue_label));
  const std::vector<Text>& screen = h.source.screen_lines;
  ScreenFiles(
      head, [&screen](size_t i) { return i < screen.size() ? screen[i] : Text(); }, true);
  std::string& m = head.lines;
  m += "\n";
  for (const Text& t : h.source.divisions) m += KeyLine("division", Src(t));
  for (const Text& t : h.source.language) m += KeyLine(std::string(kLanguageKey), Src(t));
  m += "\n";
  head.to = h.end;
  if (!put(std::move(head))) return false;
  size_t k = 0;
  bool ok = true;
  Head ignored;
  ReadUsualLayout(r, ignored, [&](size_t marker, size_t end) {
    if (!ok) return;
    const ArticleSource a = ArticleOfBlock(AtOf(r), marker, end);
    Piece p;
    const std::string rel = ArticleName(++k, count, a.subject);
    p.lines = KeyLine("article", rel);
    p.files.emplace_back(rel, ArticleText(a));
    p.from = marker;
    p.to = end + 1;
    p.article_marker = marker;
    ok = put(std::move(p));
  });
  return ok;
}

// The records list's pieces.  The screens: "-[ ansis ]-" and the lines of
// the four screen files, when none of those is a marker text.
bool ScreensPiece(const Records& r, size_t i, const Text& t, Piece& p) {
  if (!(t == SectionMarker(Section::kScreens)) || i + kScreenLines >= r.size()) return false;
  for (size_t j = i + 1; j <= i + kScreenLines; ++j) {
    if (IsMarkerText(r.At(j))) return false;
  }
  p.lines += "# record " + std::to_string(i) +
             ": the screens\nmarker: " + std::string(SectionName(Section::kScreens)) + "\n";
  ScreenFiles(
      p, [&r, i](size_t line) { return r.At(i + 1 + line); }, false);
  p.to = i + 1 + kScreenLines;
  return true;
}

// An article block as the writer writes one: its marker, its file of head
// and body lines, its end.
bool ArticlePiece(const Records& r, size_t i, const Text& t, size_t& block, size_t blocks,
                  Piece& p) {
  const int number = ArticleNumberOf(t);
  const size_t end = number > 0 ? WrittenBlockEnd(AtOf(r), r.size(), i) : 0;
  if (end == 0) return false;
  const ArticleSource a = ArticleOfBlock(AtOf(r), i, end);
  const std::string rel = ArticleName(++block, blocks, a.subject);
  p.files.emplace_back(rel, ArticleText(a));
  p.lines += "# record " + std::to_string(i) + ": article " + std::to_string(number) + "\n";
  p.lines += "marker: " + std::to_string(number) + "\narticle: " + rel + "\nmarker: end\n";
  p.to = end + 1;
  return true;
}

// A run of empty records, or one record.
void RecordPiece(const Records& r, size_t i, const Text& t, Piece& p) {
  if (t.empty()) {
    size_t j = i;
    while (j < r.size() && r.At(j).empty()) ++j;
    p.lines += "empty: " + std::to_string(j - i) + "\n";
    p.to = j;
    return;
  }
  if (IsMarkerText(t)) {
    p.lines += "# record " + std::to_string(i) + "\n";
    p.lines += KeyLine("marker", Src(Text(MarkerName(t))));
  } else {
    p.lines += KeyLine("text", Src(t));
  }
  p.to = i + 1;
}

// The bytes of a last partial record.
Piece TailPiece(const Records& r) {
  Piece p;
  p.from = p.to = r.size();
  p.tail = true;
  std::string hex;
  for (unsigned char c : r.tail()) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  p.lines = "# the last " + std::to_string(r.tail().size()) + " bytes, less than a record\n";
  p.lines += "tail: " + hex + "\n";
  return p;
}

// The record layout: one piece for each line or group of lines of the
// records list.
bool RecordPieces(const Records& r, const PieceSink& put) {
  Piece top;
  top.files.emplace_back(kManifestName,
                         std::string(kManifestTop) +
                             "# The issue is not laid out as the build lays one out, so "
                             "records.txt gives\n"
                             "# every record in order.\n"
                             "layout: records\n"
                             "records: records.txt\n");
  top.lines =
      "# Every record of the issue, in order: \"text: \" a record's text, \"marker: \" a\n"
      "# marker record, \"empty: \" a run of empty records, \"lines: \" a file's lines,\n"
      "# \"article: \" an article file's header and body lines, \"tail: \" the bytes of a\n"
      "# last partial record.\n";
  if (!put(std::move(top))) return false;
  size_t blocks = 0, block = 0;
  for (size_t i = 0; i < r.size(); ++i) blocks += ArticleNumberOf(r.At(i)) > 0;
  bool screens_done = false;
  for (size_t i = 0; i < r.size();) {
    const Text t = r.At(i);
    Piece p;
    p.from = i;
    if (i == 0) p.lines += "# record 0: the issue label\n";
    if (!screens_done && ScreensPiece(r, i, t, p)) {
      screens_done = true;
    } else if (!ArticlePiece(r, i, t, block, blocks, p)) {
      RecordPiece(r, i, t, p);
    }
    i = p.to;
    if (!put(std::move(p))) return false;
  }
  return r.tail().empty() || put(TailPiece(r));
}

// A batch holds about this many records before the build tries it.
constexpr size_t kBatchRecords = 4096;

// Builds the pieces a batch at a time, in memory, and compares the texts
// with the records they come from.  Plain batches each carry the head
// (the first piece) and their articles, numbered from 1 in the trial build.
class Verifier {
 public:
  Verifier(const Records& r, bool plain) : r_(r), plain_(plain) {}

  bool Add(Piece&& p) {
    if (plain_ && !have_head_) {
      have_head_ = true;
      head_ = std::move(p);
      return true;
    }
    if (!plain_ && !have_head_) {  // the manifest and the list's opening comment
      have_head_ = true;
      head_ = std::move(p);
      return true;
    }
    held_ += p.to - p.from;
    batch_.push_back(std::move(p));
    return held_ < kBatchRecords || Try();
  }
  // The last batch; for the plain form, the head alone when there is no
  // article.
  bool Finish() { return Try(true); }

 private:
  bool Try(bool last = false) {
    if (batch_.empty() && !(plain_ && last && !tried_)) return true;
    tried_ = true;
    MemorySourceFiles files;
    std::string list = head_.lines;
    for (const auto& [rel, content] : head_.files) files.files[rel] = content;
    for (const Piece& p : batch_) {
      list += p.lines;
      for (const auto& [rel, content] : p.files) files.files[rel] = content;
    }
    files.files[plain_ ? kManifestName : kDefaultRecordsName] = std::move(list);
    BuildResult b = BuildMagazine(files);
    const bool ok = !b.diagnostics.HasErrors() && Same(b.data.Bytes());
    batch_.clear();
    held_ = 0;
    return ok;
  }

  // The built records against the file's: for the plain form the head and
  // each article without its marker (numbered anew in the trial), for the
  // record layout the batch's records as they stand.
  bool Same(const std::string& bytes) const {
    const size_t built = bytes.size() / Text::kRecordSize;
    Text t;
    auto at = [&](size_t k) {
      std::memcpy(t.record(), bytes.data() + k * Text::kRecordSize, Text::kRecordSize);
      return t;
    };
    size_t k = 0;
    if (plain_) {
      for (; k < head_.to; ++k) {
        if (k >= built || !(at(k) == r_.At(k))) return false;
      }
    }
    for (const Piece& p : batch_) {
      for (size_t i = p.from; i < p.to; ++i, ++k) {
        if (k >= built) return false;
        if (i == p.article_marker) continue;
        if (!(at(k) == r_.At(i))) return false;
      }
    }
    const bool tail = !batch_.empty() && batch_.back().tail;
    const std::string rest = bytes.substr(built * Text::kRecordSize);
    return k == built && rest == (tail ? r_.tail() : std::string());
  }

  const Records& r_;
  const bool plain_;
  bool have_head_ = false, tried_ = false;
  Piece head_;
  std::vector<Piece> batch_;
  size_t held_ = 0;
};

bool WritePieces(SourceSink& sink, const std::string& list_name,
                 const std::function<bool(const PieceSink&)>& pieces) {
  return pieces([&](Piece&& p) {
           for (const auto& [rel, content] : p.files) {
             if (!sink.Put(rel, content)) return false;
           }
           return sink.Append(list_name, p.lines);
         }) &&
         sink.Finish();
}

}  // namespace

DataFile SplitRecords(const std::string& bytes) {
  DataFile f;
  const size_t whole = bytes.size() / Text::kRecordSize;
  f.records.resize(whole);
  for (size_t i = 0; i < whole; ++i) {
    std::memcpy(f.records[i].record(), bytes.data() + i * Text::kRecordSize, Text::kRecordSize);
  }
  f.tail_bytes = bytes.substr(whole * Text::kRecordSize);
  return f;
}

// A block of consecutive records read from the stream.
struct StreamRecords::Block {
  size_t first = 0;
  std::vector<char> bytes;
};
constexpr size_t kBlockRecords = 2048;
constexpr size_t kBlocksKept = 4;

StreamRecords::StreamRecords(std::istream& in) : in_(in) {
  in_.seekg(0, std::ios::end);
  const std::streamoff size = in_.tellg();
  if (size < 0) {
    failed_ = true;
    return;
  }
  size_ = static_cast<size_t>(size) / Text::kRecordSize;
  tail_.resize(static_cast<size_t>(size) - size_ * Text::kRecordSize);
  in_.seekg(static_cast<std::streamoff>(size_ * Text::kRecordSize));
  in_.read(tail_.data(), static_cast<std::streamsize>(tail_.size()));
  if (!in_) failed_ = true;
}
StreamRecords::~StreamRecords() = default;

Text StreamRecords::At(size_t i) const {
  Text t;
  if (i >= size_) return t;
  size_t b = 0;
  while (b < blocks_.size() && (i < blocks_[b]->first || i >= blocks_[b]->first + kBlockRecords)) {
    ++b;
  }
  if (b == blocks_.size()) {
    if (blocks_.size() < kBlocksKept) {
      blocks_.push_back(std::make_unique<Block>());
      blocks_.back()->bytes.resize(kBlockRecords * Text::kRecordSize);
    }
    b = blocks_.size() - 1;  // the least recently used
    Block& blk = *blocks_[b];
    blk.first = i / kBlockRecords * kBlockRecords;
    const size_t count = std::min(kBlockRecords, size_ - blk.first);
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(blk.first * Text::kRecordSize));
    in_.read(blk.bytes.data(), static_cast<std::streamsize>(count * Text::kRecordSize));
    if (in_.gcount() != static_cast<std::streamsize>(count * Text::kRecordSize)) failed_ = true;
  }
  std::rotate(blocks_.begin(), blocks_.begin() + b, blocks_.begin() + b + 1);
  std::memcpy(t.record(), blocks_[0]->bytes.data() + (i - blocks_[0]->first) * Text::kRecordSize,
              Text::kRecordSize);
  return t;
}

bool MemorySink::Put(const std::string& relative, const std::string& content) {
  files.files[relative] = content;
  return true;
}
bool MemorySink::Append(const std::string& relative, std::string_view content) {
  files.files[relative] += content;
  return true;
}

DirectorySink::DirectorySink(std::filesystem::path dir) : dir_(std::move(dir)) {}
DirectorySink::~DirectorySink() = default;

bool DirectorySink::Prepare(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  return true;
}

bool DirectorySink::Put(const std::string& relative, const std::string& content) {
  const std::filesystem::path p = dir_ / relative;
  Prepare(p);
  if (const int e = ReplaceFile(p, content); e != 0) {
    failed = p.string() + ": " + std::generic_category().message(e);
    return false;
  }
  ++files_;
  return true;
}

bool DirectorySink::Append(const std::string& relative, std::string_view content) {
  FileReplacer* f = nullptr;
  for (auto& [rel, open] : open_) {
    if (rel == relative) f = open.get();
  }
  const std::filesystem::path p = dir_ / relative;
  if (!f) {
    Prepare(p);
    open_.emplace_back(relative, std::make_unique<FileReplacer>());
    f = open_.back().second.get();
    if (const int e = f->Begin(p); e != 0) {
      failed = p.string() + ": " + std::generic_category().message(e);
      return false;
    }
  }
  if (const int e = f->Write(content); e != 0) {
    failed = p.string() + ": " + std::generic_category().message(e);
    return false;
  }
  return true;
}

bool DirectorySink::Finish() {
  for (auto& [rel, f] : open_) {
    if (const int e = f->Commit(); e != 0) {
      failed = (dir_ / rel).string() + ": " + std::generic_category().message(e);
      return false;
    }
    ++files_;
  }
  open_.clear();
  return true;
}

UnpackOutcome UnpackTo(const Records& r, SourceSink& sink) {
  Head head;
  size_t count = 0;
  if (ReadUsualLayout(r, head, [&](size_t, size_t) { ++count; }) &&
      count <= static_cast<size_t>(kMaxArticles)) {
    auto pieces = [&](const PieceSink& put) { return PlainPieces(r, head, count, put); };
    Verifier v(r, true);
    if (pieces([&](Piece&& p) { return v.Add(std::move(p)); }) && v.Finish()) {
      return {WritePieces(sink, kManifestName, pieces), false};
    }
  }
  auto pieces = [&](const PieceSink& put) { return RecordPieces(r, put); };
  Verifier v(r, false);
  if (!pieces([&](Piece&& p) { return v.Add(std::move(p)); }) || !v.Finish()) return {};
  return {WritePieces(sink, kDefaultRecordsName, pieces), true};
}

std::optional<UnpackResult> Unpack(const Records& file) {
  MemorySink sink;
  const UnpackOutcome o = UnpackTo(file, sink);
  if (!o.written) return std::nullopt;
  return UnpackResult{std::move(sink.files), o.records_layout};
}

}  // namespace velmora::tool
