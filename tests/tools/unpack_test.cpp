/*
 * Checks that unpacking a magazine data file into source files and building them again gives back
 * the same record texts. Unpack takes records, either split from memory by SplitRecords or read
 * from a stream by StreamRecords. It returns one of two results: plain sources (magazine.txt,
 * articles/ and screens/) when the file has the build's usual layout, or a single records.txt
 * listing when the build's sources cannot describe the file. ExpectRoundTrip sends each case
 * through Unpack and then BuildMagazine, and compares the record texts of the input with those of
 * the rebuilt file. The command-line test does the same through RunCli on a scratch directory.
 */
#include "unpack.h"

#include <gtest/gtest.h>

#include <sstream>

#include "build.h"
#include "magazine/markers.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

using testing::RecordTexts;

// Unpacks, builds the sources again and expects the same texts.
void ExpectRoundTrip(const std::string& bytes, bool records_layout) {
  // Every input in this file must unpack to a value, an empty file included.
  std::optional<UnpackResult> u = Unpack(SplitRecords(bytes));
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->records_layout, records_layout);
  // records.txt is present exactly when the record layout was chosen, so the flag and the file
  // listing have to agree.
  EXPECT_EQ(u->files.files.count("records.txt"), records_layout ? 1u : 0u);
  BuildResult b = BuildMagazine(u->files);
  ASSERT_FALSE(b.diagnostics.HasErrors());
  // Records are compared through RecordTexts, so any bytes behind a record's text play no part in
  // the round trip, while a partial last record still counts through its "tail:" entry.
  EXPECT_EQ(RecordTexts(b.data.Bytes()), RecordTexts(bytes));
}

TEST(Unpack, TheUsualLayoutGivesThePlainSources) {
  // Building the fixture's own sources gives a file in the build's usual layout, which must unpack
  // to plain sources.
  const std::string bytes = BuildMagazine(testing::SmallSources()).data.Bytes();
  ExpectRoundTrip(bytes, false);
  ExpectRoundTrip(LayOut(velmora::testing::TestIssue()).Bytes(), false);
  // The extra divisions lengthen the divisions section, so every later section starts at a higher
  // record number, and the usual layout must still be recognised.
  MagazineSource many = velmora::testing::TestIssue();  // sections past record 132
  for (int i = 0; i < 100; ++i) many.divisions.push_back("d" + std::to_string(i));
  ExpectRoundTrip(LayOut(many).Bytes(), false);

  // These bytes already unpacked to a value inside ExpectRoundTrip above, so the result is
  // dereferenced without a check.
  const UnpackResult u = *Unpack(SplitRecords(bytes));
  const auto& f = u.files.files;
  EXPECT_NE(f.at("magazine.txt").find("\nlabel: S1\n"), std::string::npos);
  // The division name keeps its colour code and its trailing blank byte for byte.
  EXPECT_NE(f.at("magazine.txt").find("\ndivision: `0BLetters \n"), std::string::npos);
  // An article file is named by a two-digit position and the lower-cased subject with hyphens, so
  // "A letter" in second place gives 02-a-letter.txt.
  EXPECT_NE(f.at("magazine.txt").find("\narticle: articles/02-a-letter.txt\n"), std::string::npos);
  // An article file holds four header lines (division, author, subject, date), then a blank line,
  // then the body lines.
  EXPECT_EQ(f.at("articles/02-a-letter.txt"),
            "division: `0BLetters \nauthor: Bob \nsubject: A letter\ndate: 02/02/24\n\n"
            "Dear editor,\n");
  // An article without body lines gives only the header and the blank line.
  EXPECT_EQ(f.at("articles/03-nothing-to-say.txt"),
            "division: News\nauthor: Cy\nsubject: Nothing to say\ndate: 03/02/24\n\n");
  // Trailing empty rows of a screen are left out.
  EXPECT_EQ(f.at("screens/title.txt"), "`1F╔══ Title ══╗\n\n  café\n");
  // A screen whose rows are all empty gives an empty file.
  EXPECT_EQ(f.at("screens/help.txt"), "");
}

TEST(Unpack, ControlBytesSurviveInThePlainSources) {
  MagazineSource s = velmora::testing::TestIssue();
  // The length 22 is passed so that the string keeps its embedded NUL. The plain text files must
  // carry NUL, bell, CR, LF, backspace and high bytes through unchanged.
  s.articles[0].body = {std::string("nul\0 bell\a cr\r lf\n bs\b", 22), "\xFF\x01\x7F"};
  s.screen_lines[5] = "tab\there";
  ExpectRoundTrip(LayOut(s).Bytes(), false);
}

ArticleSource Art(const char* division, int lines) {
  ArticleSource a{division, "ann", "subject", "01/01/24", {}};
  for (int i = 1; i <= lines; ++i) a.body.push_back("line " + std::to_string(i));
  return a;
}

// Files that the build's plain sources cannot describe.
TEST(Unpack, AnyOtherFileGivesTheRecordLayout) {
  // Each case below makes a file the build would never write; its listing in records.txt must
  // still rebuild to the same records.
  const MagazineSource base = velmora::testing::TestIssue();
  std::vector<std::pair<const char*, MagazineWriter>> cases;
  {
    MagazineWriter w;  // sections in another order, stray records, articles early
    // The label "V9" is followed by the language section ahead of the divisions, with a stray
    // record between them.
    w.Record("V9").Section("language", {"bye"}).Record("stray").Section("divisions", {"news"});
    w.Marker("ansis");
    for (const Text& t : base.screen_lines) w.Record(t);
    w.Article(1, Art("news", 2)).Article(2, Art("news", 0));
    cases.emplace_back("another order", w);
  }
  {
    MagazineWriter w = LayOut(base);  // a gap, a repeated number, an article without end
    // Article 6 comes before article 3, and both are appended after the usual layout.
    w.Article(6, Art("news", 1)).Article(3, Art("news", 2));
    // The article marker for 7 is followed by only two header lines and never ends.
    w.Record(ArticleMarker(7)).Record("news").Record("only two header lines");
    cases.emplace_back("odd numbering", w);
  }
  {
    MagazineWriter w;  // no language section, few screen lines, a partial record
    w.Record("").Marker("ansis").Record("one screen line").Section("divisions", {"-[ 2 ]-"});
    // RawBytes appends fewer bytes than a full record, which leaves a partial record at the end of
    // the file.
    w.Record(std::string("\0\r\n\x1b", 4)).RawBytes("\x05partial\n");
    cases.emplace_back("missing section and partial record", w);
  }
  {
    MagazineSource s = base;  // usual layout, but a line that the build refuses
    // The 70-byte division and a body line that reads as a marker are both lines the build
    // refuses, so plain sources could not reproduce them.
    s.divisions.push_back(std::string(70, 'd'));
    s.articles[1].body[3] = "-[ ansis ]-";
    cases.emplace_back("refused lines", LayOut(s));
  }
  // A single record and an empty file also take the record layout.
  cases.emplace_back("one record", MagazineWriter().Record("V1"));
  cases.emplace_back("empty file", MagazineWriter());
  for (const auto& [what, w] : cases) {
    SCOPED_TRACE(what);
    ExpectRoundTrip(w.Bytes(), true);
  }
}

TEST(Unpack, RecordLayoutListsEveryRecordReadably) {
  MagazineWriter w;
  // PadTo(10) fills records 3 to 9 with empty ones, and the listing counts them as "empty: 7". The
  // text "a\0b" then lands in record 10 and the article starts at record 11.
  w.Record("V9").Marker("ansis").Record("screen").PadTo(10).Record(std::string("a\0b", 3));
  // The two stray bytes are shorter than a record and become the "tail:" line in hex.
  w.Article(4, Art("news", 1)).RawBytes("\x01\xff");
  const UnpackResult u = *Unpack(SplitRecords(w.Bytes()));
  // The listing is compared only from "# record 0" on, so any text above it goes unchecked. The
  // NUL is shown as ␀.
  EXPECT_EQ(
      u.files.files.at("records.txt").substr(u.files.files.at("records.txt").find("# record 0")),
      "# record 0: the issue label\n"
      "text: V9\n"
      "# record 1\n"
      "marker: ansis\n"
      "text: screen\n"
      "empty: 7\n"
      "text: a␀b\n"
      "# record 11: article 4\n"
      "marker: 4\n"
      "article: articles/01-subject.txt\n"
      "marker: end\n"
      "# the last 2 bytes, less than a record\n"
      "tail: 01ff\n");
}

// Files of many windows of records and many trial builds: read from a
// stream they give the sources they give from memory, and build back.
TEST(Unpack, AFileReadThroughAWindowGivesWhatItGivesFromMemory) {
  MagazineSource s = velmora::testing::TestIssue();
  // Four hundred articles of 30 to 36 lines make the file long enough to span many stream windows.
  for (int i = 0; i < 400; ++i) s.articles.push_back(Art("news", 30 + i % 7));
  std::vector<std::pair<std::string, bool>> cases;
  cases.emplace_back(LayOut(s).Bytes(), false);
  // One record past the usual layout is enough to force the record layout.
  MagazineWriter outside = LayOut(s);
  outside.Record("outside");
  cases.emplace_back(outside.Bytes(), true);
  MagazineWriter endless;  // an article block whose end is never found
  endless.Record("V1").Record(ArticleMarker(1)).Record("a").Record("b").Record("c");
  // The article opened at record 1 never ends. After it come the bytes of a usual layout minus its
  // first record, then a single byte that forms a partial tail.
  endless.RawBytes(LayOut(s).Bytes().substr(Text::kRecordSize)).RawBytes("\x02");
  cases.emplace_back(endless.Bytes(), true);
  for (const auto& [bytes, records_layout] : cases) {
    SCOPED_TRACE(bytes.size());
    std::istringstream in(bytes);
    // StreamRecords reads the same bytes through the stream, and after unpacking it must not
    // report a failure.
    StreamRecords r(in);
    std::optional<UnpackResult> streamed = Unpack(r);
    ASSERT_TRUE(streamed.has_value());
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(streamed->records_layout, records_layout);
    // The streamed result must equal the in-memory result file for file.
    EXPECT_EQ(streamed->files.files, Unpack(SplitRecords(bytes))->files.files);
    ExpectRoundTrip(bytes, records_layout);
  }
}

TEST(UnpackCli, WritesAnEmptyDirectoryThatBuildReads) {
  velmora::testing::ScratchDir dir;
  MagazineWriter w = LayOut(velmora::testing::TestIssue());
  // The stray record makes unpack write records.txt rather than plain sources.
  w.Record("outside");
  ASSERT_TRUE(w.WriteTo(dir / "IN.DAT"));
  std::string out, err;
  ASSERT_EQ(
      testing::RunCli({"unpack", (dir / "IN.DAT").string(), (dir / "src").string()}, &out, &err), 0)
      << err;
  // The command's output names the files it wrote.
  EXPECT_NE(out.find("records.txt"), std::string::npos);
  ASSERT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", (dir / "OUT.DAT").string()},
                            nullptr, &err),
            0)
      << err;
  // Building the unpacked directory must give the same record texts as the input file.
  EXPECT_EQ(RecordTexts(velmora::testing::ReadFile(dir / "OUT.DAT")), RecordTexts(w.Bytes()));
  // A directory that holds files already is left alone.
  EXPECT_EQ(
      testing::RunCli({"unpack", (dir / "IN.DAT").string(), (dir / "src").string()}, &out, &err),
      1);
  // The second unpack, into the now non-empty src directory, must fail with status 1 and report
  // "not empty".
  EXPECT_NE(err.find("not empty"), std::string::npos);
}

}  // namespace
}  // namespace velmora::tool
