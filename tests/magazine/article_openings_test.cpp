// Opening an article seeks to the record that start-up noted, and ends
// where the scan from the first record would: whatever marker texts stand
// before the article, and whatever happened to the file since start-up.
#include "magazine/article_openings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "magazine/magazine.h"
#include "support/fixture.h"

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

// Where the viewer's scan from the first record ends for article k.
int32_t ScanEnd(Magazine& mag, int32_t k) {
  mag.MagFile.Seek(0);
  mag.SeekMarker(mag.MagFile, ArticleMarker(k));
  return mag.MagFile.Position();
}

void ExpectOpeningsAsScan(Magazine& mag) {
  ASSERT_GT(mag.ArticleCount, 0);
  for (int32_t k = 1; k <= mag.ArticleCount; ++k) {
    mag.SeekArticle(k);
    const int32_t seek = mag.MagFile.Position();
    EXPECT_EQ(mag.LineBuf, ArticleMarker(k));
    EXPECT_EQ(seek, ScanEnd(mag, k)) << "article " << k;
  }
}

TEST(ArticleOpenings, MarkerNumbers) {
  const std::pair<const char*, int32_t> cases[] = {
      {"-[ 1 ]-", 1},   {"-[ 5000 ]-", 5000},  {"-[ 5001 ]-", 0},
      {"-[ 01 ]-", 0},  {"-[ 0 ]-", 0},        {"-[ 1a ]-", 0},
      {"-[ end ]-", 0}, {"-[  1 ]-", 0},       {"-[ 12 ]- ", 0},
      {"", 0},          {"-[ 99999999 ]-", 0},
  };
  for (const auto& [text, k] : cases) EXPECT_EQ(ArticleMarkerNumber(Text(text)), k) << text;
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
    ExpectOpeningsAsScan(l.ctx.mag);
  }
}

// Overwrites record n of the data file in place.
void Overwrite(const std::filesystem::path& file, int32_t n, const Text& text) {
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, text.record(), Text::kRecordSize, int64_t{n} * Text::kRecordSize),
            Text::kRecordSize);
  // A later time of change, whatever the clock's grain.
  const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

TEST(ArticleOpenings, AFileChangedSinceStartUpIsScanned) {
  ScratchDir dir;
  MagazineWriter w = Head("T1", "title");
  for (int k = 1; k <= 3; ++k) w.Article(k, Plain({"body"}));
  testing::WriteIssue(dir.path(), w);
  Loaded l(dir.path());
  Magazine& mag = l.ctx.mag;
  const int32_t third = mag.ArticleStartOf(3);
  ASSERT_GT(third, 0);

  // Article 3's marker now also stands as the title's first line: the scan
  // finds it there; the note no longer holds.
  Overwrite(dir / "VELMORA.DAT", 2, ArticleMarker(3));
  mag.SeekArticle(3);
  EXPECT_EQ(mag.MagFile.Position(), 3);
  EXPECT_EQ(mag.LineBuf, ArticleMarker(3));

  // The noted record no longer holds its marker: read from the first
  // record, which finds the one the file holds now.
  Overwrite(dir / "VELMORA.DAT", 2, Text("title"));
  Overwrite(dir / "VELMORA.DAT", third, Text("gone"));
  Overwrite(dir / "VELMORA.DAT", third + 1, ArticleMarker(3));
  mag.SeekArticle(3);
  EXPECT_EQ(mag.MagFile.Position(), third + 2);
}

TEST(ArticleOpenings, TheNoteIsTrustedOnlyForTheStampItWasTakenWith) {
  ArticleOpenings o;
  FileStamp stamp;
  stamp.inode = 7;
  stamp.size = 4096;
  o.Start(stamp);
  o.Note(ArticleMarker(2), 10);
  o.Note(ArticleMarker(2), 20);
  o.Note(ArticleMarker(1), 30);
  o.Keep(2);
  EXPECT_EQ(o.FirstRecordOf(1, stamp), 30);
  EXPECT_EQ(o.FirstRecordOf(2, stamp), 10);
  EXPECT_EQ(o.FirstRecordOf(3, stamp), -1);  // past the count
  FileStamp later = stamp;
  later.modified_ns = 1;
  EXPECT_EQ(o.FirstRecordOf(1, later), -1);
  ArticleOpenings unknown;
  unknown.Start(FileStamp{});
  unknown.Note(ArticleMarker(1), 5);
  unknown.Keep(1);
  EXPECT_EQ(unknown.FirstRecordOf(1, FileStamp{}), -1);
}

}  // namespace
}  // namespace velmora
