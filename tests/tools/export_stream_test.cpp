// The export read from the file record by record gives the pages that the
// whole file in memory gives, holding one article's body at a time.
#include <gtest/gtest.h>

#include "export.h"
#include "magazine/markers.h"
#include "magazine/writer.h"
#include "reader_view.h"
#include "support/fixture.h"

namespace velmora::tool {
namespace {

ArticleSource Plain(std::vector<Text> body) {
  return ArticleSource{"news", "a", "s", "d", std::move(body)};
}

// Markers where the reader would not expect them: in the screens, in a
// body, twice, an article whose date line ends it, a file that ends inside
// an article and a last partial record.
MagazineWriter Tricky() {
  MagazineSource s = velmora::testing::TestIssue();
  MagazineWriter w;
  w.Record("T1").Marker("ansis").Record(ArticleMarker(2));
  for (size_t i = 1; i < s.screen_lines.size(); ++i) w.Record(s.screen_lines[i]);
  w.Section("divisions", s.divisions).Section("language", s.language).PadTo(kFirstArticleRecord);
  w.Article(1, Plain({"one", ArticleMarker(3), "x"}));
  w.Article(2, Plain({"two"})).Article(3, Plain({"three"}));
  w.Marker("4").Record("news").Record("a").Record("s").End();
  w.Article(4, Plain({"again"}));
  w.Marker("5").Record("news").Record("a").Record("s").Record("d").Record("cut");
  w.RawBytes("partial");
  return w;
}

TEST(ExportStream, FromTheFileAsFromMemoryOneBodyAtATime) {
  velmora::testing::ScratchDir dir;
  const MagazineWriter w = Tricky();
  ASSERT_TRUE(w.WriteTo(dir / "M.DAT"));
  const ReaderView whole = ViewAsReader(SplitRecords(w.Bytes()));
  ASSERT_EQ(whole.articles.size(), 5u);

  FileRecords records;
  ASSERT_TRUE(records.Open(dir / "M.DAT"));
  ReaderView view = ViewHeads(records);
  int loads = 0;
  const BodyLoader load = [&](ViewedArticle& a) {
    for (const ViewedArticle& other : view.articles) EXPECT_TRUE(other.body.empty());
    LoadBody(records, a);
    ++loads;
  };
  for (const bool html : {true, false}) {
    Pages streamed;
    const PageSink into = [&](const std::string& name, const std::string& content) {
      streamed[name] = content;
      return true;
    };
    ASSERT_TRUE(html ? StreamHtml(view, load, into) : StreamText(view, load, into));
    EXPECT_EQ(streamed, html ? ExportHtml(whole) : ExportText(whole));
  }
  EXPECT_EQ(loads, 10);
  EXPECT_FALSE(records.failed());
}

}  // namespace
}  // namespace velmora::tool
