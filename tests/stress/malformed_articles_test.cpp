// Malformed articles met through the whole program: each ends as the
// failure table of the data file says, after the exit handler, or reads on.
#include <gtest/gtest.h>

#include <functional>

#include "support/fixture.h"

namespace velmora {
namespace {

using testing::DirEntries;
using testing::ScratchDir;
using testing::TestIssue;

using testing::Trimmed;

// The test issue with its articles written by `articles` in place of the
// usual blocks.
MagazineWriter IssueWith(const std::function<void(MagazineWriter&)>& articles) {
  // The sample issue without its articles, laid out with every other section in place.
  MagazineSource s = TestIssue();
  s.articles.clear();
  MagazineWriter w = LayOut(s);
  // The article blocks come after the whole layout, so they are the last records in the file.
  articles(w);
  return w;
}

// An article's head: its number as a marker, then four records for division, author, subject and
// date.
void Head(MagazineWriter& w, int n, const char* division, const char* subject) {
  w.Marker(std::to_string(n)).Record(division).Record("ann").Record(subject).Record("01/02/93");
}

struct Case {
  const char* name;
  MagazineWriter file;
  std::function<void(Headless&)> keys;
  int status;
  const char* report;
};

TEST(MalformedArticles, EndAsTheFailureTableSays) {
  const Case cases[] = {
      {"the file ends before an article's date line", IssueWith([](MagazineWriter& w) {
         Head(w, 1, "news", "first");
         w.Record("line 1").End();
         // The file ends after the author, while the list still expects the subject and the date.
         w.Marker("2").Record("news").Record("bob");  // no subject, no date
       }),
       // The list reads every article's head lines.
       [](Headless& h) { h.Key('x').Enter(); }, 100, "Runtime error 100 at 0002:0003.\n"},
      {"the last article without its end record", IssueWith([](MagazineWriter& w) {
         Head(w, 1, "news", "first");
         w.Record("line 1").End();
         Head(w, 2, "news", "second");
         // No end record, so reading this body runs on to the end of the file.
         w.Record("line 1");
       }),
       [](Headless& h) { h.Key('x').Enter().Down().Enter(); }, 100,
       "Runtime error 100 at 0002:0003.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    testing::WriteIssue(dir.path(), c.file);
    Headless h;
    c.keys(h);
    RunResult r = testing::Run(dir.path(), h);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.report, c.report);
    // 22 characters is the bracketed name and version at the start of the banner, and that is all
    // that is compared.
    EXPECT_EQ(Trimmed(RowText(h.Screen(), 1)).substr(0, 22), "[velmora version 2.0b]");
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"VELMORA.DAT"});
  }
}

// An article that lacks its end record is not an error as long as a later end record exists in the
// file.
TEST(MalformedArticles, AnArticleWithoutItsEndReadsOnToTheNextEnd) {
  ScratchDir dir;
  testing::WriteIssue(dir.path(), IssueWith([](MagazineWriter& w) {
                        Head(w, 1, "news", "first");
                        w.Record("line 1");
                        Head(w, 2, "news", "second");
                        w.Record("its line").End();
                      }));
  Headless h;
  // Two Enters open the first article of the news division, the one with no end record.
  h.Key('x').Enter().Enter().Snapshot("view");
  EXPECT_EQ(testing::Run(dir.path(), h).status, 255);
  const ScreenModel& view = h.SnapshotOf("view");
  // After its own line, the first article shows the second article's marker and head records as
  // text, then that article's body, down to the shared end record.
  const char* lines[] = {"line 1", "-[ 2 ]-", "news", "ann", "second", "01/02/93", "its line"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Trimmed(RowText(view, 7 + i)), lines[i]) << "row " << 7 + i;
  // The body stops at that end record: row 14 is blank.
  EXPECT_EQ(Trimmed(RowText(view, 14)), "");
}

}  // namespace
}  // namespace velmora
