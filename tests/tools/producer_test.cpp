// What a producer is told about sources that the reader would show
// otherwise than meant: a table of small sources and the messages they
// give, the typography fix, the check of a source directory (its JSON
// parsed), the build's summary and the HTML export in the magazine's words.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <variant>

#include "build.h"
#include "export.h"
#include "source_check.h"
#include "source_text.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

using testing::RunCli;
using testing::SmallSources;

// Puts each formatted diagnostic and its bracketed code on its own line, so a whole set compares
// as one string and a failed expectation prints all that the build said.
std::string Messages(const std::vector<Diagnostic>& ds) {
  std::string s;
  for (const Diagnostic& d : ds) s += Format(d) + " [" + d.code + "]\n";
  return s;
}

// One row of the table below. A case passes when any single diagnostic matches want, code and says
// together; other diagnostics may come with it.
struct SourceCase {
  const char* name;
  const char* file;     // the file of SmallSources changed...
  const char* content;  // ...to this
  const char* want;     // a line's start ("FILE:LINE:COLUMN: severity: ")...
  const char* code;     // ...its code
  const char* says;     // ...and a piece of its message
};

const std::string kArticleHead =
    "division: news\nauthor: Ann\nsubject: First things\ndate: 01/02/24\n\n";

TEST(Producer, EachSourceGivesItsMessageAtItsPlace) {
  const std::string a = kArticleHead;
  // "price " is six characters, so the first bar is at column 7; "|+" and "|$" later on the line
  // are the 2 more that the message counts. The bar in "end|" is likewise column 4, and the tab in
  // "x\ty" is column 2.
  const std::string body_bar = a + "price | 1.9 and |+1 and |$F\n";
  const std::string table = a + "|name | value |\n";
  const std::string tab = a + "x\ty\tz\n";
  const std::string esc = a + "\x1b[0;1;37;44mart\n";
  const std::string ctl = a + "a\x01z\n";
  const std::string at_end = a + "end|\n";
  const std::string shown = a + "|16 is no code\n";
  // This subject is 27 characters, and the viewer's header keeps its first 20, "A subject of
  // thirty ", which gives only a note; the list cuts the 50-letter subject below at 45, which
  // gives a warning.
  const std::string mid_subject =
      "division: news\nauthor: Ann\nsubject: A subject of thirty letters\ndate: 01/02/24\n\n";
  const std::string long_subject =
      "division: news\nauthor: Ann\nsubject: " + std::string(50, 's') + "\ndate: 01/02/24\n\n";
  const std::string quotes = a + "l’été\nc’est l’œuvre…\n";
  // Three empty lines put the X on row 4, and 49 blanks before it put it at column 50.
  const std::string menu_art = "\n\n\n" + std::string(49, ' ') + "X\n";
  const std::string header_art = "\n\n\n`1F" + std::string(60, ' ') + "\n";
  const std::string misspelt_header =
      "division: news\nauther: Ann\nsubject: x\ndate: 01/02/24\n\nbody\n";
  const SourceCase cases[] = {
      {"a bar and a blank, a digit", "articles/01-first.txt", body_bar.c_str(),
       "articles/01-first.txt:6:7: warning: ", "bar-code",
       "\"| 1\" is read as the colour code for blue, which hides \" 1\" (and 2 more on this line)"},
      {"a bar in a table", "articles/01-first.txt", table.c_str(),
       "articles/01-first.txt:6:1: warning: ", "bar-code", "to show a bar, write \"│\""},
      {"a bar at the end of a line", "articles/01-first.txt", at_end.c_str(),
       "articles/01-first.txt:6:4: warning: ", "bar-code",
       "a bar at the end of the line is read as the colour code for dark grey"},
      {"a bar that shows", "articles/01-first.txt", shown.c_str(),
       "articles/01-first.txt:6:1: warning: ", "code-shown", "\"|16\" is no colour code"},
      {"tabs", "articles/01-first.txt", tab.c_str(), "articles/01-first.txt:6:2: warning: ", "tab",
       "a tab shows as \"○\" and moves nothing: the reader does not expand tabs; write "
       "blanks (and 1 more on this line)"},
      {"an ANSI escape", "articles/01-first.txt", esc.c_str(),
       "articles/01-first.txt:6:1: warning: ", "escape", "velmora-mag import-ans"},
      {"another control character", "articles/01-first.txt", ctl.c_str(),
       "articles/01-first.txt:6:2: warning: ", "control-character",
       "U+0001 shows as \"☺\"; if it is meant, write it as its control picture \"␁\""},
      {"a subject the header cuts", "articles/01-first.txt", mid_subject.c_str(),
       "articles/01-first.txt:3: note: ", "header-cut",
       "the viewer's header shows \"A subject of thirty \""},
      {"a subject the list cuts", "articles/01-first.txt", long_subject.c_str(),
       "articles/01-first.txt:3: warning: ", "list-cut",
       "the article list shows only its first 45"},
      {"typography", "articles/01-first.txt", quotes.c_str(),
       "articles/01-first.txt:6:2: error: ", "not-cp437",
       "\"’\" (U+2019) is not in code page 437: write \"'\" (and 2 more in this file)"},
      {"art in the division menu's window", "screens/menu.txt", menu_art.c_str(),
       "screens/menu.txt:4:50: warning: ", "drawn-over",
       "1 cell of row 4 from screen column 50 lies in the division menu's window"},
      {"a coloured field in the header", "screens/header.txt", header_art.c_str(),
       "screens/header.txt:4:52: warning: ", "drawn-over", "the subject's field"},
      {"a misspelt header key", "articles/01-first.txt", misspelt_header.c_str(),
       "articles/01-first.txt:2: error: ", "article-header",
       "unknown header key \"auther\": did you mean \"author\"?"},
  };
  // Each case starts from a fresh copy of SmallSources, so one case's change never reaches the
  // next.
  for (const SourceCase& c : cases) {
    MemorySourceFiles files = SmallSources();
    files.files[c.file] = c.content;
    const BuildResult r = BuildMagazine(files);
    const std::string all = Messages(r.diagnostics.items());
    bool found = false;
    for (const Diagnostic& d : r.diagnostics.items()) {
      const std::string line = Format(d);
      found = found || (line.rfind(c.want, 0) == 0 && d.code == c.code &&
                        line.find(c.says) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.name << ": wanted " << c.want << "... " << c.says << " [" << c.code
                       << "]\ngot:\n"
                       << all;
  }
}

TEST(Producer, OneMessageAFaultWithoutFollowOns) {
  // A misspelt manifest key is named with the key it resembles, and the
  // articles filed under the title it gives are not warned of again; a
  // misspelt header key does not also give "no author line"; the typographic
  // apostrophe is told once a file; a subject the list shows whole is no
  // warning, so the sources build clean.
  MemorySourceFiles files = SmallSources();
  std::string& manifest = files.files["magazine.txt"];
  manifest.replace(manifest.find("division: News"), 14, "divison: News");
  files.files["articles/02-letter.txt"] =
      "subject: A subject of thirty letters\ndate: 02/02/24\nauthor: Bob\n"
      "division: `0BLetters \n\nl’un, l’autre\nl’été\n";
  files.files["articles/03-empty.txt"] =
      "division: News\nauther: Cy\nsubject: x\ndate: 03/02/24\n\n";
  const BuildResult r = BuildMagazine(files);
  EXPECT_EQ(Messages(r.diagnostics.items()),
            "magazine.txt:8: error: unknown key \"divison\": did you mean \"division\"? "
            "[unknown-key]\n"
            "articles/02-letter.txt:6:2: error: the character \"’\" (U+2019) is not in code page "
            "437: write \"'\" (and 2 more in this file) [not-cp437]\n"
            "articles/03-empty.txt:2: error: unknown header key \"auther\": did you mean "
            "\"author\"? [article-header]\n");
  // Fixed, the same sources build with the subject as a note only.
  manifest.replace(manifest.find("divison"), 7, "division");
  files.files["articles/03-empty.txt"] =
      "division: News\nauthor: Cy\nsubject: x\ndate: 03/02/24\n\n";
  // The four-argument BuildMagazine sends its output to the sink and its findings to diagnostics.
  // The empty Write drops the output, because only the messages and the rewritten sources are
  // checked. With fix_typography set, the build changes the entries of files themselves.
  Diagnostics diagnostics;
  struct Null : RecordSink {
    void Write(const std::string&) override {}
  } sink;
  BuildOptions fix;
  fix.fix_typography = true;
  BuildMagazine(files, sink, diagnostics, fix);
  EXPECT_EQ(Messages(diagnostics.items()),
            "articles/02-letter.txt: note: replaced 3 \"’\" with \"'\" [fixed]\n"
            "articles/02-letter.txt:1: note: the subject has 27 characters: the article list "
            "shows it whole, the viewer's header shows \"A subject of thirty \" [header-cut]\n");
  // The apostrophes have become plain ones, while é is left as it was.
  EXPECT_EQ(files.files["articles/02-letter.txt"].substr(
                files.files["articles/02-letter.txt"].find("l'un")),
            "l'un, l'autre\nl'été\n");
}

TEST(Producer, FixTypographyReplacesOnlyTheUsualCharacters) {
  std::map<char32_t, int> replaced;
  // « », À and € come through unchanged, while ’, œ, —, “, ” and … are replaced; replaced gets one
  // key for each distinct character, six in all.
  EXPECT_EQ(FixTypography("« l’œuvre » — “fin”… À 5 €", replaced),
            "« l'oeuvre » - \"fin\"... À 5 €");
  EXPECT_EQ(replaced.size(), 6u);
}

// A small JSON reader, enough for the check's output.
struct Json {
  // A default Json holds nullptr, the variant's first alternative, so the reader's null branch
  // gives a null value without assigning one. Numbers are kept as double, and num truncates them
  // to int. Each accessor throws from std::get or map::at when the value is of another kind or the
  // key is absent, which fails the test.
  std::variant<std::nullptr_t, double, std::string, std::vector<Json>, std::map<std::string, Json>>
      v;
  const Json& operator[](const std::string& k) const {
    return std::get<std::map<std::string, Json>>(v).at(k);
  }
  const std::vector<Json>& list() const { return std::get<std::vector<Json>>(v); }
  const std::string& str() const { return std::get<std::string>(v); }
  bool null() const { return std::holds_alternative<std::nullptr_t>(v); }
  int num() const { return static_cast<int>(std::get<double>(v)); }
};

class JsonReader {
 public:
  // Only a reference to s is kept, so the string has to outlive the reader.
  explicit JsonReader(const std::string& s) : s_(s) {}
  // Reads one value that starts at i_, leaves i_ just past it, and recurses for object members and
  // list items. An object or list ends at its closing bracket, and a comma after an item is
  // skipped when present. s_.at throws std::out_of_range when the input ends inside a value.
  Json Read() {
    Blank();
    Json j;
    const char c = s_.at(i_);
    if (c == '{') {
      std::map<std::string, Json> m;
      ++i_;
      for (Blank(); s_.at(i_) != '}'; Blank()) {
        Blank();
        const std::string k = String();
        Blank();
        Expect(':');
        m[k] = Read();
        Blank();
        if (s_.at(i_) == ',') ++i_;
      }
      ++i_;
      j.v = std::move(m);
    } else if (c == '[') {
      std::vector<Json> l;
      ++i_;
      for (Blank(); s_.at(i_) != ']'; Blank()) {
        l.push_back(Read());
        Blank();
        if (s_.at(i_) == ',') ++i_;
      }
      ++i_;
      j.v = std::move(l);
    } else if (c == '"') {
      j.v = String();
    } else if (s_.compare(i_, 4, "null") == 0) {
      i_ += 4;
    } else {
      // Anything else is read as a number. std::stod parses the longest numeric prefix of the
      // rest, and n tells how many characters it used; for example, "3," gives 3 with n = 1.
      size_t n = 0;
      j.v = std::stod(s_.substr(i_), &n);
      i_ += n;
    }
    return j;
  }

 private:
  void Blank() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  void Expect(char c) {
    if (s_.at(i_++) != c) throw std::runtime_error("bad JSON");
  }
  // Reads a quoted string whose opening quote is at i_. An escaped n becomes a newline, and any
  // other escaped character other than u is kept as itself, so an escaped quote or backslash comes
  // out as that character.
  std::string String() {
    Expect('"');
    std::string out;
    while (s_.at(i_) != '"') {
      char c = s_[i_++];
      if (c == '\\') {
        c = s_.at(i_++);
        if (c == 'u') {
          out += static_cast<char>(std::stoi(s_.substr(i_, 4), nullptr, 16));
          i_ += 4;
          continue;
        }
        if (c == 'n') c = '\n';
      }
      out += c;
    }
    ++i_;
    return out;
  }
  const std::string& s_;
  size_t i_ = 0;
};

TEST(Producer, CheckOfASourceDirectoryTellsEachFindingAtItsSourceLine) {
  velmora::testing::ScratchDir dir;
  MemorySourceFiles files = SmallSources();
  // A bar in a body line, art in the list's window, and the quit label's
  // text as a division (a finding of the reader's view only).
  files.files["articles/01-first.txt"] = kArticleHead + "a | b\n";
  files.files["screens/menu.txt"] = std::string(20, '\n') + "    ###\n";
  files.files["magazine.txt"] += "division: Quit\n";
  testing::WriteTree(dir.path(), files);
  const std::string root = dir.path().string();
  std::string out;
  EXPECT_EQ(RunCli({"check", "--json", root}, &out), 1);
  const Json j = JsonReader(out).Read();
  EXPECT_EQ(j["errors"].num(), 0);
  EXPECT_EQ(j["warnings"].num(), 3);
  EXPECT_EQ(j["articles"].num(), 3);
  std::vector<std::string> got;
  // Paths are made relative to the root, so the expected strings hold wherever the scratch
  // directory lies; a null column, as for the manifest finding, prints as "-".
  for (const Json& p : j["problems"].list()) {
    const std::string file =
        std::filesystem::path(p["file"].str()).lexically_relative(root).generic_string();
    got.push_back(file + ":" + std::to_string(p["line"].num()) + ":" +
                  (p["column"].null() ? "-" : std::to_string(p["column"].num())) + " " +
                  p["severity"].str() + " " + p["code"].str());
    EXPECT_FALSE(p["message"].str().empty());
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "screens/menu.txt:21:5 warning drawn-over",
                     "magazine.txt:15:- warning division-is-quit",
                     "articles/01-first.txt:6:3 warning bar-code",
                 }));
  // The same findings as text, each once.
  EXPECT_EQ(RunCli({"check", root}, &out), 1);
  EXPECT_NE(out.find((dir.path() / "articles/01-first.txt").lexically_normal().string() +
                     ":6:3: warning: \"| b\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(root + ": 0 error(s), 3 warning(s), 0 note(s); "), std::string::npos) << out;
}

TEST(Producer, BuildSaysWhatItDidAndCanOnlyCheck) {
  velmora::testing::ScratchDir dir;
  testing::WriteTree(dir / "src", SmallSources());
  const std::string src = (dir / "src").string(), dat = (dir / "M.DAT").string();
  std::string out, err;
  // --check-only builds and reports but writes nothing; the counts follow SmallSources, with its
  // three articles and the two divisions of its manifest.
  EXPECT_EQ(RunCli({"build", src, "--check-only"}, &out, &err), 0) << err;
  EXPECT_EQ(out, src +
                     ": builds: 3 articles, 2 divisions, 154 records; 0 warning(s); nothing "
                     "written\n");
  EXPECT_FALSE(std::filesystem::exists(dat));
  EXPECT_EQ(RunCli({"build", src, "-o", dat}, &out, &err), 0) << err;
  EXPECT_EQ(out, dat + ": 3 articles, 2 divisions, 154 records; 0 warning(s)\n");
  // A file that cannot be read says why.
  std::filesystem::remove(dir / "src/articles/03-empty.txt");
  EXPECT_EQ(RunCli({"build", src, "--check-only"}, &out, &err), 1);
  EXPECT_NE(
      err.find("cannot read " + (dir / "src/articles/03-empty.txt").lexically_normal().string() +
               ": No such file or directory"),
      std::string::npos)
      << err;
  EXPECT_EQ(RunCli({"check", (dir / "nothing.dat").string()}, &out, &err), 2);
  EXPECT_NE(err.find(": No such file or directory"), std::string::npos) << err;
}

TEST(Producer, HtmlExportOfSourcesSpeaksAsTheMagazineAndFillsTheMenu) {
  velmora::testing::ScratchDir dir;
  MemorySourceFiles files = SmallSources();
  // name and lang change the export's words: with lang fr the page is marked French, and the title
  // and the table use French terms.
  files.files["magazine.txt"] += "name: Le Canard\nlang: fr\n";
  testing::WriteTree(dir / "src", files);
  std::string out, err;
  ASSERT_EQ(
      RunCli({"export", (dir / "src").string(), "--html", (dir / "site").string()}, &out, &err), 0)
      << err;
  std::ifstream in(dir / "site/index.html");
  const std::string index((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(index.find("<html lang=\"fr\">"), std::string::npos);
  EXPECT_NE(index.find("<title>Le Canard, Numéro S1</title>"), std::string::npos);
  EXPECT_NE(index.find("<th>Auteur</th>"), std::string::npos);

  // The menu screen with the windows filled: the first division on the
  // highlight bar, its articles listed below.
  BuildResult built = BuildMagazine(SmallSources());
  // Cuts the built bytes into fixed-size records and copies each into a Text, which is the form
  // MemoryRecords reads; any bytes after the last whole record are not used.
  std::vector<Text> records;
  const std::string& bytes = built.data.Bytes();
  for (size_t i = 0; i + Text::kRecordSize <= bytes.size(); i += Text::kRecordSize) {
    records.emplace_back();
    std::memcpy(records.back().record(), bytes.data() + i, Text::kRecordSize);
  }
  MemoryRecords source(records);
  const ReaderView view = ViewHeads(source);
  const Rows menu = DrawMainMenu(view, {Text("menu row 1")});
  const std::string text = RowsText(menu);
  // Splits the drawn text at each newline; each of the 25 rows ends with one, so the split gives
  // exactly 25 lines.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> l;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
      l.push_back(text.substr(at, nl - at));
    }
    return l;
  }();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "menu row 1");
  // From index 47 of row 4, the text is twelve blanks and then News, the first division, which
  // lies on the highlight bar; the Quit item is on row 6.
  EXPECT_EQ(lines[3].substr(47), "            News");
  EXPECT_EQ(menu[3][47].attr, 0x1F);  // the highlight bar, white on blue
  EXPECT_EQ(lines[5].substr(47), "            Quit");
  // From row 20 the list shows only the News articles: Ann's, whose lowercase "news" files it
  // under News, and then Cy's, each as the author padded to 15 columns followed by the subject.
  // Row 22 is empty because Bob's letter belongs to the other division.
  EXPECT_EQ(lines[19].substr(4, 30), "Ann            First things   ");
  EXPECT_EQ(lines[20].substr(4, 30), "Cy             Nothing to say ");
  EXPECT_EQ(lines[21], "");
}

}  // namespace
}  // namespace velmora::tool
