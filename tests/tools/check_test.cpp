/*
 * Tests the magazine-file checker by laying out a clean issue, spoiling it in one way per case,
 * and asserting that CheckBytes reports a problem at the expected record, with the expected
 * severity and message fragment. StructureCases covers broken sections, markers and article
 * numbering. LimitCases covers texts beyond the reader's widths and counts. ExpectCases runs
 * either list. Record numbers follow LayOut's order: label at 0, screens marker at 1, the 81
 * screen lines at 2 to 82, divisions at 83 to 86, language at 87 to 89, and articles from
 * kFirstArticleRecord, 132, so the clean issue ends at record 152.
 */
#include "check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "magazine/markers.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

// A small issue that the check finds clean.
MagazineSource Clean() {
  MagazineSource s;
  s.issue_label = "V01";
  // Short lines, clear of the parts that the reader draws over.
  for (int i = 1; i <= 81; ++i) s.screen_lines.push_back("`1F" + std::to_string(i));
  s.divisions = {"News", "`0BLetters"};
  s.language = {"Quit"};
  // The articles' division fields differ from the titles in case, and in `0b against `0B, yet the
  // clean check passes because letters a-z are compared as capitals. Article 2 has no body, so the
  // three articles take 8, 6 and 7 records.
  s.articles = {{"news", "Ann", "First", "01/02/24", {"one", "|14two"}},
                {"`0bLETTERS", "Bob", "Second", "02/02/24", {}},
                {"NEWS", "Cy", "Third", "03/02/24", {"three"}}};
  return s;
}

// Formats with "F" as the file name so that a failed expectation prints every problem found.
std::string Show(const CheckReport& r) {
  return FormatText("F", r);
}

TEST(Check, TheCleanIssueAndTheBuiltSourcesHaveNoProblem) {
  // The three articles take records 132 to 152: 8, 6 and 7 records.
  const CheckReport r = CheckBytes(LayOut(Clean()).Bytes());
  EXPECT_TRUE(r.problems.empty()) << Show(r);
  EXPECT_EQ(r.ExitStatus(), 0);
  EXPECT_EQ(r.articles, 3);
  EXPECT_EQ(r.divisions, 2);
}

// One spoiled file and the problem it must produce: its record, whether it is an error or a
// warning, and a fragment the message must contain.
struct Case {
  const char* what;
  std::string bytes;
  int32_t record;  // -1: the file as a whole
  bool error;
  const char* message;  // part of the message
};

std::vector<Case> StructureCases() {
  const MagazineSource c = Clean();
  std::vector<Case> v;
  auto add = [&](const char* what, const MagazineWriter& w, int32_t record, bool error,
                 const char* message) {
    v.push_back({what, w.Bytes(), record, error, message});
  };
  // Writes the screens marker and only the first lines of the clean screens, so a case can cut
  // them short.
  auto with_screens = [&](MagazineWriter& w, int lines) {
    w.Marker("ansis");
    for (int i = 0; i < lines; ++i) w.Record(c.screen_lines[i]);
    return std::ref(w);
  };
  {
    MagazineWriter w = LayOut(c);
    // Three stray bytes after 153 full records leave a partial record.
    w.RawBytes("xyz");
    add("size not a multiple of 256", w, -1, true,
        "is not a multiple of 256: the reader stops with error 100 at start-up");
  }
  // An empty writer gives a file of zero bytes.
  add("no record 0", MagazineWriter(), -1, true, "shorter than one record");
  {
    MagazineWriter w;
    w.Record("V01");
    with_screens(w, 81);
    w.Section("divisions", c.divisions);
    add("no language section", w, -1, true,
        "no language section (\"-[ language ]-\"): the reader stops with error 100 at start-up");
  }
  {
    MagazineWriter w;
    w.Record("V01");
    with_screens(w, 81);
    w.Section("language", c.language).Marker("divisions").Record("News");
    // Record 86 is the divisions marker: the language marker, its one line and its end take 83 to
    // 85, after the screen lines at 2 to 82.
    add("divisions not closed", w, 86, true, "the divisions section has no \"-[ end ]-\"");
  }
  {
    MagazineWriter w;
    w.Record("V01");
    with_screens(w, 30);
    w.Section("divisions", c.divisions).Section("language", c.language);
    for (int i = 0; i < 60; ++i) w.Record("");
    // With 30 screen lines at records 2 to 31, the divisions marker falls at record 32. The reader
    // still takes 81 lines, so this record and the 50 after it are drawn as screens: 30 + 51 = 81.
    add("fewer than 81 screen lines", w, 32, true,
        "only 30 of its 81 lines before the marker text \"-[ divisions ]-\": the reader draws "
        "this record and the 50 after it as screen lines, from row 6 of the article header");
  }
  {
    MagazineWriter w;
    w.Record("V01").Section("divisions", c.divisions).Section("language", c.language);
    with_screens(w, 70);
    // The sections come first here, divisions at 1 to 4 and language at 5 to 7, so the screens
    // marker sits at record 8 and only 70 lines follow it.
    add("file ends in the screens", w, 8, true,
        "the file ends after 70 of the 81 screen lines: the reader stops with error 100 when it "
        "draws the help screen (when the help key is pressed)");
  }
  {
    MagazineSource s = c;
    s.language.clear();
    // The empty section is reported at its marker, record 87.
    add("language section without lines", LayOut(s), 87, true, "the language section has no line");
  }
  {
    MagazineWriter w;
    w.Record("V01");
    with_screens(w, 81);
    w.Section("divisions", c.divisions).Section("language", c.language);
    w.Article(1, c.articles[0]).Article(2, c.articles[1]);
    // Articles 1 and 2 start at record 90, right after the language end at 89. PadTo moves only
    // article 3 to record 132.
    w.PadTo(kFirstArticleRecord).Article(3, c.articles[2]);
    add("article marker before record 132", w, 90, true,
        "article 1's marker stands at record 90, before record 132");
    add("... so the index finds none", w, 90, true,
        "articles 1 to 3 cannot be found by the article index");
  }
  {
    MagazineWriter w = LayOut(c);
    // Article 5's marker lands at 153, the first record after the clean issue. The numbers run 5,
    // 6, 4, so the jump from 3 to 5 comes first.
    w.Article(5, c.articles[0]).Article(6, c.articles[0]).Article(4, c.articles[0]);
    add("a gap in the numbers", w, 153, true,
        "the numbering jumps from 3 to 5 here: articles 5 to 6 (2 blocks from this record on) "
        "are never counted, listed or reached (the reader counts 4)");
  }
  {
    MagazineWriter w = LayOut(c);
    // Records 153 to 156 hold the marker, the division and author lines, and the end record where
    // the fault is reported.
    w.Record(ArticleMarker(4)).Record("News").Record("Dee").End();
    add("article without its header lines", w, 156, true,
        "article 4 has 2 of its four header lines before the marker text \"-[ end ]-\"");
  }
  {
    MagazineWriter w = LayOut(c);
    // Five records fill article 4's four header lines and one body line at 154 to 158, so article
    // 5's marker at 159 comes before any end record.
    w.Record(ArticleMarker(4)).Record("News").Record("Dee").Record("s").Record("d").Record("x");
    w.Article(5, c.articles[0]);
    add("article without its end record", w, 159, true,
        "article 4 has no \"-[ end ]-\" before the marker of article 5: the viewer shows that "
        "marker and the lines after it");
  }
  {
    MagazineWriter w = LayOut(c);
    w.Record(ArticleMarker(4)).Record("News").Record("Dee").Record("s").Record("d").Record("x");
    add("last article without its end record", w, 153, true,
        "article 4 has no \"-[ end ]-\": the viewer stops with error 100 when it opens the "
        "article");
  }
  {
    MagazineWriter w = LayOut(c);
    // The file stops after the division and author lines at 154 and 155.
    w.Record(ArticleMarker(4)).Record("News").Record("Dee");
    add("file ends in an article's header", w, 153, true,
        "the file ends before article 4's date line: the reader stops with error 100");
  }
  {
    MagazineSource s = c;
    // The extra line lands at record 89, after "Quit" at 88.
    s.language.push_back("-[ 7 ]-");
    add("marker text in a section's lines", LayOut(s), 89, true,
        "line 2 of the language section is the marker text \"-[ 7 ]-\", which is reserved: the "
        "article count takes it for the marker of article 7 if that number comes next");
  }
  {
    MagazineWriter w = LayOut(c);
    // A second section is only a warning, reported at its own marker, record 153.
    w.Marker("divisions").Record("Later").End();
    add("a second section", w, 153, false,
        "a second \"-[ divisions ]-\": the reader uses only the first, at record 83");
  }
  {
    MagazineWriter w = LayOut(c);
    w.Article(2, c.articles[0]);
    add("a repeated number", w, 153, false, "a second marker of article 2");
  }
  return v;
}

std::vector<Case> LimitCases() {
  const MagazineSource c = Clean();
  std::vector<Case> v;
  auto add = [&](const char* what, const MagazineSource& s, int32_t record, bool error,
                 const char* message) {
    v.push_back({what, LayOut(s).Bytes(), record, error, message});
  };
  {
    MagazineSource s = c;
    for (int i = 0; i < 200; ++i) s.divisions.push_back("d" + std::to_string(i));
    // The 2 clean divisions plus 200 more give 202 lines from record 84 on. Record 84 + 199 holds
    // the 200th, the first beyond 199.
    add("more than 199 divisions", s, 84 + 199, true,
        "more than 199 division lines: the reader's menu holds 199");
  }
  {
    MagazineSource s = c;
    s.issue_label = "V001";
    add("label over 3", s, 0, false,
        "the issue label takes 4 columns; the status bar has room for 3");
    // The explicit length keeps all four bytes. The newline and the carriage return are the two
    // control bytes.
    s.issue_label = std::string("a\nb\r", 4);
    add("control bytes in the label", s, 0, false,
        "the issue label holds 2 control bytes (first \"␊\"): the status bar shows each as a "
        "symbol (\"◙\") in a cell of its own");
  }
  {
    MagazineSource s = c;
    s.divisions[1] = std::string(61, 'L');
    add("division title over 60", s, 85, false,
        "division 2: the division title has 61 characters: the menu keeps its first 60");
    add("... and too wide for the menu", s, 85, false,
        "division 2: the menu item takes 60 columns; the division menu is 29 wide");
  }
  {
    MagazineSource s = c;
    // Article 2's marker is at 140, after article 1's 8 records from 132, so its author, subject
    // and date lines are at 142, 143 and 144.
    s.articles[1].author = "Bartholomew Bobbins";
    s.articles[1].subject = std::string(46, 's');
    s.articles[1].date = "2024-02-02";
    add("author over 15", s, 142, false,
        "article 2, author: the author has 19 characters: the article list shows only its first "
        "15; shorten it to 15");
    add("subject over 45 and 20", s, 143, false,
        "the article list shows only its first 45 and the viewer's header its first 20");
    add("date over 8", s, 144, false, "the date has 10 characters");
  }
  {
    MagazineSource s = c;
    // The colour code takes no columns, leaving 80 visible characters at record 151. That record
    // is article 3's first body line, after its marker at 146 and its header at 147 to 150.
    s.articles[2].body[0] = "`0E" + std::string(80, '=');
    add("article line of 80 columns", s, 151, false,
        "article 3: the line takes 80 columns; at most 79 fit: it wraps");
  }
  {
    MagazineSource s = c;
    s.screen_lines[55] = std::string(80, '-');
    add("row-25 screen line of 80 columns", s, 57, false,
        "screen line 56 (main menu screen, row 25): the line for row 25 takes 80 columns");
  }
  {
    MagazineSource s = c;
    // Record 133 is article 1's division line, right after its marker at 132.
    s.articles[0].division = "Newz";
    add("division matching none", s, 133, false,
        "article 1's division \"Newz\" matches no division title (letters a-z compared as "
        "capitals): the article is never listed");
  }
  {
    MagazineSource s = c;
    // Article 1's second body line sits at record 138. The two cases below each expect one of its
    // several faulty codes.
    s.articles[0].body[1] = "a `8Fbad code, a ` sign and |20 and |xy";
    add("invalid colour codes", s, 138, false,
        "article 1: \"`8F\" is no colour code and shows as text (a code is ` with a background "
        "0-7 and a foreground 0-9 or A-F, or | with two digits 00-15) (and 1 more on this line)");
    add("a bar that hides text", s, 138, false,
        "article 1: \"|xy\" is read as the colour code for dark grey, which hides \"xy\"; a bar "
        "takes the two characters after it as a number");
  }
  {
    MagazineSource s = c;
    s.screen_lines[kMainMenuScreen.skip + 4] = "`1F" + std::string(50, ' ') + "x";
    // Screen lines start at record 2, so the record is 2 plus the index.
    add("art in the division menu's window", s, 2 + kMainMenuScreen.skip + 4, false,
        "screen line 36 (main menu screen, row 5): 4 cells of row 5 from screen column 48 lie "
        "in the division menu's window");
  }
  {
    MagazineSource s = c;
    // Divisions 1 to 3 are at records 84 to 86, so the copy of the quit label is reported at 86.
    s.divisions.push_back("Quit");
    add("a division carrying the quit label", s, 86, false,
        "division 3 carries the quit label's text: picking it ends the program");
  }
  return v;
}

// A case passes if any reported problem matches its record, severity and message fragment. Other
// problems in the same file do no harm.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckReport r = CheckBytes(c.bytes);
    bool found = false;
    for (const Problem& p : r.problems) {
      found = found || (p.record == c.record && p.error() == c.error &&
                        p.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << "wanted record " << c.record << (c.error ? " error: " : " warning: ")
                       << c.message << "\n got:\n"
                       << Show(r);
    // The exit status must be 2 when the report has an error and 1 when it has only warnings.
    EXPECT_EQ(r.ExitStatus(), r.errors() ? 2 : 1);
  }
}

TEST(Check, FindsEveryFaultOfStructure) {
  ExpectCases(StructureCases());
}
TEST(Check, FindsTextsBeyondTheReadersLimits) {
  ExpectCases(LimitCases());
}

TEST(Check, MoreThan5000ArticlesReadAsAStream) {
  MagazineSource s = Clean();
  // Copies article 1 until there are 5002 articles, two past the 5000 the reader counts.
  s.articles.resize(5002, s.articles[0]);
  const std::string bytes = LayOut(s).Bytes();
  std::istringstream in(bytes);
  const CheckReport r = CheckStream(in);
  EXPECT_EQ(r.articles, 5000);
  ASSERT_EQ(r.problems.size(), 1u) << Show(r);
  // This is article 5001's marker. From record 132, articles 1 to 3 take 8, 6 and 7 records, and
  // articles 4 to 5000, 4997 copies of article 1, take 8 each.
  EXPECT_EQ(r.problems[0].record, kFirstArticleRecord + 8 + 6 + 7 + 4997 * 8);
  EXPECT_EQ(r.problems[0].message,
            "more than 5000 articles: the reader counts 5000; articles 5001 to 5002 from here on "
            "are never listed nor reached");
  // Reading through a stream must give the same report as checking the bytes in memory.
  EXPECT_EQ(Show(r), Show(CheckBytes(bytes)));
}

TEST(CheckCli, PrintsOneLineAProblemOrJsonAndExitsByTheWorst) {
  velmora::testing::ScratchDir dir;
  const std::string file = (dir / "M.DAT").string();
  MagazineSource s = Clean();
  ASSERT_TRUE(LayOut(s).WriteTo(file));
  std::string out;
  EXPECT_EQ(testing::RunCli({"check", file}, &out), 0);
  EXPECT_EQ(out, file +
                     ": 0 error(s), 0 warning(s), 0 note(s); 153 records, 3 articles, 2 "
                     "divisions\n");

  // The quote makes the label 4 columns wide and also exercises the JSON escaping below.
  s.issue_label = "V\"01";
  ASSERT_TRUE(LayOut(s).WriteTo(file));
  EXPECT_EQ(testing::RunCli({"check", file}, &out), 1);
  EXPECT_EQ(out.substr(0, out.find('\n')),
            file +
                ":record 0: warning: the issue label takes 4 columns; the status bar has room "
                "for 3 from column 77: the reader shows only the first 3");
  EXPECT_EQ(testing::RunCli({"check", "--json", file}, &out), 1);
  std::string json_file;  // the name as a JSON string holds it
  // Doubles each backslash of the path, as it appears inside a JSON string.
  for (const char c : file) json_file += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(out.find("\"warnings\": 1, \"notes\": 0, \"problems\": [\n  {\"file\": \"" + json_file +
                     "\", \"line\": null, \"column\": null, \"record\": 0, \"severity\": "
                     "\"warning\", \"code\": \"label-width\", \"message\": \"the issue label"),
            std::string::npos)
      << out;

  MagazineWriter w = LayOut(s);
  w.RawBytes("x");
  ASSERT_TRUE(w.WriteTo(file));
  // 153 records of 256 bytes make 39168 bytes. One stray byte makes 39169, which is not a multiple
  // of 256, so the check exits 2.
  EXPECT_EQ(testing::RunCli({"check", file}, &out), 2);
  EXPECT_NE(out.find(file + ": error: the size, 39169 bytes"), std::string::npos) << out;
}

// The command prints the problems as the checker gives them back from its
// temporary file, merged with those found at the end: the same lines, in the
// same order, as the report that holds them all.
TEST(CheckCli, StreamsTheSameOutputAsTheWholeReport) {
  velmora::testing::ScratchDir dir;
  const std::string file = (dir / "M.DAT").string();
  std::vector<Case> cases = StructureCases();
  for (Case& c : LimitCases()) cases.push_back(std::move(c));
  std::string all;  // every fault at once, and a partial record at the end
  for (const Case& c : cases) all += c.bytes;
  // This case is only run through the command, so its record and message fragment are never
  // matched.
  cases.push_back({"every case in one file", all + "x", 0, true, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream f(file, std::ios::binary | std::ios::trunc);
      f << c.bytes;
    }
    const CheckReport r = CheckBytes(c.bytes);
    const auto errors = std::count_if(r.problems.begin(), r.problems.end(),
                                      [](const Problem& p) { return p.error(); });
    EXPECT_EQ(r.errors(), errors);
    // Warnings must be all the problems that are not errors, so none of these files may produce a
    // note.
    EXPECT_EQ(r.warnings(), static_cast<int>(r.problems.size()) - errors);
    std::string out;
    // The command must exit with the report's status and print exactly what FormatText and
    // FormatJson give for the whole report.
    EXPECT_EQ(testing::RunCli({"check", file}, &out), r.ExitStatus());
    EXPECT_EQ(out, FormatText(file, r));
    EXPECT_EQ(testing::RunCli({"check", "--json", file}, &out), r.ExitStatus());
    EXPECT_EQ(out, FormatJson(file, r));
  }
}

}  // namespace
}  // namespace velmora::tool
