#include "ansi_art.h"

#include <gtest/gtest.h>

#include <fstream>

#include "art_files.h"
#include "sauce.h"
#include "source_text.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

using ::velmora::testing::ScratchDir;

TEST(SauceTest, TrailerReadsBackWithCommentsAndCutsTheArtAtItsSize) {
  Sauce s;
  s.title = "Harbour at night";
  s.author = "Ann";
  s.group = "Velmora";
  s.date = "20240102";
  s.width = 80;
  s.height = 25;
  s.flags = 1;
  s.font = "IBM VGA";
  s.comments = {"first comment line", std::string(64, 'x')};
  const std::string art = "\x1b[1;37;44mHi\r\n";
  s.file_size = static_cast<uint32_t>(art.size());
  const std::string trailer = SauceTrailer(s);
  EXPECT_EQ(trailer.size(), 1 + 5 + 2 * kSauceCommentSize + kSauceSize);
  EXPECT_EQ(trailer[0], '\x1a');

  // Bytes an editor left between the art and the trailer are cut by the size.
  const std::string file = art + "junk" + trailer;
  const ArtFile f = SplitArtFile(file);
  ASSERT_TRUE(f.sauce);
  EXPECT_EQ(f.art, art);
  EXPECT_EQ(f.sauce->title, s.title);
  EXPECT_EQ(f.sauce->author, s.author);
  EXPECT_EQ(f.sauce->group, s.group);
  EXPECT_EQ(f.sauce->date, s.date);
  EXPECT_EQ(f.sauce->width, 80);
  EXPECT_EQ(f.sauce->height, 25);
  EXPECT_TRUE(f.sauce->ice());
  EXPECT_EQ(f.sauce->font, "IBM VGA");
  EXPECT_EQ(f.sauce->comments, s.comments);
}

TEST(SauceTest, FilesWithoutOrWithAWrongRecord) {
  // No record: all of it is art.
  EXPECT_FALSE(SplitArtFile("plain text").sauce);
  EXPECT_EQ(SplitArtFile("plain text").art, "plain text");
  // A size of zero or past the trailer is not believed; a comment count
  // without its block takes no bytes.
  Sauce s;
  s.file_size = 9999;
  std::string file = "art" + SauceTrailer(s);
  file[file.size() - kSauceSize + 104] = 3;
  const ArtFile f = SplitArtFile(file);
  ASSERT_TRUE(f.sauce);
  EXPECT_EQ(f.art, "art\x1a");
  EXPECT_TRUE(f.sauce->comments.empty());
}

ArtCell At(const ArtGrid& g, int col, int row) {
  if (row > static_cast<int>(g.rows.size())) return ArtCell();
  return g.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
}

TEST(AnsiInterpreterTest, EscapesAsTheEditorsWriteThem) {
  struct Case {
    const char* what;
    std::string art;
    bool ice;
    int col, row;
    ArtCell want;
  };
  const Case cases[] = {
      {"bold brightens the foreground", "\x1b[1;31mA", false, 1, 1, {'A', 12, 0, false}},
      {"reset", "\x1b[1;31;44m\x1b[0mA", false, 1, 1, {'A', 7, 0, false}},
      {"no parameters reset", "\x1b[1;33m\x1b[mA", false, 1, 1, {'A', 7, 0, false}},
      {"blink blinks", "\x1b[5;34;42mA", false, 1, 1, {'A', 1, 2, true}},
      {"under iCE blink brightens the background",
       "\x1b[5;34;42mA",
       true,
       1,
       1,
       {'A', 1, 10, false}},
      {"inverse swaps", "\x1b[1;32;41;7mA", false, 1, 1, {'A', 4, 10, false}},
      {"bright codes", "\x1b[95;104mA", false, 1, 1, {'A', 13, 9, false}},
      {"position", "\x1b[3;5HA", false, 5, 3, {'A', 7, 0, false}},
      {"position by f, row only", "\x1b[2fA", false, 1, 2, {'A', 7, 0, false}},
      {"forward and down", "\x1b[4C\x1b[2BA", false, 5, 3, {'A', 7, 0, false}},
      {"up and back, stopped at the edges", "\x1b[9A\x1b[9DA", false, 1, 1, {'A', 7, 0, false}},
      {"save and restore", "x\x1b[s\x1b[5;5Hy\x1b[uA", false, 2, 1, {'A', 7, 0, false}},
      {"the other save and restore",
       "x\x1b"
       "7\x1b[5;5Hy\x1b"
       "8A",
       false,
       2,
       1,
       {'A', 7, 0, false}},
      {"CR LF", "ab\r\nA", false, 1, 2, {'A', 7, 0, false}},
      {"a lone LF starts a new line", "ab\nA", false, 1, 2, {'A', 7, 0, false}},
      {"backspace", "ab\bA", false, 2, 1, {'A', 7, 0, false}},
      {"tab", "a\tA", false, 9, 1, {'A', 7, 0, false}},
      {"a full row waits for its next character",
       std::string(80, '.') + "A",
       false,
       1,
       2,
       {'A', 7, 0, false}},
      {"CR LF after a full row makes no empty row",
       std::string(80, '.') + "\r\nA",
       false,
       1,
       2,
       {'A', 7, 0, false}},
      {"^Z ends the art",
       "a\x1a"
       "A",
       false,
       2,
       1,
       {' ', 7, 0, false}},
      {"erase the line paints the background",
       "\x1b[44mab\x1b[1G\x1b[K",
       false,
       80,
       1,
       {' ', 7, 1, false}},
      {"erase the line's start", "abc\x1b[1D\x1b[1K", false, 2, 1, {' ', 7, 0, false}},
      {"erase the display and go home", "abc\r\ndef\x1b[2JA", false, 1, 1, {'A', 7, 0, false}},
      {"erased display", "abc\r\ndef\x1b[2J", false, 2, 2, {' ', 7, 0, false}},
      {"private modes change nothing", "\x1b[?7hA", false, 1, 1, {'A', 7, 0, false}},
      {"a byte 0 is a blank", std::string("\0A", 2), false, 1, 1, {' ', 7, 0, false}},
      {"glyphs below 32 are drawn", "\x01", false, 1, 1, {1, 7, 0, false}},
  };
  for (const Case& c : cases) {
    const ArtGrid g = InterpretAnsi(c.art, 80, c.ice);
    EXPECT_EQ(At(g, c.col, c.row), c.want) << c.what;
  }
  EXPECT_EQ(InterpretAnsi("\x1b[2~\x1b"
                          "cA",
                          80, false)
                .skipped_escapes,
            2);
  // An art file wider than the screen keeps its width.
  EXPECT_EQ(At(InterpretAnsi(std::string(100, '.') + "A", 160, false), 101, 1).ch, 'A');
  // A position far below is held at the last row kept.
  EXPECT_EQ(InterpretAnsi("\x1b[99999;1HA", 80, false).rows.size(), size_t{kMaxArtRows});
}

ArtGrid GridOf(std::vector<std::vector<ArtCell>> rows, int width = 80) {
  ArtGrid g;
  g.width = width;
  for (auto& r : rows) r.resize(static_cast<size_t>(width));
  g.rows = std::move(rows);
  return g;
}

TEST(ArtToScreenTest, ShortestCodesAndWhatCannotBeKept) {
  const ArtCell w{'A', 15, 1}, blank_blue{' ', 3, 1}, yellow{'B', 14, 1}, plain{'c', 7, 0};
  // Blanks on blue take the coming foreground: one code for the run; the
  // next row carries the colours on; trailing blanks on black go.
  ScreenFromArt s =
      ArtToScreen(GridOf({{w, blank_blue, blank_blue, w}, {w, yellow, ArtCell()}}), 25);
  ASSERT_EQ(s.lines.size(), 2u);
  EXPECT_EQ(s.lines[0], "`1FA  A");
  EXPECT_EQ(s.lines[1], "A`1EB");
  EXPECT_TRUE(s.losses.empty());

  // A blank leading on black, then plain text; a backtick and a bar.
  s = ArtToScreen(GridOf({{ArtCell(), plain, {'`', 7, 0}, {'0', 7, 0}, {'7', 7, 0}, {'|', 7, 0}}}),
                  25);
  ASSERT_EQ(s.lines.size(), 1u);
  EXPECT_EQ(s.lines[0], "`07 c``0707\xb3");
  ASSERT_EQ(s.losses.size(), 1u);
  EXPECT_NE(s.losses[0].find("1 bar is written as box lines"), std::string::npos);

  // Bright backgrounds, blinking, column 80 of row 25, a row past the
  // screen, art past column 80.
  std::vector<std::vector<ArtCell>> rows(26);
  rows[0] = {{'a', 7, 9}, {'b', 7, 0, true}};
  rows[0].resize(90);
  rows[0][85] = plain;
  rows[24].resize(80);
  rows[24][79] = plain;
  rows[25] = {plain};
  s = ArtToScreen(GridOf(rows, 90), 25);
  EXPECT_EQ(s.lines.size(), 1u);  // row 25 had only its last column
  const std::string all = [&] {
    std::string a;
    for (const std::string& l : s.losses) a += l + "\n";
    return a;
  }();
  EXPECT_NE(all.find("1 cell has a bright background"), std::string::npos) << all;
  EXPECT_NE(all.find("1 cell blinks"), std::string::npos) << all;
  EXPECT_NE(all.find("column 80 of row 25"), std::string::npos) << all;
  EXPECT_NE(all.find("1 cell lies below row 25"), std::string::npos) << all;
  EXPECT_NE(all.find("1 cell lies past column 80"), std::string::npos) << all;

  // A row that changes colour at every cell is cut at 255 bytes.
  std::vector<ArtCell> busy;
  for (int i = 0; i < 80; ++i) busy.push_back({'x', static_cast<uint8_t>(1 + i % 2), 0});
  s = ArtToScreen(GridOf({busy}), 25);
  EXPECT_LE(s.lines[0].size(), 255);
  EXPECT_NE(s.losses.back().find("colour too often"), std::string::npos);
}

// An art file as an editor saves it: a picture in several colours on a
// bright background under iCE colours, a full row, CR LF, ^Z, comments and
// the record.
std::string FixtureArt() {
  std::string art = "\x1b[0m\x1b[2J";
  art += "\x1b[1;33;44m Harbour \x1b[0;36m~~~\x1b[5;41m bright \x1b[0m\r\n";
  art += "\x1b[37;40m" + std::string(80, '\xdb') + "\r\n";  // a full row
  art += "\x1b[3;10H\x1b[1;35m`07 and |14\x1b[0m\r\n";
  art += "\x1b[s\x1b[12;60H\x1b[42m  \x1b[u\x1b[7;32mrev\x1b[0m\r\n";
  Sauce s;
  s.title = "Harbour";
  s.author = "Ann";
  s.width = 80;
  s.height = 25;
  s.flags = 1;
  s.font = "IBM VGA";
  s.comments = {"Drawn for the title screen.", "Second line."};
  s.file_size = static_cast<uint32_t>(art.size());
  return art + SauceTrailer(s);
}

Rows DrawnSource(const std::string& source) {
  std::vector<Text> lines;
  for (const std::string& line : SplitLines(source)) {
    std::string bytes;
    std::vector<SourceError> errors;
    EXPECT_TRUE(SourceToCp437(line, bytes, errors)) << line;
    lines.emplace_back(bytes);
  }
  return DrawScreen(lines, kTitleScreen.lines);
}

TEST(ArtFilesTest, AnArtFileComesInAndGoesBackCellForCell) {
  const std::string file = FixtureArt();
  const ArtImport in = ImportArt(file, kTitleScreen);
  ASSERT_EQ(in.about.size(), 3u);
  EXPECT_EQ(in.about[0],
            "\"Harbour\" by Ann, 80x25, iCE colours (bright backgrounds, no "
            "blinking), font \"IBM VGA\"");
  EXPECT_EQ(in.about[1], "comment: Drawn for the title screen.");
  // The bright red background and the bar are what it cannot keep.
  ASSERT_EQ(in.losses.size(), 2u) << in.losses[0];
  EXPECT_NE(in.losses[0].find("8 cells have a bright background"), std::string::npos);
  EXPECT_NE(in.losses[1].find("1 bar is written as box lines"), std::string::npos);
  EXPECT_EQ(in.rows, 12);

  // The screen drawn from the source holds the art's cells.
  const Rows drawn = DrawnSource(in.source);
  const ArtGrid grid = InterpretAnsi(SplitArtFile(file).art, 80, true);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      ArtCell want = r < static_cast<int>(grid.rows.size())
                         ? grid.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]
                         : ArtCell();
      if (want.ch == '|') want.ch = 0xB3;
      const Cell& got = drawn[static_cast<size_t>(r)][static_cast<size_t>(c)];
      ASSERT_EQ(got.ch, want.ch) << "row " << r + 1 << " column " << c + 1;
      ASSERT_EQ(got.bg(), want.bg & 7) << "row " << r + 1 << " column " << c + 1;
      if (want.ch != ' ') {
        ASSERT_EQ(got.fg(), want.fg) << "row " << r + 1 << " column " << c + 1;
      }
    }
  }

  // Written back, it says it is 80 by 25 and comes in again as the same
  // cells, with nothing more lost.
  int unwritable = -1;
  const std::string back = ScreenArt(drawn, "S1 title", &unwritable);
  EXPECT_EQ(unwritable, 0);
  const ArtFile split = SplitArtFile(back);
  ASSERT_TRUE(split.sauce);
  EXPECT_EQ(split.sauce->width, 80);
  EXPECT_EQ(split.sauce->height, 25);
  EXPECT_EQ(split.sauce->title, "S1 title");
  const ArtImport again = ImportArt(back, kTitleScreen);
  EXPECT_TRUE(again.losses.empty()) << again.losses[0];
  EXPECT_EQ(DrawnSource(again.source), drawn);
  EXPECT_EQ(again.source, in.source);
}

TEST(ArtFilesTest, ArtInTheReadersWindowsIsReported) {
  // A mark inside the division menu's window on the main menu screen.
  const ArtImport in = ImportArt("\x1b[5;50HX", kMainMenuScreen);
  ASSERT_EQ(in.drawn_over.size(), 1u);
  EXPECT_EQ(in.drawn_over[0].row, 5);
  EXPECT_NE(in.drawn_over[0].finding.message.find("division menu"), std::string::npos);
  EXPECT_TRUE(ImportArt("\x1b[5;50HX", kTitleScreen).drawn_over.empty());
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ArtFilesTest, TheToolImportsAndExports) {
  ScratchDir dir;
  { std::ofstream(dir / "art.ans", std::ios::binary) << FixtureArt(); }
  std::string out, err;
  EXPECT_EQ(testing::RunCli({"import-ans", (dir / "art.ans").string(), "--screen", "title", "-o",
                             (dir / "title.txt").string()},
                            &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("title.txt: the title screen, 12 of 25 rows drawn"), std::string::npos) << out;
  EXPECT_NE(err.find("art.ans: warning: 8 cells have a bright background"), std::string::npos)
      << err;
  const std::string title = ReadAll(dir / "title.txt");
  EXPECT_EQ(title, ImportArt(FixtureArt(), kTitleScreen).source);

  EXPECT_EQ(testing::RunCli({"import-ans", (dir / "art.ans").string(), "--screen", "footer", "-o",
                             (dir / "x.txt").string()},
                            &out, &err),
            2);

  // The sample's screens with the imported title, exported as art files.
  MemorySourceFiles sources = testing::SmallSources();
  testing::WriteTree(dir / "src", sources);
  // Written anew rather than copied over: MinGW's copy_file refuses to
  // overwrite an existing file.
  {
    std::ofstream(dir / "src" / "screens" / "title.txt", std::ios::binary | std::ios::trunc)
        << title;
  }
  EXPECT_EQ(testing::RunCli({"export", (dir / "src").string(), "--ans", (dir / "art").string()},
                            &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("4 art files"), std::string::npos) << out;
  for (const char* name : {"title.ans", "header.ans", "menu.ans", "help.ans"})
    EXPECT_TRUE(std::filesystem::exists(dir / "art" / name)) << name;
  EXPECT_EQ(ImportArt(ReadAll(dir / "art" / "title.ans"), kTitleScreen).source, title);
}

}  // namespace
}  // namespace velmora::tool
