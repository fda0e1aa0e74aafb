/*
 * Tests the web export of issues. It covers the single page that carries an issue inside its
 * magazine element, the policy hashes that page needs, a SHA-256 helper, and the site export,
 * which writes a shared reader, one folder per issue and a shelf page. Untrim and Embedded undo
 * what a page holds so the tests can compare it with the issue's bytes. Before each of its tests,
 * the WebExport fixture writes a template page, points VELMORA_WEB_PAGE at it and builds S.DAT.
 */
#include "web_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "export.h"
#include "magazine/issue_map.h"
#include "sha256.h"
#include "site.h"
#include "source_files.h"
#include "support/archives.h"
#include "support/fixture.h"
#include "tools/tool_fixture.h"

namespace velmora::tool {
namespace {

// A minimal page that MakeWebPage accepts: an empty magazine element awaiting the issue and its
// label, an inline style and an inline script.
const std::string kTemplate =
    "<!DOCTYPE html><html><head><title>velmora</title><style>b{}</style></head><body>"
    R"(<script type="application/octet-stream" id="magazine" data-label="" data-size="0"></script>)"
    "<script>program</script></body></html>";

// What the page does with the embedded text: base64, then the records'
// tails put back.
std::string Untrim(const std::string& b64, size_t size) {
  std::string bin;
  int bits = 0, value = 0;
  // Each base64 character adds six bits, and once eight or more bits are pending the top byte is
  // emitted. Characters outside the alphabet, '=' padding included, are skipped; '\0' is excluded
  // separately because strchr would match the string's terminator.
  for (char c : b64) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* p = std::strchr(digits, c);
    if (!p || c == '\0') continue;
    value = value << 6 | static_cast<int>(p - digits);
    if ((bits += 6) >= 8) {
      bits -= 8;
      bin += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  std::string out(size, '\0');
  size_t i = 0;
  // Each 256-byte record is read as a count byte and that many bytes, with the rest left zero. A
  // count of 255 stands for the whole record, or for what is left of size in the last one, so a
  // record with exactly 255 bytes in use comes back whole. Decoding stops when the bytes run out.
  for (size_t at = 0; at < size && i < bin.size(); at += 256) {
    size_t count = static_cast<uint8_t>(bin[i++]);
    if (count == 255) count = std::min<size_t>(256, size - at);
    out.replace(at, count, bin, i, count);
    i += count;
  }
  return out;
}

// Returns the text between the magazine element's opening tag and the next closing script tag.
std::string Embedded(const std::string& page) {
  const size_t open = page.find("id=\"magazine\"");
  const size_t start = page.find('>', open) + 1;
  return page.substr(start, page.find("</script>", start) - start);
}

TEST(WebPage, TheIssueGoesInsideAndComesBackWhole) {
  // A first record starting 2, 'V', '1', then an empty record, a full one and a 255-byte one, and
  // a 4-byte tail. That gives 4*256+4 = 1028 bytes, the data-size checked below.
  std::string data(256, '\0');
  data[0] = 2, data[1] = 'V', data[2] = '1';
  data += std::string(256, '\0');                        // an empty record
  data += std::string(256, 'z');                         // a full one
  data += std::string(255, 'y') + std::string(1, '\0');  // 255 bytes used
  data += "tail";                                        // no whole record
  const std::string trimmed = TrimRecords(data);
  // The trimmed form begins with the first record's count, 3, followed by its three used bytes.
  EXPECT_EQ(trimmed.substr(0, 4), std::string("\x03\x02V1", 4));
  // Trimming must bring the 1028 bytes under 1028/2+20 = 534.
  EXPECT_LT(trimmed.size(), data.size() / 2 + 20);

  const auto page = MakeWebPage(kTemplate, "V1", static_cast<int64_t>(data.size()), data);
  ASSERT_TRUE(page);
  EXPECT_EQ(Untrim(Embedded(*page), data.size()), data);
  EXPECT_NE(page->find(R"(data-label="V1" data-size="1028")"), std::string::npos);
  EXPECT_NE(page->find("<title>velmora: V1</title>"), std::string::npos);
  EXPECT_NE(page->find("<script>program</script>"), std::string::npos);
}

TEST(WebPage, ALabelIsShownAsTheReaderShowsItAndEscaped) {
  // Colour codes go, code page 437 becomes UTF-8 ("é" is byte 130), and
  // markup is escaped.
  const auto page = MakeWebPage(kTemplate, "`1F<n\x82>", 5000, "");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<title>velmora: &lt;né&gt;</title>"), std::string::npos);
  EXPECT_NE(page->find(R"(data-label="&lt;né&gt;" data-size="5000"></script>)"),
            std::string::npos);  // nothing inside: the page asks for the file
  // A page without the magazine element yields no page.
  EXPECT_FALSE(MakeWebPage("<html>no page of the web build</html>", "V1", 1, ""));
}

std::string Hex(const std::array<uint8_t, 32>& digest) {
  std::string out;
  // Two lowercase hex digits per byte, high nibble first, give 64 characters for the 32-byte
  // digest.
  for (uint8_t b : digest) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
  return out;
}

TEST(WebPage, Sha256OfTheStandardsExamplesAndEveryTailLength) {
  EXPECT_EQ(Hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first padded block.
  EXPECT_EQ(Hex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes runs many blocks through the compression. 64 bytes fill one block exactly, so
  // the padding needs a block of its own.
  EXPECT_EQ(Hex(Sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(Hex(Sha256(std::string(64, 'a'))),
            "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(WebPage, PolicySourcesNameTheInlineScriptAndStyle) {
  // Hashes as a browser computes them: base64 of the SHA-256 of the text
  // between the tags ("program" and "b{}").
  const std::string page =
      "<html><head><style>b{}</style></head><body>" +
      std::string(R"(<script type="application/octet-stream" id="magazine">)") +
      "QUJD</script><script>program</script></body></html>";
  // The magazine element's content, QUJD here, is not hashed; the policy lists the executable
  // script and the style, each by the base64 of its SHA-256.
  EXPECT_EQ(PolicySources(page),
            "script-src 'sha256-ExDKLIky29EYZovZdEJVij4fVGteFcaWmd+9YCT1SNg=' 'wasm-unsafe-eval'; "
            "style-src 'sha256-7yqHVAesot11p6HczDsgKRipvI5UPgs97z80zNXlans='; img-src data:");
  // A page with only a script, and no style or magazine element, produces no policy.
  EXPECT_EQ(PolicySources("<html><script>program</script></html>"), "");
}

class WebExport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir / "velmora-web.html") << kTemplate;
    // The tool finds the web build's page through this variable. TearDown removes it so tests
    // outside the fixture do not see it.
    setenv("VELMORA_WEB_PAGE", (dir / "velmora-web.html").c_str(), 1);
    testing::WriteTree(dir / "src", testing::SmallSources());
    ASSERT_EQ(testing::RunCli({"build", (dir / "src").string(), "-o", (dir / "S.DAT").string()}),
              0);
  }
  void TearDown() override { unsetenv("VELMORA_WEB_PAGE"); }
  velmora::testing::ScratchDir dir;
};

TEST_F(WebExport, ASmallIssueTravelsInsideThePage) {
  std::string out;
  ASSERT_EQ(testing::RunCli(
                {"export", (dir / "S.DAT").string(), "--web", (dir / "page.html").string()}, &out),
            0);
  // Standard output reports that the issue went inside, and which policy sources the server must
  // allow.
  EXPECT_NE(out.find("the issue inside"), std::string::npos) << out;
  EXPECT_NE(out.find("Content-Security-Policy must allow: script-src 'sha256-"), std::string::npos)
      << out;
  const std::string page = *ReadWholeFile(dir / "page.html");
  const std::string data = *ReadWholeFile(dir / "S.DAT");
  EXPECT_EQ(Untrim(Embedded(page), data.size()), data);
  EXPECT_NE(page.find("<title>velmora: S1</title>"), std::string::npos);
}

TEST_F(WebExport, AnIssueTooLargeToTravelIsAskedFor) {
  // A sparse file past the limit, with the small issue's label in front.
  std::filesystem::copy_file(dir / "S.DAT", dir / "BIG.DAT");
  // The copy keeps the small issue's label bytes at the front, and resize_file extends the file
  // with zeros to 256 bytes past kWebEmbedLimit, so it is too large to embed.
  std::filesystem::resize_file(dir / "BIG.DAT", kWebEmbedLimit + 256);
  std::string out;
  ASSERT_EQ(
      testing::RunCli({"export", (dir / "BIG.DAT").string(), "--web", (dir / "page.html").string()},
                      &out),
      0);
  EXPECT_NE(out.find("asks for the issue's file"), std::string::npos) << out;
  const std::string page = *ReadWholeFile(dir / "page.html");
  EXPECT_EQ(Embedded(page), "");
  EXPECT_NE(page.find("data-label=\"S1\" data-size=\"" + std::to_string(kWebEmbedLimit + 256)),
            std::string::npos);
  // With nothing embedded, the page asks for the file by label and size, and stays under 1000
  // bytes.
  EXPECT_LT(page.size(), 1000u);
}

TEST_F(WebExport, WithoutTheWebBuildItSaysWhatToDo) {
  // Points the variable at a file that does not exist, so no web page can be read.
  setenv("VELMORA_WEB_PAGE", (dir / "none.html").c_str(), 1);
  std::string err;
  EXPECT_EQ(
      testing::RunCli({"export", (dir / "S.DAT").string(), "--web", (dir / "page.html").string()},
                      nullptr, &err),
      1);
  EXPECT_NE(err.find("make web"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "page.html"));
  // A missing input file also fails with status 1.
  EXPECT_EQ(testing::RunCli(
                {"export", (dir / "missing.DAT").string(), "--web", (dir / "page.html").string()}),
            1);
}

// The web build's page as the site takes it apart: the program's
// WebAssembly ("\0asm" and a version) as base64 in an element of its own,
// the page's script inline.
const std::string kSiteTemplate =
    "<!DOCTYPE html><html><head><title>velmora</title><style>b{}</style></head><body>"
    R"(<script type="application/octet-stream" id="magazine" data-label="" data-size="0"></script>)"
    R"(<script type="application/octet-stream" id="program">H4sIAAAAAAAAAwMAAAAAAAAAAAA=</script>)"
    "<script>program();</script></body></html>";

TEST_F(WebExport, TheSiteHoldsTheReaderOnceAndEachIssueInAFolderOfItsOwn) {
  // The site export needs the template with a program element. notes.txt in the issues folder is
  // not an issue, so the count reported is 1.
  std::ofstream(dir / "velmora-web.html", std::ios::trunc) << kSiteTemplate;
  std::filesystem::create_directories(dir / "issues/one");
  std::filesystem::copy_file(dir / "S.DAT", dir / "issues/one/VELMORA.DAT");
  std::ofstream(dir / "issues/notes.txt") << "not an issue";
  std::string out;
  ASSERT_EQ(testing::RunCli(
                {"export", "--site", (dir / "site").string(), (dir / "issues").string()}, &out),
            0);
  EXPECT_NE(out.find("1 issues"), std::string::npos) << out;
  const std::string data = *ReadWholeFile(dir / "S.DAT");
  const std::string folder = IssueFolder("S1", data);
  // The folder name is the lowercased label and a hyphen, then eight characters that depend on the
  // content: 3 + 8 = 11.
  EXPECT_EQ(folder.substr(0, 3), "s1-");
  EXPECT_EQ(folder.size(), 11u);
  EXPECT_EQ(*ReadWholeFile(dir / "site" / folder / "VELMORA.DAT"), data);

  const std::string js = "program();";
  // SplitReader gives the names of the script and WebAssembly files written to _velmora. Their
  // contents are the page script's text and the program element's decoded bytes.
  const std::optional<SiteReader> reader = SplitReader(kSiteTemplate);
  ASSERT_TRUE(reader);
  EXPECT_EQ(*ReadWholeFile(dir / "site/_velmora" / reader->script_name), js);
  EXPECT_EQ(*ReadWholeFile(dir / "site/_velmora" / reader->wasm_name),
            std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20));
  // The plain pages' style once, beside the reader, under a name of its
  // content; the pages link to it and carry none of their own.
  const std::vector<std::string> shared = velmora::testing::DirEntries(dir / "site/_velmora");
  // Three shared files: the script, the WebAssembly and one stylesheet.
  ASSERT_EQ(shared.size(), 3u);
  const std::string css = *std::find_if(shared.begin(), shared.end(), [](const std::string& f) {
    return f.size() > 4 && f.substr(f.size() - 4) == ".css";
  });
  EXPECT_EQ(*ReadWholeFile(dir / "site/_velmora" / css), PageStyle());
  const std::string page = *ReadWholeFile(dir / "site" / folder / "index.html");
  EXPECT_NE(page.find("<script src=\"../_velmora/" + reader->script_name + "\"></script>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("data-src=\"../_velmora/" + reader->wasm_name + "\"></script>"),
            std::string::npos);
  EXPECT_NE(page.find(R"(id="magazine" data-src="VELMORA.DAT" data-shelf="../index.html")"),
            std::string::npos);
  EXPECT_NE(page.find("data-size=\"" + std::to_string(data.size()) + "\""), std::string::npos);
  // The issue's layout beside it, named by its fingerprint, as the reader
  // finds it.
  const LayoutFile layout = IssueLayoutFile(data);
  EXPECT_NE(page.find("data-layout=\"" + layout.name + "\""), std::string::npos);
  EXPECT_EQ(*ReadWholeFile(dir / "site" / folder / layout.name), layout.text);
  const std::optional<IssueMap> parsed = ParseMap(layout.text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size, static_cast<int64_t>(data.size()));
  // The layout's name carries the parsed id as 16 zero-padded hex digits; 17 chars leave room for
  // the NUL.
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(parsed->id));
  EXPECT_EQ(layout.name, std::string("layout.") + id + ".txt");
  EXPECT_GT(parsed->count, 0);
  // The program's base64 from the template is no longer in the issue's page; the page points to
  // the file in _velmora instead.
  EXPECT_EQ(page.find("H4sI"), std::string::npos);

  // The articles' pages link to the reader at their article; the issue's
  // contents page is contents.html; the shelf lists the issue and its
  // articles.
  const std::string second = *ReadWholeFile(dir / "site" / folder / "article-0002.html");
  // An article page links to the reader at its article, and has at most one nav element, since
  // find and rfind agree only then.
  EXPECT_NE(second.find(R"(<a href="index.html#a=2">)"), std::string::npos) << second;
  // One bar of links, above the text.
  EXPECT_EQ(second.find("<nav>"), second.rfind("<nav>"));
  EXPECT_NE(second.find(R"(<a href="contents.html">)"), std::string::npos);
  EXPECT_NE(second.find(R"(<link rel="stylesheet" href="../_velmora/)" + css + "\">"),
            std::string::npos);
  EXPECT_EQ(second.find("<style>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "site" / folder / "contents.html"));
  const std::string shelf = *ReadWholeFile(dir / "site/index.html");
  EXPECT_NE(shelf.find("<a href=\"" + folder + "/\">S1</a>"), std::string::npos) << shelf;
  EXPECT_NE(shelf.find("<a href=\"" + folder + "/article-0003.html\">"), std::string::npos);
  EXPECT_NE(shelf.find(R"(<link rel="stylesheet" href="_velmora/)" + css + "\">"),
            std::string::npos);

  // Not the web build's page: said, nothing written.
  std::ofstream(dir / "velmora-web.html", std::ios::trunc) << kTemplate;
  std::string err;
  // With the single-page template written back, the site export fails with status 1 and says why.
  EXPECT_EQ(
      testing::RunCli({"export", "--site", (dir / "other").string(), (dir / "S.DAT").string()},
                      nullptr, &err),
      1);
  EXPECT_NE(err.find("is not the reader's web page"), std::string::npos) << err;
}

// The issues' folders of a site, its shared files and search index left out.
std::vector<std::string> IssueFolders(const std::filesystem::path& site) {
  std::vector<std::string> out;
  for (const std::string& f : velmora::testing::DirEntries(site)) {
    // Everything except the shared reader files, the shelf page and a pagefind folder is taken to
    // be an issue folder.
    if (f != "_velmora" && f != "index.html" && f != "pagefind") out.push_back(f);
  }
  return out;
}

TEST_F(WebExport, TheSiteTakesIssuesAsTheShelfFindsThem) {
  std::ofstream(dir / "velmora-web.html", std::ios::trunc) << kSiteTemplate;
  // Three issues: two in a ZIP, one in a folder of issues; a link out of
  // that folder leads to a fourth, which is not taken; the second ZIP
  // member is also in the folder, and is written once.
  const std::string s1 = *ReadWholeFile(dir / "S.DAT");
  const auto relabelled = [&s1](const char* label) {
    std::string bytes = s1;
    // Bytes 1 and 2 hold the label, as in the first record built earlier, so each copy gets a
    // folder of its own while sharing the articles.
    bytes.replace(1, 2, label);
    return bytes;
  };
  const std::string t2 = relabelled("T2"), u3 = relabelled("U3"), w4 = relabelled("W4");
  ASSERT_TRUE(velmora::testing::WriteArchive(dir / "two.zip", "zip",
                                             {velmora::testing::Member("a/VELMORA.DAT", s1),
                                              velmora::testing::Member("b/velmora.dat", t2)}));
  // u3 sits two levels down, t2 repeats the second ZIP member, and w4 lies outside shelf,
  // reachable only through the symlink made next.
  for (const auto& [sub, bytes] : {std::pair{"shelf/x/u", u3}, {"shelf/t", t2}, {"out", w4}}) {
    std::filesystem::create_directories(dir / sub);
    std::ofstream(dir / sub / "VELMORA.DAT", std::ios::binary) << bytes;
  }
  std::filesystem::create_directory_symlink(dir / "out", dir / "shelf/elsewhere");
  const std::vector<std::string> paths = {(dir / "two.zip").string(), (dir / "shelf").string()};
  std::string out, err;
  std::vector<std::string> args = {"export", "--site", (dir / "site").string()};
  args.insert(args.end(), paths.begin(), paths.end());
  ASSERT_EQ(testing::RunCli(args, &out, &err), 0) << err;
  // Three issues: S1 and T2 from the ZIP, U3 from the folder. The repeated T2 is written once, and
  // W4 behind the link is not taken.
  EXPECT_NE(out.find("3 issues"), std::string::npos) << out;
  std::vector<std::string> want = {IssueFolder("S1", s1), IssueFolder("T2", t2),
                                   IssueFolder("U3", u3)};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(IssueFolders(dir / "site"), want);
  const std::string shelf = *ReadWholeFile(dir / "site/index.html");
  for (const auto& [label, bytes] : {std::pair{"S1", s1}, {"T2", t2}, {"U3", u3}}) {
    const std::string folder = IssueFolder(label, bytes);
    EXPECT_EQ(*ReadWholeFile(dir / "site" / folder / "VELMORA.DAT"), bytes) << label;
    EXPECT_TRUE(std::filesystem::exists(dir / "site" / folder / "article-0001.html")) << label;
    EXPECT_NE(shelf.find("<a href=\"" + folder + "/\">" + label + "</a>"), std::string::npos);
  }
  // The same names from a second export.
  args[2] = (dir / "again").string();
  // args[2] is the site directory. A second export into a fresh directory must give the same
  // folder names, since they come from label and content.
  ASSERT_EQ(testing::RunCli(args, &out, &err), 0) << err;
  EXPECT_EQ(IssueFolders(dir / "again"), want);

  // A PATH that is not there, or that holds no issue: said, and a failure.
  for (const std::string& path : {(dir / "missing").string(), (dir / "src").string()}) {
    // Both a missing path and the source tree, which holds no built issue, must fail with a
    // message.
    err.clear();
    EXPECT_EQ(testing::RunCli({"export", "--site", (dir / "none").string(), path}, nullptr, &err),
              1)
        << path;
    EXPECT_FALSE(err.empty()) << path;
  }
}

TEST(Site, FoldersAreNamedByLabelAndContent) {
  const std::string a(512, 'a'), b(512, 'b');
  // An equal label and equal content give equal names; with the same label, different content
  // changes the name.
  EXPECT_EQ(IssueFolder("`1FV01", a), IssueFolder("`1FV01", a));
  EXPECT_NE(IssueFolder("V01", a), IssueFolder("V01", b));
  const struct {
    std::string label, prefix;
  } cases[] = {{"V01", "v01-"},
               {"`1F|14Autumn  issue!", "autumn-issue-"},
               {"\x82t\x82", "t-"},
               {"", "issue-"},
               {"***", "issue-"}};
  // The eight-character suffix is cut off and the rest compared. The cases show the rules: colour
  // codes and byte 130 are dropped, lowercase letters and digits are kept with single hyphens
  // between words, and issue- is used when nothing is left.
  for (const auto& c : cases) {
    const std::string name = IssueFolder(c.label, a);
    EXPECT_EQ(name.substr(0, name.size() - 8), c.prefix) << c.label;
  }
}

}  // namespace
}  // namespace velmora::tool
