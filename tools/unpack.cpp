#include "unpack.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "build.h"
#include "magazine/markers.h"
#include "rules.h"
#include "screen/codes.h"
#include "source_text.h"

namespace velmora::tool {
namespace {

constexpr int kAfterScreens = 1 + 1 + kScreenLines;  // label, marker, lines

struct ScreenPart {
  const char* key;
  int rows;
};
constexpr std::array<ScreenPart, 4> kScreenParts = {{{"title", kTitleScreen.lines},
                                                     {"header", kHeaderScreen.lines},
                                                     {"menu", kMainMenuScreen.lines},
                                                     {"help", kHelpScreen.lines}}};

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

}  // namespace

DataFile SplitRecords(const std::string& bytes) {
  DataFile f;
  const size_t whole = bytes.size() / Text::kRecordSize;
  f.records.resize(whole);
  for (size_t i = 0; i < whole; ++i) {
    std::memcpy(f.records[i].record(), bytes.data() + i * Text::kRecordSize, Text::kRecordSize);
  }
  f.tail = bytes.substr(whole * Text::kRecordSize);
  return f;
}

std::optional<MagazineSource> ReadUsualLayout(const DataFile& file) {
  const std::vector<Text>& r = file.records;
  const size_t n = r.size();
  if (!file.tail.empty() || n < kAfterScreens + 1 || !(r[1] == MarkerText("ansis"))) {
    return std::nullopt;
  }
  MagazineSource s;
  s.issue_label = r[0];
  s.screen_lines.assign(r.begin() + 2, r.begin() + kAfterScreens);
  size_t i = kAfterScreens;
  auto section = [&](std::string_view name, std::vector<Text>& lines) {
    if (i >= n || !(r[i] == MarkerText(name))) return false;
    for (++i; i < n && !(r[i] == EndMarker()); ++i) lines.push_back(r[i]);
    if (i >= n) return false;
    ++i;
    return true;
  };
  if (!section("divisions", s.divisions) || !section("language", s.language)) return std::nullopt;
  // Empty records up to record 132, when the sections end before it.
  for (; i < static_cast<size_t>(kFirstArticleRecord); ++i) {
    if (i >= n || !r[i].empty()) return std::nullopt;
  }
  for (int32_t k = 1; i < n; ++k) {
    if (!(r[i] == ArticleMarker(k)) || i + 4 >= n) return std::nullopt;
    ArticleSource a{r[i + 1], r[i + 2], r[i + 3], r[i + 4], {}};
    for (i += 5; i < n && !(r[i] == EndMarker()); ++i) a.body.push_back(r[i]);
    if (i >= n) return std::nullopt;
    ++i;
    s.articles.push_back(std::move(a));
  }
  return s;
}

MemorySourceFiles PlainSources(const MagazineSource& s) {
  MemorySourceFiles out;
  std::string m =
      "# The sources of one issue of the magazine (velmora-mag --help tells the format).\n";
  m += KeyLine("label", Src(s.issue_label));
  size_t line = 0;
  for (const ScreenPart& p : kScreenParts) {
    const std::string rel = std::string("screens/") + p.key + ".txt";
    m += KeyLine(p.key, rel);
    size_t used = 0;
    for (int row = 0; row < p.rows; ++row) {
      if (line + row < s.screen_lines.size() && !s.screen_lines[line + row].empty()) used = row + 1;
    }
    std::string content;
    for (size_t row = 0; row < used; ++row) content += Src(s.screen_lines[line + row]) + "\n";
    out.files[rel] = content;
    line += p.rows;
  }
  m += "\n";
  for (const Text& t : s.divisions) m += KeyLine("division", Src(t));
  for (const Text& t : s.language) m += KeyLine("language", Src(t));
  m += "\n";
  for (size_t k = 0; k < s.articles.size(); ++k) {
    const std::string rel = ArticleName(k + 1, s.articles.size(), s.articles[k].subject);
    m += KeyLine("article", rel);
    out.files[rel] = ArticleText(s.articles[k]);
  }
  out.files[kManifestName] = m;
  return out;
}

MemorySourceFiles RecordSources(const DataFile& file) {
  const std::vector<Text>& r = file.records;
  const size_t n = r.size();
  MemorySourceFiles out;
  out.files[kManifestName] =
      "# The sources of one issue of the magazine (velmora-mag --help tells the format).\n"
      "# The issue is not laid out as the build lays one out, so records.txt gives\n"
      "# every record in order.\n"
      "layout: records\n"
      "records: records.txt\n";
  std::string list =
      "# Every record of the issue, in order: \"text: \" a record's text, \"marker: \" a\n"
      "# marker record, \"empty: \" a run of empty records, \"lines: \" a file's lines,\n"
      "# \"article: \" an article file's header and body lines, \"tail: \" the bytes of a\n"
      "# last partial record.\n";
  size_t blocks = 0;
  for (size_t i = 0; i < n; ++i) blocks += ArticleNumberOf(r[i]) > 0;
  bool screens_done = false;
  size_t block = 0;
  for (size_t i = 0; i < n;) {
    const Text& t = r[i];
    if (i == 0) list += "# record 0: the issue label\n";
    if (!screens_done && t == MarkerText("ansis") && i + kScreenLines < n) {
      bool clean = true;
      for (size_t j = i + 1; j <= i + kScreenLines; ++j) clean = clean && !IsMarkerText(r[j]);
      if (clean) {
        screens_done = true;
        list += "# record " + std::to_string(i) + ": the screens\nmarker: ansis\n";
        size_t line = i + 1;
        for (const ScreenPart& p : kScreenParts) {
          const std::string rel = std::string("screens/") + p.key + ".txt";
          std::string content;
          for (int row = 0; row < p.rows; ++row) content += Src(r[line++]) + "\n";
          out.files[rel] = content;
          list += "lines: " + rel + "\n";
        }
        i = line;
        continue;
      }
    }
    if (const int number = ArticleNumberOf(t); number > 0 && i + 4 < n) {
      size_t end = i + 1;
      while (end < n && !(r[end] == EndMarker())) ++end;
      if (end < n && end >= i + 5) {
        ArticleSource a{r[i + 1], r[i + 2], r[i + 3], r[i + 4], {}};
        a.body.assign(r.begin() + i + 5, r.begin() + end);
        const std::string rel = ArticleName(++block, blocks, a.subject);
        out.files[rel] = ArticleText(a);
        list += "# record " + std::to_string(i) + ": article " + std::to_string(number) + "\n";
        list += "marker: " + std::to_string(number) + "\narticle: " + rel + "\nmarker: end\n";
        i = end + 1;
        continue;
      }
    }
    if (t.empty()) {
      size_t j = i;
      while (j < n && r[j].empty()) ++j;
      list += "empty: " + std::to_string(j - i) + "\n";
      i = j;
      continue;
    }
    if (IsMarkerText(t)) {
      list += "# record " + std::to_string(i) + "\n";
      list += KeyLine("marker", Src(Text(t.view().substr(3, t.size() - 6))));
    } else {
      list += KeyLine("text", Src(t));
    }
    ++i;
  }
  if (!file.tail.empty()) {
    std::string hex;
    for (unsigned char c : file.tail) {
      char b[3];
      std::snprintf(b, sizeof b, "%02x", c);
      hex += b;
    }
    list += "# the last " + std::to_string(file.tail.size()) + " bytes, less than a record\n";
    list += "tail: " + hex + "\n";
  }
  out.files[kDefaultRecordsName] = list;
  return out;
}

bool SameTexts(const DataFile& a, const DataFile& b) {
  if (a.records.size() != b.records.size() || a.tail != b.tail) return false;
  for (size_t i = 0; i < a.records.size(); ++i) {
    if (!(a.records[i] == b.records[i])) return false;
  }
  return true;
}

std::optional<UnpackResult> Unpack(const DataFile& file) {
  auto gives_back = [&](const MemorySourceFiles& files) {
    BuildResult r = BuildMagazine(files);
    return !r.diagnostics.HasErrors() && SameTexts(SplitRecords(r.data.Bytes()), file);
  };
  if (std::optional<MagazineSource> s = ReadUsualLayout(file)) {
    UnpackResult plain{PlainSources(*s), false};
    if (gives_back(plain.files)) return plain;
  }
  UnpackResult records{RecordSources(file), true};
  if (gives_back(records.files)) return records;
  return std::nullopt;
}

}  // namespace velmora::tool
