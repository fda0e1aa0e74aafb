/*
 * Tests the build that turns editable UTF-8 sources into the records the reader loads.
 * Cp437ToSource and SourceToCp437 carry bytes between the source notation and code page 437, and
 * SplitLines cuts text into lines. BuildMagazine takes a MemorySourceFiles tree and gives the data
 * plus diagnostics. Most tests start from SmallSources, replace one file, build, and search the
 * text of Messages for an exact "file:line[:column]: error|warning:" message. The CLI tests write
 * a tree to a ScratchDir, run "build" through RunCli, and check the exit status and what is left
 * on disk.
 */
#include "build.h"

#include <gtest/gtest.h>

#include <fstream>

#include "magazine/markers.h"
#include "source_text.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

using testing::RecordTexts;
using testing::SmallSources;

// Joins every diagnostic, formatted, one per line, so a test can search all of them with find and
// print them whole when an expectation fails.
std::string Messages(const BuildResult& r) {
  std::string s;
  for (const Diagnostic& d : r.diagnostics.items()) s += Format(d) + "\n";
  return s;
}

// Round trip over all 256 byte values: the notation may hold no line feed, carriage return or NUL,
// since any of them would split or end a source line, and converting back must give the same 256
// bytes in order.
TEST(SourceText, EveryByteSurvivesTheSourceNotation) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string source = Cp437ToSource(all);
  EXPECT_EQ(source.find('\n'), std::string::npos);
  EXPECT_EQ(source.find('\r'), std::string::npos);
  EXPECT_EQ(source.find('\0'), std::string::npos);
  std::string back;
  std::vector<SourceError> errors;
  ASSERT_TRUE(SourceToCp437(source, back, errors)) << errors[0].message;
  EXPECT_EQ(back, all);
  // The bytes that the screen acts on are written as control pictures.
  EXPECT_EQ(Cp437ToSource("a\rb\x07"), "a␍b␇");
  // Every other byte becomes the character code page 437 draws for it; bytes the screen acts on,
  // such as 0x0D and 0x07 above, become control pictures instead.
  EXPECT_EQ(Cp437ToSource("\x82\x03\xDB"), "é♥█");
}

// Empty text gives no lines, and a final line feed adds no empty line, though a blank line before
// it is kept. A leading byte order mark is dropped, "\r\n" ends a line like "\n", and trailing
// spaces stay.
TEST(SourceText, LinesEndAtLineFeedsAndTheLastLineEndAddsNoLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), V{});
  EXPECT_EQ(SplitLines("a\nb"), (V{"a", "b"}));
  EXPECT_EQ(SplitLines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(SplitLines("a\n\n"), (V{"a", ""}));
  EXPECT_EQ(SplitLines("\xEF\xBB\xBF"
                       "a\r\nb \r\n"),
            (V{"a", "b "}));
}

TEST(SourceText, RefusesEveryCharacterOutsideCodePage437AtItsColumn) {
  std::string out;
  std::vector<SourceError> errors;
  // Columns count characters, not bytes: in "l’été — 5 €" the apostrophe is character 2, the dash
  // 7 and the euro sign 11, though the accented letters take two bytes each.
  EXPECT_FALSE(SourceToCp437("l’été — 5 €", out, errors));
  ASSERT_EQ(errors.size(), 3u);
  const std::pair<int, const char*> want[] = {{2, "U+2019"}, {7, "U+2014"}, {11, "U+20AC"}};
  for (size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i].column, want[i].first) << i;
    EXPECT_NE(errors[i].message.find(want[i].second), std::string::npos) << errors[i].message;
  }
  // Malformed UTF-8 ends the line's conversion where it starts.
  EXPECT_FALSE(SourceToCp437("bad \xC3 ’", out, errors));
  // errors held three entries from the call before; a size of one shows each call leaves only its
  // own errors. The lone lead byte at column 5 is reported, and the ’ after it is not, since
  // conversion stops there.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].column, 5);
  EXPECT_NE(errors[0].message.find("malformed"), std::string::npos);
}

TEST(Build, LaysOutTheSourcesAsTheReaderExpects) {
  BuildResult r = BuildMagazine(SmallSources());
  ASSERT_FALSE(r.diagnostics.HasErrors()) << Messages(r);
  EXPECT_EQ(r.diagnostics.items().size(), 0u) << Messages(r);

  MagazineSource want;
  want.issue_label = "S1";
  // Screens lie end to end in screen_lines: the title from index 0, the header's 6 rows from 25,
  // the menu from 31. Rows not set stay empty strings.
  want.screen_lines.resize(81);
  want.screen_lines[0] = "`1F\xC9\xCD\xCD Title \xCD\xCD\xBB";
  want.screen_lines[2] = "  caf\x82";
  want.screen_lines[25] = "header row 1";
  want.screen_lines[31] = "menu row 1";
  want.screen_lines[32] = "menu row 2";
  want.divisions = {"News", "`0BLetters "};
  want.language = {"Quit", "second language line"};
  want.articles = {
      {"news", "Ann", "First things", "01/02/24", {"Line one.", "", "|14Line three, yellow."}},
      {"`0BLetters ", "Bob ", "A letter", "02/02/24", {"Dear editor,"}},
      {"News", "Cy", "Nothing to say", "03/02/24", {}},
  };
  // Both sides go through RecordTexts, so the records' texts are compared in order against what
  // LayOut gives for the hand-made source.
  EXPECT_EQ(RecordTexts(r.data.Bytes()), RecordTexts(LayOut(want).Bytes()));
}

TEST(Build, ControlPicturesGiveControlBytes) {
  MemorySourceFiles s = SmallSources();
  s.files["screens/help.txt"] = "ring␇ here␀\n";
  BuildResult r = BuildMagazine(s);
  ASSERT_FALSE(r.diagnostics.HasErrors()) << Messages(r);
  // The expected text is built with its length, 11, so the trailing NUL from ␀ is kept; a plain
  // string literal would end before it.
  EXPECT_EQ(RecordTexts(r.data.Bytes())[2 + 56], std::string("ring\x07 here\0", 11));
}

// One parameterised case: `file` in SmallSources is replaced by `content`, and `message` must
// appear as a substring of the messages, so a case may check only the file, line, column and start
// of the text.
struct BadSource {
  const char* what;
  const char* file;
  const char* content;
  const char* message;  // expected among the messages
};

class BuildErrors : public ::testing::TestWithParam<BadSource> {};

TEST_P(BuildErrors, NamesTheFileAndLine) {
  const BadSource& c = GetParam();
  MemorySourceFiles s = SmallSources();
  s.files[c.file] = c.content;
  BuildResult r = BuildMagazine(s);
  EXPECT_TRUE(r.diagnostics.HasErrors()) << c.what;
  EXPECT_NE(Messages(r).find(c.message), std::string::npos) << c.what << "\n" << Messages(r);
}

const std::string kLongLine(256, 'x');
// The label and the four screen files every manifest needs; tests append the language line,
// divisions and articles after it.
const std::string kManifestHead =
    "label: S1\ntitle: screens/title.txt\nheader: screens/header.txt\n"
    "menu: screens/menu.txt\nhelp: screens/help.txt\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildErrors,
    ::testing::Values(
        BadSource{
            "character missing from code page 437", "screens/menu.txt", "ok\nsnow ☃\n",
            "screens/menu.txt:2:6: error: the character \"☃\" (U+2603) is not in code page 437"},
        BadSource{"line over 255 bytes", "articles/01-first.txt",
                  "division: News\nauthor: a\nsubject: s\ndate: d\n\nfine\n"
                  "ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé"
                  "ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé"
                  "ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé"
                  "éééééééééééééééééééé\n",
                  "articles/01-first.txt:7: error: the line is 257 bytes long"},
        BadSource{"marker text in a body", "articles/01-first.txt",
                  "division: News\nauthor: a\nsubject: s\ndate: d\n\n-[ end ]-\n",
                  "articles/01-first.txt:6: error: the line is the marker text \"-[ end ]-\""},
        BadSource{"article marker text as a division", "magazine.txt",
                  "label: S1\ntitle: screens/title.txt\nheader: screens/header.txt\n"
                  "menu: screens/menu.txt\nhelp: screens/help.txt\ndivision: -[ 3 ]-\n"
                  "language: Quit\n",
                  "magazine.txt:6: error: the line is the marker text \"-[ 3 ]-\", which the "
                  "reader takes for the marker of article 3"},
        BadSource{"screen file over its rows", "screens/header.txt", "1\n2\n3\n4\n5\n6\n7\n8\n",
                  "screens/header.txt:7: error: the article header screen has 6 rows; this file "
                  "has 8 lines"},
        BadSource{"division title over 60", "magazine.txt",
                  "label: S1\ntitle: screens/title.txt\nheader: screens/header.txt\n"
                  "menu: screens/menu.txt\nhelp: screens/help.txt\n"
                  "division: 0123456789012345678901234567890123456789012345678901234567890\n"
                  "language: Quit\n",
                  "magazine.txt:6: error: the division title has 61 characters"},
        BadSource{"no quit label", "magazine.txt",
                  "label: S1\ntitle: screens/title.txt\nheader: screens/header.txt\n"
                  "menu: screens/menu.txt\nhelp: screens/help.txt\ndivision: News\n",
                  "magazine.txt: error: no \"language: \" line"},
        BadSource{"missing screen key and unknown key", "magazine.txt",
                  "label: S1\ntitle: screens/title.txt\nheader: screens/header.txt\n"
                  "menu: screens/menu.txt\ncolour: red\nlanguage: Quit\n",
                  "magazine.txt:5: error: unknown key \"colour\""},
        BadSource{"missing article file", "magazine.txt",
                  "label: S1\ntitle: screens/title.txt\nheader: screens/header.txt\n"
                  "menu: screens/menu.txt\nhelp: screens/help.txt\nlanguage: Quit\n"
                  "article: articles/none.txt\n",
                  "magazine.txt:7: error: cannot read articles/none.txt"},
        BadSource{"header line missing", "articles/03-empty.txt",
                  "division: News\nauthor: Cy\ndate: 03/02/24\n\n",
                  "articles/03-empty.txt: error: the header has no \"subject: \" line"},
        BadSource{"header without its empty line", "articles/03-empty.txt",
                  "division: News\nauthor: Cy\nsubject: s\ndate: 03/02/24\nbody at once\n",
                  "articles/03-empty.txt:5: error: expected a header line"}));

// Every character that code page 437 lacks in one run, each at its column
// of the source line (a value's column counts its "key: ").
TEST(Build, ReportsEveryMissingCharacterWithItsColumn) {
  MemorySourceFiles s = SmallSources();
  s.files["articles/03-empty.txt"] =
      "division: News\nauthor: Cy\nsubject: l’été — déjà\ndate: 03/02/24\n\n"
      "« l’an — » ok\nfine\n“two” here\n";
  // substr(10) drops "label: S1\n", exactly ten bytes, so the new label line takes its place.
  // "label: " is 7 characters, putting ‹ at column 8 and › at 10.
  s.files["magazine.txt"] = std::string("label: ‹1›\n") + s.files["magazine.txt"].substr(10);
  const std::string m = Messages(BuildMagazine(s));
  for (const char* want : {
           "articles/03-empty.txt:3:11: error: the character \"’\" (U+2019) is not in code page "
           "437: write \"'\" (and 1 more in this file)",
           "articles/03-empty.txt:3:16: error: the character \"—\" (U+2014) is not in code page "
           "437: write \"-\" (and 1 more in this file)",
           "articles/03-empty.txt:8:1: error: the character \"“\" (U+201C)",
           "articles/03-empty.txt:8:5: error: the character \"”\" (U+201D)",
           "magazine.txt:1:8: error: the character \"‹\" (U+2039)",
           "magazine.txt:1:10: error: the character \"›\" (U+203A)",
       }) {
    EXPECT_NE(m.find(want), std::string::npos) << want << "\n" << m;
  }
  // A character once a file: the repeats on line 6 are counted, not told.
  EXPECT_EQ(m.find(":7:"), std::string::npos) << m;
  EXPECT_EQ(m.find(":6:"), std::string::npos) << m;
}

TEST(Build, MoreThanTheReaderHoldsIsAnError) {
  MemorySourceFiles s = SmallSources();
  std::string manifest = kManifestHead + "language: Quit\n";
  for (int i = 1; i <= 200; ++i) manifest += "division: d" + std::to_string(i) + "\n";
  for (int i = 1; i <= 5001; ++i) manifest += "article: articles/03-empty.txt\n";
  s.files["magazine.txt"] = manifest;
  BuildResult r = BuildMagazine(s);
  const std::string m = Messages(r);
  EXPECT_NE(m.find("magazine.txt:206: error: more than 199 divisions"), std::string::npos) << m;
  EXPECT_NE(m.find("magazine.txt:5207: error: more than 5000 articles"), std::string::npos);
}

TEST(Build, WarnsOfWhatTheReaderWillNotShowButBuilds) {
  MemorySourceFiles s = SmallSources();
  s.files["articles/02-letter.txt"] =
      "division: Lettres\nauthor: Bob\nsubject: A letter\ndate: 02/02/2024\n\n" +
      std::string(80, '-') + "\nbad `8F code\n";
  BuildResult r = BuildMagazine(s);
  EXPECT_FALSE(r.diagnostics.HasErrors()) << Messages(r);
  const std::string m = Messages(r);
  EXPECT_NE(m.find("articles/02-letter.txt:1: warning: no division is titled \"Lettres\""),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("articles/02-letter.txt:4: warning: the date has 10 characters"),
            std::string::npos);
  EXPECT_NE(m.find("articles/02-letter.txt:6: warning: the line takes 80 columns"),
            std::string::npos);
  EXPECT_NE(m.find("articles/02-letter.txt:7:5: warning: \"`8F\" is no colour code and shows as "
                   "text"),
            std::string::npos);
  // Records past kFirstArticleRecord show the articles were still laid out despite the warnings.
  EXPECT_GT(r.data.RecordCount(), kFirstArticleRecord);
}

TEST(Build, RecordLayoutGivesEveryRecordAsListed) {
  MemorySourceFiles s;
  // With "layout: records" the records come from records.txt, one kind per line. Lines starting
  // with "#" are skipped, "text:" alone gives one empty record, and the article's header lines may
  // come in any order.
  s.files["magazine.txt"] = "layout: records\n";
  s.files["records.txt"] =
      "# comment\ntext: V1 \nmarker: 3\nempty: 2\nlines: l.txt\narticle: a.txt\ntext:\n"
      "tail: 00ff41\n";
  s.files["l.txt"] = "one\n\nthree";
  s.files["a.txt"] = "date: d\nauthor: a\ndivision: -[ end ]-\nsubject: s\n\nbody ␍\n";
  BuildResult r = BuildMagazine(s);
  ASSERT_FALSE(r.diagnostics.HasErrors()) << Messages(r);
  // Walked through: "V1 " keeps its trailing space, marker 3 gives "-[ 3 ]-", empty 2 gives two
  // records, and l.txt gives three lines with no final line feed. The article gives division,
  // author, subject, date, then its body with ␍ as "\r". The tail's hex 00 ff 41 becomes three
  // bytes after "tail:", eight bytes in all.
  EXPECT_EQ(RecordTexts(r.data.Bytes()),
            (std::vector<std::string>{"V1 ", "-[ 3 ]-", "", "", "one", "", "three", "-[ end ]-",
                                      "a", "s", "d", "body \r", "",
                                      std::string("tail:\0\xff"
                                                  "A",
                                                  8)}));

  s.files["magazine.txt"] = "layout: records\nlabel: x\n";
  s.files["records.txt"] = "text: a\nempty: two\nframe: x\ntail: 0g\ntail: 00\ntext: late\n";
  const std::string m = Messages(BuildMagazine(s));
  for (const char* want : {"magazine.txt:2: error: \"label\" is not used with \"layout: records\"",
                           "records.txt:2: error: expected a count of empty records",
                           "records.txt:3: error: unknown kind \"frame\"",
                           "records.txt:4: error: expected 1 to 255 bytes in hexadecimal",
                           "records.txt:6: error: records after the \"tail\""}) {
    EXPECT_NE(m.find(want), std::string::npos) << want << "\n" << m;
  }
}

TEST(BuildCli, WritesTheFileOrExitsOneWithMessages) {
  velmora::testing::ScratchDir dir;
  testing::WriteTree(dir / "src", SmallSources());
  std::string err;
  const std::string out = (dir / "out/VELMORA.DAT").string();
  // Exit 0 writes the file, creating its missing "out" directory, with the same records as an
  // in-memory build.
  EXPECT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", out}, nullptr, &err), 0) << err;
  EXPECT_EQ(RecordTexts(velmora::testing::ReadFile(out)),
            RecordTexts(BuildMagazine(SmallSources()).data.Bytes()));

  // A single character outside code page 437 is enough for exit 1, and the message names the file
  // by its full path with line and column.
  std::ofstream(dir / "src/screens/help.txt") << "€\n";
  EXPECT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", out}, nullptr, &err), 1);
  EXPECT_NE(err.find((dir / "src" / "screens" / "help.txt").string() + ":1:1: error:"),
            std::string::npos)
      << err;
  // Without "-o" the command exits 2 and builds nothing.
  EXPECT_EQ(testing::RunCli({"build", (dir / "src").string()}, nullptr, &err), 2);
}

// The records go to the file as they are built: an error in the last article
// still leaves the previous file whole, and no file or directory behind.
TEST(BuildCli, AnErrorLateInTheBuildLeavesNothingWritten) {
  velmora::testing::ScratchDir dir;
  MemorySourceFiles s = SmallSources();
  // An article with its header cut short fails only after the earlier files were read, as late in
  // the build as SmallSources allows.
  s.files["articles/03-empty.txt"] = "division: News\n";
  testing::WriteTree(dir / "src", s);
  std::string err;
  const std::string fresh = (dir / "new/sub/VELMORA.DAT").string();
  EXPECT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", fresh}, nullptr, &err), 1);
  // The missing directories "new/sub" must not be created for an output that was never finished.
  EXPECT_FALSE(std::filesystem::exists(dir / "new")) << err;

  std::ofstream(dir / "OLD.DAT") << "old";
  const std::string old = (dir / "OLD.DAT").string();
  EXPECT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", old}, nullptr, &err), 1);
  EXPECT_EQ(velmora::testing::ReadFile(dir / "OLD.DAT"), "old");
  int entries = 0;
  // Counts every entry in the scratch directory: anything beyond src and OLD.DAT would be a file
  // or directory the failed builds left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.exists();
  EXPECT_EQ(entries, 2);  // src and OLD.DAT
}

}  // namespace
}  // namespace velmora::tool
