// Opening an article reads from the record where start-up saw its marker
// first, and copies what the scan from the first record would: whatever
// marker texts stand before the article, and whatever happened to the file
// since start-up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "magazine/magazine.h"
#include "support/fixture.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

using testing::Loaded;
using testing::ScratchDir;
using testing::TestIssue;

ArticleSource Plain(std::vector<Text> body = {}) {
  ArticleSource a{"news", "a", "s", "d", std::move(body)};
  return a;
}

// The issue's records up to the first article, with `screen_line` as the
// title screen's first line.
MagazineWriter Head(const Text& label, const Text& screen_line) {
  MagazineSource s = TestIssue();
  MagazineWriter w;
  w.Record(label).Marker("ansis");
  w.Record(screen_line);
  for (size_t i = 1; i < s.screen_lines.size(); ++i) w.Record(s.screen_lines[i]);
  w.Section("divisions", s.divisions).Section("language", s.language).PadTo(kFirstArticleRecord);
  return w;
}

// The data file's records, as they stand now.
std::vector<Text> Records(const std::filesystem::path& file) {
  const std::string bytes = testing::ReadFile(file);
  std::vector<Text> r(bytes.size() / Text::kRecordSize);
  for (size_t i = 0; i < r.size(); ++i) {
    std::memcpy(r[i].record(), bytes.data() + i * Text::kRecordSize, Text::kRecordSize);
  }
  return r;
}

// The viewer's copy of article k as the scan from record 0 makes it: the
// head after the first record holding the marker, then every record from
// the date line on while the last one is not the end.
struct Copy {
  ArticleHead head;
  std::vector<Text> work;
};

Copy ScanCopy(const std::vector<Text>& r, int32_t k) {
  size_t i = 0;
  while (i < r.size() && !(r[i] == ArticleMarker(k))) ++i;
  Copy c;
  Text* head[] = {&c.head.division, &c.head.author, &c.head.subject, &c.head.date};
  for (Text* h : head) *h = r.at(++i);
  while (!(r.at(i) == EndMarker())) c.work.push_back(r.at(++i));
  return c;
}

Copy MagazineCopy(Magazine& mag, int32_t k) {
  RecordFile work(2);
  mag.CreateWorkFile(work, kViewFileName);
  Copy c;
  c.head = mag.CopyArticle(k, work);
  work.Seek(0);
  while (!work.AtEnd()) c.work.push_back(work.Read());
  work.Close();
  return c;
}

void ExpectCopyAsScan(Magazine& mag, const std::filesystem::path& file, int32_t k) {
  const Copy want = ScanCopy(Records(file), k);
  const Copy got = MagazineCopy(mag, k);
  EXPECT_EQ(got.head.division, want.head.division) << "article " << k;
  EXPECT_EQ(got.head.author, want.head.author) << "article " << k;
  EXPECT_EQ(got.head.subject, want.head.subject) << "article " << k;
  EXPECT_EQ(got.head.date, want.head.date) << "article " << k;
  EXPECT_EQ(got.work, want.work) << "article " << k;
}

TEST(ArticleOpenings, EndWhereTheScanEnds) {
  struct Case {
    const char* what;
    std::function<MagazineWriter()> make;
  };
  const Case cases[] = {
      {"the usual layout",
       [] {
         MagazineWriter w = Head("T1", "title");
         for (int k = 1; k <= 4; ++k) w.Article(k, Plain({"line"}));
         return w;
       }},
      {"a marker text among the screens and as the label",
       [] {
         MagazineWriter w = Head("-[ 1 ]-", "-[ 3 ]-");
         for (int k = 1; k <= 4; ++k) w.Article(k, Plain());
         return w;
       }},
      {"a later article's marker as a body line",
       [] {
         MagazineWriter w = Head("T1", "title");
         w.Article(1, Plain({"-[ 4 ]-", "-[ 2 ]-"}));
         for (int k = 2; k <= 4; ++k) w.Article(k, Plain());
         return w;
       }},
      {"duplicates, out of order",
       [] {
         MagazineWriter w = Head("T1", "title");
         w.Article(1, Plain()).Article(3, Plain()).Article(2, Plain()).Article(3, Plain());
         w.Article(2, Plain());
         return w;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    testing::WriteIssue(dir.path(), c.make());
    Loaded l(dir.path());
    ASSERT_GT(l.mag.ArticleCount, 0);
    for (int32_t k = 1; k <= l.mag.ArticleCount; ++k) {
      ExpectCopyAsScan(l.mag, dir / "VELMORA.DAT", k);
    }
  }
}

// Overwrites record n of the data file in place.
void Overwrite(const std::filesystem::path& file, int32_t n, const Text& text) {
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.is_open());
    f.seekp(int64_t{n} * Text::kRecordSize);
    f.write(reinterpret_cast<const char*>(text.record()), Text::kRecordSize);
    ASSERT_TRUE(f.good());
  }
  // Another time of change, whatever the clock's grain.
  std::filesystem::last_write_time(file,
                                   std::filesystem::file_time_type{} + std::chrono::seconds(1));
}

TEST(ArticleOpenings, AFileChangedSinceStartUpIsScanned) {
  ScratchDir dir;
  MagazineWriter w = Head("T1", "title");
  for (int k = 1; k <= 3; ++k) w.Article(k, Plain({"body " + std::to_string(k)}));
  testing::WriteIssue(dir.path(), w);
  Loaded l(dir.path());
  Magazine& mag = l.mag;
  const std::filesystem::path file = dir / "VELMORA.DAT";
  const int32_t third = mag.ArticleStartOf(3);
  ASSERT_GT(third, 0);
  // Fills the read buffer with the file as start-up saw it.
  ExpectCopyAsScan(mag, file, 3);

  // Article 3's marker now also stands as the title's first line: the scan
  // finds it there (its head is the title's next lines); the note no longer
  // holds.
  Overwrite(file, 2, ArticleMarker(3));
  ExpectCopyAsScan(mag, file, 3);

  // The noted record no longer holds its marker: read from the first
  // record, which finds the one the file holds now, one record later.
  Overwrite(file, 2, Text("title"));
  Overwrite(file, third, Text("gone"));
  Overwrite(file, third + 1, ArticleMarker(3));
  ExpectCopyAsScan(mag, file, 3);
  EXPECT_EQ(MagazineCopy(mag, 3).head.division, Text("a"));
}

}  // namespace
}  // namespace velmora
