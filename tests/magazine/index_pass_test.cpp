// The article count and the index come from one pass over the file; the
// index still looks for its markers from record 132 on, each after the last.
#include <gtest/gtest.h>

#include "magazine/magazine.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using testing::Loaded;
using testing::ScratchDir;
using testing::TestIssue;

ArticleSource Plain() {
  ArticleSource a;
  a.division = "news";
  a.author = "a";
  a.subject = "s";
  a.date = "d";
  return a;
}

TEST(ArticleIndex, CountFromRecordOneIndexFromRecord132) {
  // "-[ 1 ]-" at record 1 starts the count; the index takes the "-[ 1 ]-"
  // after record 132.  Then "-[ 2 ]-" and "-[ 3 ]-" serve both; a "-[ 2 ]-"
  // between the two "-[ 1 ]-" is counted but stands before the index's 1.
  MagazineSource s = TestIssue();
  s.articles.clear();
  MagazineWriter w;
  w.Record("T1").Article(1, Plain()).Article(2, Plain()).Marker("ansis");
  for (const Text& t : s.screen_lines) w.Record(t);
  w.Section("divisions", s.divisions).Section("language", s.language).PadTo(140);
  w.Article(1, Plain()).Article(3, Plain());
  const int32_t two = w.RecordCount();
  w.Article(2, Plain());
  const int32_t three_again = w.RecordCount();
  w.Article(3, Plain());
  ScratchDir dir;
  testing::WriteIssue(dir.path(), w);
  Loaded l(dir.path());
  EXPECT_EQ(l.ctx.mag.ArticleCount, 3);  // 1 and 2 at the start, then the first 3
  EXPECT_EQ(l.ctx.mag.ArticleStartOf(1), 140);
  EXPECT_EQ(l.ctx.mag.ArticleStartOf(2), two);
  EXPECT_EQ(l.ctx.mag.ArticleStartOf(3), three_again);
}

}  // namespace
}  // namespace velmora
