/*
 * Renders an issue's ReaderView as web pages or as plain-text files. Screens and articles are
 * drawn on a headless Console the way the reader draws them, then captured cell by cell into Rows.
 * Those rows become <pre> blocks of coloured spans, or trimmed UTF-8 lines. StreamHtml and
 * StreamText pass each finished page to a sink as soon as it is made, loading an article's body
 * just before its page and freeing it just after. ExportHtml and ExportText run the same streams
 * on a copy of the view and gather the pages into a map, while ShelfPage lists many issues,
 * summarised by ShelfEntry, on one archive page.
 */
#include "export.h"

#include <algorithm>
#include <cstdio>

#include "base/cp437.h"
#include "menus/article_list.h"
#include "menus/division_menu.h"
#include "platform/headless/headless.h"
#include "screen/codes.h"
#include "screen/console.h"
#include "viewer/save_article.h"

namespace velmora::tool {
namespace {

// The export's own words, in the issue's language.
struct Words {
  const char* lang;  // the language tag's first part
  const char* issue;
  const char* contents;
  const char* screens;
  const char* screen_titles[4];  // title, header, menu, help
  const char* article_of;        // "Article" N "of" M
  const char* of;
  const char* by;
  const char* previous;
  const char* next;
  const char *number, *author, *subject, *date;
  const char* no_article;
  const char* unlisted;
  const char* reader;    // the link to the reader at an article
  const char* archive;   // the shelf page's title
  const char* articles;  // N "articles"
};
// The first entry is the fallback that WordsFor returns for an empty or unknown language.
constexpr Words kWords[] = {
    {"en",
     "Issue",
     "Contents",
     "Screens:",
     {"Title screen", "Article header", "Main menu screen", "Help screen"},
     "Article",
     "of",
     "by",
     "[ previous",
     "next ]",
     "No.",
     "Author",
     "Subject",
     "Date",
     "No article.",
     "Articles under no division (the reader never lists them)",
     "read it in the reader",
     "The archive",
     "articles"},
    {"fr",
     "Numéro",
     "Sommaire",
     "Écrans :",
     {"Écran titre", "En-tête d'article", "Menu principal", "Écran d'aide"},
     "Article",
     "sur",
     "par",
     "[ précédent",
     "suivant ]",
     "N°",
     "Auteur",
     "Sujet",
     "Date",
     "Aucun article.",
     "Articles hors rubrique (le lecteur ne les liste jamais)",
     "le lire dans le lecteur",
     "Les archives",
     "articles"},
};

const Words& WordsFor(const std::string& lang) {
  // The part before the first '-' or '_', so "fr-CA" and "fr_CA" both give "fr"; with neither
  // separator, npos makes substr keep the whole tag.
  const std::string first = lang.substr(0, lang.find_first_of("-_"));
  for (const Words& w : kWords) {
    if (first == w.lang) return w;
  }
  return kWords[0];
}

struct ScreenPage {
  const char* name;  // file name part
  int word;          // its title in Words::screen_titles
  ScreenSpan span;
};
// StreamHtml tells the menu page apart by its span's skip equalling kMainMenuScreen's, and draws
// that page with the live menu rather than as plain lines.
constexpr ScreenPage kScreenPages[] = {
    {"title", 0, kTitleScreen},
    {"header", 1, kHeaderScreen},
    {"menu", 2, kMainMenuScreen},
    {"help", 3, kHelpScreen},
};

// What the pages are written with: the view and the style.
struct Pen {
  const ReaderView& v;
  const ExportStyle& style;
  const Words& words;
};

// Copies screen rows first to last (1-based, both ends included) from the model, whose at() takes
// the column first.
Rows Capture(const ScreenModel& m, int first, int last) {
  Rows rows;
  for (int r = first; r <= last; ++r) {
    std::array<Cell, kScreenCols> row;
    for (int c = 1; c <= kScreenCols; ++c) row[c - 1] = m.at(c, r);
    rows.push_back(row);
  }
  return rows;
}

std::string Hex(const RgbTriple& c) {
  // Each channel holds 0 to 63, which is scaled to 0 to 255 after clamping at 63; for example, 42
  // gives 42*255/63 = 170, written as aa.
  auto eight = [](uint8_t six) { return std::min<int>(six, 63) * 255 / 63; };
  char b[16];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", eight(c.red), eight(c.green), eight(c.blue));
  return b;
}

// Cell text in UTF-8: the glyph of each byte, byte 0 as a blank.
std::string Glyphs(std::string_view bytes) {
  return Cp437ToUtf8(bytes, true);
}

std::string Plain(const Text& t) {
  return Glyphs(StripCodes(t).view());
}

// A cell that shows nothing but its background.
bool Blank(const Cell& c) {
  // Byte 0 counts as blank because Glyphs shows it as a blank.
  return c.ch == ' ' || c.ch == 0;
}

}  // namespace

std::string PageStyle() {
  // A fresh model's palette supplies the colours for .f0 to .f15 and .b0 to .b7, the class names
  // that ColourClass produces.
  const ScreenModel m;
  std::string s =
      "body{background:#000;color:#aaa;font-family:monospace;margin:1em}"
      "a{color:#5ff}"
      "pre.screen{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;"
      "font-size:16px;line-height:1.15;margin:0;display:inline-block;min-width:80ch;"
      "background:#000}"
      "table{border-collapse:collapse}td,th{padding:0 1em 0 0;text-align:left;"
      "vertical-align:top}nav{margin:0 0 1em 0}"
      // A long list of sections (the shelf's issues) is laid out as it
      // comes into view.
      "section{content-visibility:auto;contain-intrinsic-size:auto 20em}";
  for (int c = 0; c < 16; ++c) s += ".f" + std::to_string(c) + "{color:" + Hex(m.Rgb(c)) + "}";
  for (int c = 0; c < 8; ++c) {
    s += ".b" + std::to_string(c) + "{background:" + Hex(m.Rgb(c)) + "}";
  }
  return s;
}

namespace {

std::string Page(const Pen& p, const std::string& title, const std::string& body) {
  // The lang attribute is left out when no language is set, and a stylesheet path replaces the
  // inline style.
  const std::string lang =
      p.style.lang.empty() ? std::string() : " lang=\"" + HtmlEscape(p.style.lang) + "\"";
  const std::string style = p.style.stylesheet.empty() ? "<style>" + PageStyle() + "</style>"
                                                       : "<link rel=\"stylesheet\" href=\"" +
                                                             HtmlEscape(p.style.stylesheet) + "\">";
  return "<!DOCTYPE html>\n<html" + lang + ">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         HtmlEscape(title) + "</title>\n" + style + "\n</head>\n<body>\n" + body +
         "</body>\n</html>\n";
}

std::string Link(const std::string& href, const std::string& text) {
  return "<a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(text) + "</a>";
}

// "Phosphène, Numéro 001", or "Issue 001" without a name.
std::string IssueName(const Pen& p) {
  // The view's label may carry colour codes, which Plain strips.
  const std::string issue = std::string(p.words.issue) + " " + Plain(p.v.label);
  return p.style.name.empty() ? issue : p.style.name + ", " + issue;
}

// The rows from the first to the last that shows something: blank rows
// on black above and below left out.
Rows ShownRows(Rows rows) {
  // A row is blank when every cell is a blank on background 0 (attribute bits 4 to 6); a blank on
  // a coloured background still shows.
  const auto blank = [](const std::array<Cell, kScreenCols>& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const Cell& c) { return Blank(c) && (c.attr & 0x70) == 0; });
  };
  while (!rows.empty() && blank(rows.back())) rows.pop_back();
  // Trailing blank rows are dropped first, then leading ones, so inner blank rows stay.
  const auto first = std::find_if_not(rows.begin(), rows.end(), blank);
  rows.erase(rows.begin(), first);
  return rows;
}

std::string ArticlePage(const Pen& p, size_t k, bool header_shown) {
  const ReaderView& v = p.v;
  const ViewedArticle& a = v.articles[k];
  // A set reader page makes these pages part of a site: they get a link into the reader and the
  // data-pagefind attributes for its search.
  const bool site = !p.style.reader_page.empty();
  std::string nav = "<nav>" + Link(p.style.contents_page, p.words.contents);
  if (site)
    nav += " · " + Link(p.style.reader_page + "#a=" + std::to_string(a.number), p.words.reader);
  // Neighbours are named from a.number minus or plus one, so the links land on real pages where
  // articles are numbered consecutively in view order.
  if (k > 0) nav += " · " + Link(ArticlePageName(a.number - 1), p.words.previous);
  if (k + 1 < v.articles.size()) nav += " · " + Link(ArticlePageName(a.number + 1), p.words.next);
  nav += "</nav>\n";
  // The head line: on a site, the issue and the subject are also what the
  // search's results name.
  const std::string issue = HtmlEscape(IssueName(p));
  std::string head = "<p>" +
                     (site ? "<span data-pagefind-meta=\"issue\">" + issue + "</span>" : issue) +
                     " · " + p.words.article_of + " " + std::to_string(a.number) + " " +
                     p.words.of + " " + std::to_string(v.articles.size()) + ": <strong" +
                     (site ? " data-pagefind-meta=\"title\"" : "") + ">" +
                     HtmlEscape(Plain(a.subject)) + "</strong> " + p.words.by + " " +
                     HtmlEscape(Plain(a.author)) + ", " + HtmlEscape(Plain(a.date)) + "</p>\n";
  // The header screen where it shows more than the head line: its art,
  // with the subject and author over it as the viewer shows them.
  if (header_shown) {
    std::string header = RowsHtml(
        ShownRows(DrawArticleHeader(ScreenLines(v, kHeaderScreen), a.subject, a.author)), "header");
    // The header's drawing is no text to search.
    if (site) header.insert(header.find('>'), " data-pagefind-ignore");
    head += header + "<br>\n";
  }
  const std::string text = head + RowsHtml(DrawBody(a.body), "body") + "\n";
  // On a site, the part that the search indexes.
  return Page(p, Plain(a.subject) + " · " + IssueName(p),
              nav + (site ? "<main data-pagefind-body>\n" + text + "</main>\n" : text));
}

std::string ArticleRow(const ViewedArticle& a) {
  // One link a row, on the subject.
  return "<tr><td>" + std::to_string(a.number) + "</td><td>" + HtmlEscape(Plain(a.author)) +
         "</td><td>" + Link(ArticlePageName(a.number), Plain(a.subject)) + "</td><td>" +
         HtmlEscape(Plain(a.date)) + "</td></tr>\n";
}

std::string IndexPage(const Pen& p) {
  const ReaderView& v = p.v;
  std::string b = "<h1>" + HtmlEscape(IssueName(p)) + "</h1>\n<nav>" + p.words.screens;
  for (const ScreenPage& s : kScreenPages) {
    b += " " + Link(std::string("screen-") + s.name + ".html", p.words.screen_titles[s.word]);
  }
  b += "</nav>\n";
  const std::string head = std::string("<tr><th>") + p.words.number + "</th><th>" + p.words.author +
                           "</th><th>" + p.words.subject + "</th><th>" + p.words.date +
                           "</th></tr>\n";
  // One table per division, plus a last one for articles whose DivisionOf is negative.
  std::vector<std::string> tables(v.divisions.size() + 1);
  for (const ViewedArticle& a : v.articles) {
    const int d = v.DivisionOf(a);
    tables[d < 0 ? v.divisions.size() : d] += ArticleRow(a);
  }
  for (size_t d = 0; d < v.divisions.size(); ++d) {
    b += "<h2>" + HtmlEscape(Plain(v.divisions[d])) + "</h2>\n";
    b += tables[d].empty() ? "<p>" + std::string(p.words.no_article) + "</p>\n"
                           : "<table>\n" + head + tables[d] + "</table>\n";
  }
  // Unlike the divisions, which say no_article when empty, the section for unlisted articles
  // appears only when it has rows.
  if (!tables.back().empty()) {
    b += "<h2>" + std::string(p.words.unlisted) + "</h2>\n<table>\n" + head + tables.back() +
         "</table>\n";
  }
  return Page(p, IssueName(p), b);
}

}  // namespace

// Takes lines skip to skip+lines-1 of the view's screen lines, stopping early where the view has
// fewer.
std::vector<Text> ScreenLines(const ReaderView& v, ScreenSpan screen) {
  std::vector<Text> lines;
  for (int i = screen.skip;
       i < screen.skip + screen.lines && i < static_cast<int>(v.screen_lines.size()); ++i) {
    lines.push_back(v.screen_lines[i]);
  }
  return lines;
}

// Each line is written from column 1 of its own row on a cleared screen; lines past `rows` are
// ignored.
Rows DrawScreen(const std::vector<Text>& lines, int rows) {
  Headless h;
  Console con(h.platform());
  con.ClearWindow();
  for (int i = 1; i <= rows && i <= static_cast<int>(lines.size()); ++i) {
    con.MoveCursor(1, i);
    WriteCodes(con, lines[i - 1]);
  }
  return Capture(con.model(), 1, rows);
}

Rows DrawMainMenu(const ReaderView& v, const std::vector<Text>& lines) {
  Headless h;
  Console con(h.platform());
  Fader fader(con);
  // A magazine with no path serves only to carry the divisions into Reading; the quit label is
  // appended so the menu lists it after the issue's divisions.
  Magazine mag{std::filesystem::path()};
  mag.Divisions = v.divisions;
  mag.Divisions.push_back(v.quit_label);
  mag.DivisionCount = static_cast<int32_t>(mag.Divisions.size());
  Reading reading{con, fader, mag};
  con.ClearWindow();
  for (int i = 1; i <= kMainMenuScreen.lines && i <= static_cast<int>(lines.size()); ++i) {
    con.MoveCursor(1, i);
    WriteCodes(con, lines[i - 1]);
  }
  // The menu as the reader opens it, and the list of its first division as
  // picking it shows: the entries as the list collects them.
  DivisionMenu menu;
  menu.Draw(reading);
  // With no division there is no list to show, and only the menu is drawn.
  if (!v.divisions.empty()) {
    ArticleList list;
    list.Division = v.divisions[0];
    for (const ViewedArticle& a : v.articles) {
      if (v.DivisionOf(a) != 0) continue;
      // Fields are cut to the list's column widths, as the reader's list holds them.
      list.Entries.push_back({a.number, a.author.Cutted(kAuthorMax), a.subject.Cutted(kSubjectMax),
                              a.date.Cutted(kDateMax)});
    }
    list.EntryCount = static_cast<int32_t>(list.Entries.size());
    // The list is drawn inside kArticleListArea's window with the normal colours; afterwards the
    // window is reset to the whole screen.
    con.SetWindow(kArticleListArea.left, kArticleListArea.top, kArticleListArea.right,
                  kArticleListArea.bottom);
    SetColors(con, kNormalColors);
    con.ClearWindow();
    DrawArticleList(reading, list);
  }
  con.UseWholeScreen();
  return Capture(con.model(), 1, kMainMenuScreen.lines);
}

Rows DrawArticleHeader(const std::vector<Text>& header_lines, const Text& subject,
                       const Text& author) {
  Headless h;
  Console con(h.platform());
  con.ClearWindow();
  for (int i = 1; i <= kHeaderScreen.lines && i <= static_cast<int>(header_lines.size()); ++i) {
    con.MoveCursor(1, i);
    WriteCodes(con, header_lines[i - 1]);
  }
  // Author and subject are written over the art at fixed places in colour `07, each cut to
  // kHeaderTextMax.
  con.MoveCursor(kHeaderTextColumn, kHeaderAuthorRow);
  WriteCodes(con, Text("`07") + author.Cutted(kHeaderTextMax));
  con.MoveCursor(kHeaderTextColumn, kHeaderSubjectRow);
  WriteCodes(con, Text("`07") + subject.Cutted(kHeaderTextMax));
  return Capture(con.model(), 1, kHeaderScreen.lines);
}

Rows DrawBody(const std::vector<Text>& lines) {
  Headless h;
  Console con(h.platform());
  Rows rows;
  for (const Text& line : lines) {
    // Each body line is drawn on its own cleared screen in light grey on black, and rows 1 to the
    // cursor's row are captured, so a line that wraps brings all its rows along.
    SetColors(con, 7, 0);
    con.ClearWindow();
    WriteCodes(con, Text("`07") + line);
    const Rows drawn = Capture(con.model(), 1, con.model().cursor_row);
    rows.insert(rows.end(), drawn.begin(), drawn.end());
  }
  return rows;
}

std::string RowsText(const Rows& rows) {
  std::string s;
  for (const auto& row : rows) {
    std::string bytes;
    // Only the characters are kept, and trailing spaces are trimmed from each line, including the
    // blanks that byte 0 shows as.
    for (const Cell& c : row) bytes += static_cast<char>(c.ch);
    std::string line = Glyphs(bytes);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    s += line + "\n";
  }
  return s;
}

namespace {

// The classes of a run's colour; none for the page's own (light grey on
// black).
std::string ColourClass(uint8_t attr) {
  // The foreground is the low four bits and the background bits 4 to 6, with bit 7 ignored; for
  // example, 0x1E gives "f14 b1", while 0x07 gives no class at all.
  const int fore = attr & 0x0F, back = (attr >> 4) & 0x07;
  std::string s;
  if (fore != 7) s = "f" + std::to_string(fore);
  if (back != 0) s += (s.empty() ? "b" : " b") + std::to_string(back);
  return s;
}

}  // namespace

std::string RowsHtml(const Rows& rows, const std::string& id) {
  std::string s = "<pre class=\"screen\" id=\"" + HtmlEscape(id) + "\">";
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) s += "\n";
    const auto& row = rows[r];
    // Blanks on black at the row's end show nothing: they are left out.
    int end = kScreenCols;
    while (end > 0 && Blank(row[end - 1]) && (row[end - 1].attr & 0x70) == 0) --end;
    for (int c = 0; c < end;) {
      // A run: the cells of one colour, blanks of its background among
      // them whatever their own foreground.
      uint8_t attr = row[c].attr & 0x7F;
      bool shown = !Blank(row[c]);
      std::string bytes;
      for (; c < end; ++c) {
        const uint8_t a = row[c].attr & 0x7F;
        if (Blank(row[c])) {
          if ((a & 0x70) != (attr & 0x70)) break;
        } else if (a != attr) {
          if (shown || (a & 0x70) != (attr & 0x70)) break;
          attr = a;  // the blanks so far take this cell's colour
        }
        shown = shown || !Blank(row[c]);
        bytes += static_cast<char>(row[c].ch);
      }
      const std::string classes = ColourClass(attr);
      const std::string text = HtmlEscape(Glyphs(bytes));
      s += classes.empty() ? text : "<span class=\"" + classes + "\">" + text + "</span>";
    }
  }
  return s + "</pre>";
}

// Only these five characters change; every other byte, including UTF-8 sequences, is copied as it
// is.
std::string HtmlEscape(std::string_view utf8) {
  std::string s;
  s.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\'':
        s += "&#39;";
        break;
      default:
        s += c;
    }
  }
  return s;
}

std::string ArticlePageName(int32_t number) {
  char b[32];
  // %04d pads to four digits, so 7 gives article-0007.html, while 12345 widens to
  // article-12345.html.
  std::snprintf(b, sizeof b, "article-%04d.html", static_cast<int>(number));
  return b;
}

std::string ArticleTextName(int32_t number) {
  char b[32];
  std::snprintf(b, sizeof b, "article-%04d.txt", static_cast<int>(number));
  return b;
}

bool StreamHtml(ReaderView& v, const BodyLoader& load, const PageSink& sink,
                const ExportStyle& style) {
  // The contents page goes first, and each step returns false as soon as the sink refuses a page.
  const Pen p{v, style, WordsFor(style.lang)};
  if (!sink(style.contents_page, IndexPage(p))) return false;
  for (const ScreenPage& s : kScreenPages) {
    const Rows rows = s.span.skip == kMainMenuScreen.skip
                          ? DrawMainMenu(v, ScreenLines(v, s.span))
                          : DrawScreen(ScreenLines(v, s.span), s.span.lines);
    const std::string body = "<nav>" + Link(style.contents_page, p.words.contents) + "</nav>\n" +
                             RowsHtml(rows, "screen") + "\n";
    if (!sink(std::string("screen-") + s.name + ".html",
              Page(p, p.words.screen_titles[s.word] + std::string(" · ") + IssueName(p), body))) {
      return false;
    }
  }
  // The header screen goes on the articles' pages only where it shows more
  // than the subject and author written over it, which the head line says.
  const bool header_shown =
      !ShownRows(DrawScreen(ScreenLines(v, kHeaderScreen), kHeaderScreen.lines)).empty();
  for (size_t k = 0; k < v.articles.size(); ++k) {
    load(v.articles[k]);
    const std::string page = ArticlePage(p, k, header_shown);
    // Swapping with an empty vector frees the body's storage before the next article, which
    // clear() would not do.
    std::vector<Text>().swap(v.articles[k].body);
    if (!sink(ArticlePageName(v.articles[k].number), page)) return false;
  }
  return true;
}

bool StreamText(ReaderView& v, const BodyLoader& load, const PageSink& sink) {
  for (ViewedArticle& a : v.articles) {
    load(a);
    // The head lines of an article saved from the viewer, without codes.
    std::string s;
    for (const std::string& line :
         SavedHeadLines(StripCodes(a.author), StripCodes(a.subject), StripCodes(a.date))) {
      s += Glyphs(line) + "\n";
    }
    for (const Text& line : a.body) s += Plain(line) + "\n";
    std::vector<Text>().swap(a.body);
    if (!sink(ArticleTextName(a.number), s)) return false;
  }
  return true;
}

namespace {

Pages Collect(const ReaderView& view, bool html, const ExportStyle& style = {}) {
  // The streams empty each body after its page, so they run on a copy. The loader refills a body
  // from the original view at position number-1, which holds only where articles are numbered 1,
  // 2, … in view order.
  ReaderView copy = view;
  Pages pages;
  // The bodies are in the view already: each is put back before its page.
  const BodyLoader keep = [&view](ViewedArticle& a) {
    a.body = view.articles[static_cast<size_t>(a.number - 1)].body;
  };
  const PageSink into = [&pages](const std::string& name, const std::string& content) {
    // A repeated name overwrites the earlier page, and this sink never refuses.
    pages[name] = content;
    return true;
  };
  if (html) {
    StreamHtml(copy, keep, into, style);
  } else {
    StreamText(copy, keep, into);
  }
  return pages;
}

}  // namespace

std::string ShelfPage(const std::vector<ShelfIssue>& issues, const std::string& search,
                      const std::string& stylesheet) {
  // An empty view with an empty language: WordsFor("") gives the English words, and the page gets
  // no lang attribute.
  const ReaderView none;
  ExportStyle style;
  style.stylesheet = stylesheet;
  const Pen p{none, style, WordsFor("")};
  // `search` is inserted exactly as given, without escaping.
  std::string b = "<h1>" + std::string(p.words.archive) + "</h1>\n" + search;
  for (const ShelfIssue& issue : issues) {
    const std::string folder = issue.folder + "/";
    b += "<section>\n<h2>" + Link(folder, issue.label) + "</h2>\n<p>" + HtmlEscape(issue.name);
    // The separator appears only after a name, so a nameless issue reads "12 articles".
    if (!issue.name.empty()) b += " · ";
    b += std::to_string(issue.articles.size()) + " " + p.words.articles + "</p>\n<ul>\n";
    for (const ShelfArticle& a : issue.articles) {
      b += "<li>" + Link(folder + ArticlePageName(a.number), a.subject) + " " + p.words.by + " " +
           HtmlEscape(a.author) + "</li>\n";
    }
    b += "</ul>\n</section>\n";
  }
  return Page(p, p.words.archive, b);
}

ShelfIssue ShelfEntry(const ReaderView& v, const std::string& folder, const std::string& name) {
  // Label, subject and author lose their colour codes, because the shelf prints them as plain
  // text.
  ShelfIssue issue{folder, Plain(v.label), name, {}};
  for (const ViewedArticle& a : v.articles) {
    issue.articles.push_back({a.number, Plain(a.subject), Plain(a.author)});
  }
  return issue;
}

Pages ExportHtml(const ReaderView& v, const ExportStyle& style) {
  return Collect(v, true, style);
}

Pages ExportText(const ReaderView& v) {
  return Collect(v, false);
}

}  // namespace velmora::tool
