/*
 * Tests the export of a built magazine to HTML and plain-text pages. Sources gives an issue whose
 * author, subject and body hold characters that HTML must escape. ViewOf builds it and reads it
 * back as the reader sees it, and the export functions turn that view into named pages. DrawBody
 * and DrawArticleHeader lay texts out in rows of cells like the reader's screen, and RowsHtml
 * turns those rows into spans of colour. The tests check that the markup is well formed, escaped
 * and free of scripts and links, and one optional test renders a page in headless Chromium.
 */
#include "export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "build.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

// Expects the sources to build without errors, then splits the bytes into records and views them
// as the reader does.
ReaderView ViewOf(const MemorySourceFiles& sources) {
  BuildResult b = BuildMagazine(sources);
  EXPECT_FALSE(b.diagnostics.HasErrors());
  return ViewAsReader(SplitRecords(b.data.Bytes()));
}

// An issue whose texts need escaping in HTML.
MemorySourceFiles Sources() {
  MemorySourceFiles s = testing::SmallSources();
  // The 79 dashes plus "=" make an 80-column line, one more than fits, so the body wraps.
  s.files["articles/01-first.txt"] =
      "division: news\nauthor: Ann <a@b>\nsubject: \"Q&A\" <script>x</script>\ndate: 01/02/24\n\n"
      "Line one & <two>.\n\n|14Yellow, `1Fwhite on blue.\n" +
      std::string(79, '-') + "=\n";
  return s;
}

TEST(ExportDrawing, BodyLinesAreDrawnAsThePageDrawsThem) {
  // Colour codes take no cells: "|14" sets foreground 14 on background 0 for "ab", and "`1F" sets
  // foreground 15 on background 1 for "c". "`8F" is no code and shows as text.
  const Rows rows = DrawBody({"|14ab`1Fc", "", std::string(80, 'x'), "`8F"});
  ASSERT_EQ(rows.size(), 5u);  // the 80-column line takes two rows
  EXPECT_EQ(RowsText(rows), "abc\n\n" + std::string(80, 'x') + "\n\n`8F\n");
  EXPECT_EQ(rows[0][0].attr, MakeAttr(14, 0));
  EXPECT_EQ(rows[0][2].attr, MakeAttr(15, 1));
  EXPECT_EQ(rows[0][3].attr, MakeAttr(7, 0));  // the rest of the row as the page was cleared
}

TEST(ExportDrawing, TheHeaderCarriesSubjectAndAuthorCutTo20) {
  // The subject is cut to its first 20 characters. Like the author, it starts at column 48, on
  // rows 3 and 4, and the author's "`0E" gives foreground 14.
  const Rows rows = DrawArticleHeader({"`1Fhead"}, "A subject of more than twenty", "`0Eauthor");
  const std::string text = RowsText(rows);
  EXPECT_EQ(text, "head\n\n\n" + std::string(48, ' ') + "A subject of more th\n" +
                      std::string(48, ' ') + "author\n\n");
  EXPECT_EQ(rows[4][48].attr, MakeAttr(14, 0));
}

// The names of the elements, in order, each "/name" when it closes.
std::vector<std::string> Tags(const std::string& html) {
  std::vector<std::string> tags;
  // Group 1 catches the slash of a closing tag and group 2 the element's name.
  static const std::regex tag("<(/?)([a-zA-Z0-9!]+)[^<>]*>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator();
       ++it) {
    tags.push_back((*it)[1].str() + (*it)[2].str());
  }
  return tags;
}

// Every element that opens is closed in order, and no text holds a bare
// "<", ">" or "&" that does not start an entity.
void ExpectWellFormed(const std::string& name, const std::string& html) {
  SCOPED_TRACE(name);
  std::vector<std::string> open;
  for (const std::string& t : Tags(html)) {
    // These elements have no closing tag, so they are kept off the stack.
    if (t == "!DOCTYPE" || t == "meta" || t == "br") continue;
    if (t[0] != '/') {
      open.push_back(t);
    } else {
      ASSERT_FALSE(open.empty()) << t;
      EXPECT_EQ("/" + open.back(), t);
      open.pop_back();
    }
  }
  EXPECT_TRUE(open.empty());
  // Once the tags are removed, any remaining "<" or ">", or an "&" that starts no entity, is
  // unescaped text.
  const std::string text = std::regex_replace(html, std::regex("<[^<>]*>"), "");
  EXPECT_EQ(text.find_first_of("<>"), std::string::npos);
  EXPECT_FALSE(std::regex_search(text, std::regex("&(?!(amp|lt|gt|quot|#39);)")));
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos);  // nothing from the network
}

// A row of cells from pairs of text and attribute, blanks in the page's
// colour after them.
std::array<Cell, kScreenCols> Row(const std::vector<std::pair<std::string, uint8_t>>& runs) {
  // Cells past the runs stay value-initialised. The cases below show a zero byte drawn as a blank.
  std::array<Cell, kScreenCols> row{};
  size_t c = 0;
  for (const auto& [text, attr] : runs) {
    for (const char ch : text) row[c++] = Cell{static_cast<uint8_t>(ch), attr};
  }
  return row;
}

TEST(ExportHtml, RowsAreRunsOfColourWithoutTheirTrailingBlanks) {
  // The high nibble of an attribute gives the background and the low nibble the foreground, so
  // 0x1F becomes "f15 b1". In 0x9F the high bit is set, yet "y" joins the same "f15 b1" span.
  const struct {
    std::vector<std::pair<std::string, uint8_t>> runs;
    std::string html;
  } cases[] = {
      // The page's own colour needs no span; blanks on black end nothing.
      {{{"plain", 0x07}}, "plain"},
      {{{"a", 0x0E}, {"  ", 0x07}, {"b", 0x0E}}, R"(<span class="f14">a  b</span>)"},
      // Blanks before a run take its colour when on its background.
      {{{"  ", 0x07}, {"x", 0x0C}}, R"(<span class="f12">  x</span>)"},
      // On another background, blanks show: kept, to the row's end too.
      {{{"x", 0x0C}, {"  ", 0x17}}, R"(<span class="f12">x</span><span class="b1">  </span>)"},
      {{{"<&>", 0x1F}, {"y", 0x9F}}, R"(<span class="f15 b1">&lt;&amp;&gt;y</span>)"},
      {{{"a", 0x07}, {"b", 0x47}}, R"(a<span class="b4">b</span>)"},
      {{{std::string(1, '\0') + "q", 0x02}}, R"(<span class="f2"> q</span>)"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowsHtml({Row(c.runs)}, "r"), R"(<pre class="screen" id="r">)" + c.html + "</pre>")
        << c.html;
  }
  // Rows are joined with newlines, so an empty row leaves a blank line.
  EXPECT_EQ(RowsHtml({Row({{"a", 0x07}}), Row({}), Row({{"b", 0x07}})}, "r"),
            R"(<pre class="screen" id="r">a)"
            "\n\nb</pre>");
}

TEST(ExportHtml, SelfContainedPagesWithEveryTextEscaped) {
  const Pages pages = ExportHtml(ViewOf(Sources()));
  // The index, four further pages such as screen-title.html, and the three article pages.
  EXPECT_EQ(pages.size(), 1u + 4u + 3u);
  for (const auto& [name, html] : pages) ExpectWellFormed(name, html);

  const std::string& a1 = pages.at("article-0001.html");
  // The title escapes the subject's quotes, ampersand and angle brackets.
  EXPECT_NE(a1.find("<title>&quot;Q&amp;A&quot; &lt;script&gt;x&lt;/script&gt; · Issue S1</title>"),
            std::string::npos);
  EXPECT_NE(a1.find("<span class=\"f14\">Yellow, </span><span class=\"f15 b1\">white on "
                    "blue.</span>"),
            std::string::npos);
  EXPECT_NE(a1.find(".f14{color:#ffff55}"), std::string::npos);
  EXPECT_NE(a1.find("Line one &amp; &lt;two&gt;."), std::string::npos);
  EXPECT_NE(a1.find("<a href=\"article-0002.html\">next ]</a>"), std::string::npos);
  EXPECT_NE(pages.at("article-0002.html").find("<a href=\"article-0001.html\">[ previous</a>"),
            std::string::npos);
  EXPECT_NE(pages.at("screen-title.html").find("╔══ Title ══╗"), std::string::npos);

  const std::string& index = pages.at("index.html");
  EXPECT_NE(index.find("<h1>Issue S1</h1>"), std::string::npos);
  const size_t news = index.find("<h2>News</h2>"), letters = index.find("<h2>Letters </h2>");
  ASSERT_NE(news, std::string::npos);
  ASSERT_NE(letters, std::string::npos);
  const size_t first = index.find("article-0001.html"), second = index.find("article-0002.html"),
               third = index.find("article-0003.html");
  // Articles are grouped by division: News lists 1 and 3, and Letters lists 2.
  EXPECT_TRUE(news < first && first < third && third < letters && letters < second);
  EXPECT_NE(index.find("<td>Ann &lt;a@b&gt;</td>"), std::string::npos);
}

TEST(ExportHtml, TheHeaderScreenOnlyWhereItShowsMoreThanTheHeadLine) {
  const struct {
    const char* screen;
    std::string header;  // the <pre> of the header, "" for none
  } cases[] = {
      // Blank: the head line says it all.
      {"\n\n", ""},
      {"`07   \n", ""},
      // Art, its blank rows above and below left out, the subject and
      // author written over it.
      {"\n`1F  art\n",
       "<pre class=\"screen\" id=\"header\"><span class=\"f15 b1\">  art</span>\n\n" +
           std::string(48, ' ') + "A letter\n" + std::string(48, ' ') + "Bob</pre>"},
      // Blanks on another background show.
      {"`4F   \n", "<pre class=\"screen\" id=\"header\"><span class=\"f15 b4\">   </span>\n"},
  };
  // Each case swaps only the header screen. The head-line paragraph must appear in every case, and
  // the header screen only where it shows more.
  for (const auto& c : cases) {
    MemorySourceFiles s = Sources();
    s.files["screens/header.txt"] = c.screen;
    const Pages pages = ExportHtml(ViewOf(s));
    const std::string& a2 = pages.at("article-0002.html");
    SCOPED_TRACE(a2);
    EXPECT_NE(
        a2.find("<p>Issue S1 · Article 2 of 3: <strong>A letter</strong> by Bob , 02/02/24</p>"),
        std::string::npos);
    const size_t at = a2.find("<pre class=\"screen\" id=\"header\"");
    if (c.header.empty()) {
      EXPECT_EQ(at, std::string::npos);
    } else {
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(a2.substr(at, c.header.size()), c.header);
    }
  }
}

TEST(ExportText, HeadLinesThenTheBodyWithoutCodes) {
  const Pages texts = ExportText(ViewOf(Sources()));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts.at("article-0002.txt"),
            "\n  [Auteur] Bob \n\n  [Sujet] A letter\n  [Date] 02/02/24\n\nDear editor,\n");
  EXPECT_NE(texts.at("article-0001.txt").find("\n\nYellow, white on blue.\n"), std::string::npos);
}

// The text inside the element with the given id, tags removed and entities
// read.
std::string ElementText(const std::string& html, const std::string& id) {
  const size_t start = html.find("id=\"" + id + "\"");
  if (start == std::string::npos) return "";
  // Reads only up to the next "</pre>", so this suits the screen elements.
  const size_t open_end = html.find('>', start) + 1;
  const size_t close = html.find("</pre>", open_end);
  std::string s =
      std::regex_replace(html.substr(open_end, close - open_end), std::regex("<[^<>]*>"), "");
  for (auto [entity, ch] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    s = std::regex_replace(s, std::regex(entity), ch);
  }
  return s;
}

TEST(ExportBrowser, ChromiumRendersTheArticlesText) {
  // Skips rather than fails where no chromium command is found.
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "chromium is not installed (\"make deps\" installs it): the exported HTML "
                    "is not checked in a browser";
  }
  velmora::testing::ScratchDir dir;
  const ReaderView view = ViewOf(Sources());
  const Pages pages = ExportHtml(view);
  std::filesystem::create_directories(dir / "html");
  for (const auto& [name, html] : pages) std::ofstream(dir / "html" / name) << html;
  // The flags and a profile in the scratch directory keep the headless run away from background
  // networking, sync and updates. "--dump-dom" writes the rendered DOM to dom.html.
  const std::string cmd =
      "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--user-data-dir=" +
      (dir / "profile").string() + " --dump-dom file://" +
      (dir / "html" / "article-0001.html").string() + " > " + (dir / "dom.html").string() +
      " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string dom = velmora::testing::ReadFile(dir / "dom.html");

  // What the page shows of the body: each line, codes removed, one a row.
  std::string want;
  // Each body line is drawn on its own, so a wrapped line contributes both of its rows.
  for (const Text& line : view.articles[0].body) {
    want += RowsText(DrawBody({line}));
  }
  std::string shown = ElementText(dom, "body");
  // RowsText leaves no blanks at row ends, so those in the DOM text are dropped before comparing.
  shown = std::regex_replace(shown, std::regex(" +\n"), "\n");
  shown = std::regex_replace(shown, std::regex(" +$"), "");
  EXPECT_EQ(shown + "\n", want);
  EXPECT_NE(want.find("Line one & <two>."), std::string::npos);
  // The header shows the subject cut short, with its escaped characters read back as text.
  EXPECT_NE(ElementText(dom, "header").find("\"Q&A\" <script>x</sc"), std::string::npos);
  // The colours stand in the rendered page as classes of the spans.
  EXPECT_NE(dom.find("<span class=\"f15 b1\">white on blue.</span>"), std::string::npos);
}

TEST(ExportCli, WritesBothForms) {
  velmora::testing::ScratchDir dir;
  ASSERT_TRUE(BuildMagazine(Sources()).data.WriteTo(dir / "M.DAT"));
  std::string out, err;
  ASSERT_EQ(testing::RunCli({"export", (dir / "M.DAT").string(), "--html", (dir / "h").string(),
                             "--text", (dir / "t").string()},
                            &out, &err),
            0)
      << err;
  // The text export writes one file per article, and the HTML export writes the same 8 pages as in
  // memory.
  EXPECT_EQ(velmora::testing::DirEntries(dir / "t"),
            (std::vector<std::string>{"article-0001.txt", "article-0002.txt", "article-0003.txt"}));
  EXPECT_EQ(velmora::testing::DirEntries(dir / "h").size(), 8u);
  // Without "--html" or "--text" the verb exits 2.
  EXPECT_EQ(testing::RunCli({"export", (dir / "M.DAT").string()}, &out, &err), 2);
}

}  // namespace
}  // namespace velmora::tool
