#include "export.h"

#include <algorithm>
#include <cstdio>

#include "base/cp437.h"
#include "platform/headless.h"
#include "screen/codes.h"
#include "screen/console.h"
#include "viewer/save_article.h"

namespace velmora::tool {
namespace {

struct ScreenPage {
  const char* name;   // file name part
  const char* title;  // for people
  ScreenSpan span;
};
constexpr ScreenPage kScreenPages[] = {
    {"title", "Title screen", kTitleScreen},
    {"header", "Article header", kHeaderScreen},
    {"menu", "Main menu screen", kMainMenuScreen},
    {"help", "Help screen", kHelpScreen},
};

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

std::string Style() {
  const ScreenModel m;
  std::string s =
      "body{background:#000;color:#aaa;font-family:monospace;margin:1em}"
      "a{color:#5ff}"
      "pre.screen{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;"
      "font-size:16px;line-height:1.15;margin:0;display:inline-block;background:#000}"
      "table{border-collapse:collapse}td,th{padding:0 1em 0 0;text-align:left;"
      "vertical-align:top}nav{margin:0 0 1em 0}";
  for (int c = 0; c < 16; ++c) s += ".f" + std::to_string(c) + "{color:" + Hex(m.Rgb(c)) + "}";
  for (int c = 0; c < 8; ++c) {
    s += ".b" + std::to_string(c) + "{background:" + Hex(m.Rgb(c)) + "}";
  }
  return s;
}

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
         "</title>\n<style>" + Style() + "</style>\n</head>\n<body>\n" + body +
         "</body>\n</html>\n";
}

std::string Link(const std::string& href, const std::string& text) {
  return "<a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(text) + "</a>";
}

std::vector<Text> ScreenLines(const ReaderView& v, ScreenSpan screen) {
  std::vector<Text> lines;
  for (int i = screen.skip;
       i < screen.skip + screen.lines && i < static_cast<int>(v.screen_lines.size()); ++i) {
    lines.push_back(v.screen_lines[i]);
  }
  return lines;
}

std::string IssueName(const ReaderView& v) {
  return "Issue " + Plain(v.label);
}

std::string ArticlePage(const ReaderView& v, size_t k) {
  const ViewedArticle& a = v.articles[k];
  std::string nav = "<nav>" + Link("index.html", "Contents");
  if (k > 0) nav += " · " + Link(ArticlePageName(a.number - 1), "[ previous");
  if (k + 1 < v.articles.size()) nav += " · " + Link(ArticlePageName(a.number + 1), "next ]");
  nav += "</nav>\n";
  std::string head = "<p>Article " + std::to_string(a.number) + " of " +
                     std::to_string(v.articles.size()) + ": <strong>" +
                     HtmlEscape(Plain(a.subject)) + "</strong> by " + HtmlEscape(Plain(a.author)) +
                     ", " + HtmlEscape(Plain(a.date)) + "</p>\n";
  const std::string screens =
      RowsHtml(DrawArticleHeader(ScreenLines(v, kHeaderScreen), a.subject, a.author), "header") +
      "<br>\n" + RowsHtml(DrawBody(a.body), "body") + "\n";
  return Page(Plain(a.subject) + " · " + IssueName(v), nav + head + screens + nav);
}

std::string ArticleRow(const ViewedArticle& a) {
  return "<tr><td>" + Link(ArticlePageName(a.number), std::to_string(a.number)) + "</td><td>" +
         HtmlEscape(Plain(a.author)) + "</td><td>" +
         Link(ArticlePageName(a.number), Plain(a.subject)) + "</td><td>" +
         HtmlEscape(Plain(a.date)) + "</td></tr>\n";
}

std::string IndexPage(const ReaderView& v) {
  std::string b = "<h1>" + HtmlEscape(IssueName(v)) + "</h1>\n<nav>Screens:";
  for (const ScreenPage& s : kScreenPages) {
    b += " " + Link(std::string("screen-") + s.name + ".html", s.title);
  }
  b += "</nav>\n";
  const std::string head = "<tr><th>No.</th><th>Author</th><th>Subject</th><th>Date</th></tr>\n";
  std::vector<std::string> tables(v.divisions.size() + 1);
  for (const ViewedArticle& a : v.articles) {
    const int d = v.DivisionOf(a);
    tables[d < 0 ? v.divisions.size() : d] += ArticleRow(a);
  }
  for (size_t d = 0; d < v.divisions.size(); ++d) {
    b += "<h2>" + HtmlEscape(Plain(v.divisions[d])) + "</h2>\n";
    b += tables[d].empty() ? "<p>No article.</p>\n" : "<table>\n" + head + tables[d] + "</table>\n";
  }
  if (!tables.back().empty()) {
    b += "<h2>Articles under no division (the reader never lists them)</h2>\n<table>\n" + head +
         tables.back() + "</table>\n";
  }
  return Page(IssueName(v), b);
}

}  // namespace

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

Rows DrawArticleHeader(const std::vector<Text>& header_lines, const Text& subject,
                       const Text& author) {
  Headless h;
  Console con(h.platform());
  con.ClearWindow();
  for (int i = 1; i <= kHeaderScreen.lines && i <= static_cast<int>(header_lines.size()); ++i) {
    con.MoveCursor(1, i);
    WriteCodes(con, header_lines[i - 1]);
  }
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
    for (const Cell& c : row) bytes += static_cast<char>(c.ch);
    std::string line = Glyphs(bytes);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    s += line + "\n";
  }
  return s;
}

std::string RowsHtml(const Rows& rows, const std::string& id) {
  std::string s = "<pre class=\"screen\" id=\"" + HtmlEscape(id) + "\">";
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) s += "\n";
    for (int c = 0; c < kScreenCols;) {
      const uint8_t attr = rows[r][c].attr;
      std::string bytes;
      for (; c < kScreenCols && rows[r][c].attr == attr; ++c)
        bytes += static_cast<char>(rows[r][c].ch);
      s += "<span class=\"f" + std::to_string(attr & 0x0F) + " b" +
           std::to_string((attr >> 4) & 0x07) + "\">" + HtmlEscape(Glyphs(bytes)) + "</span>";
    }
  }
  return s + "</pre>";
}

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
  std::snprintf(b, sizeof b, "article-%04d.html", static_cast<int>(number));
  return b;
}

std::string ArticleTextName(int32_t number) {
  char b[32];
  std::snprintf(b, sizeof b, "article-%04d.txt", static_cast<int>(number));
  return b;
}

Pages ExportHtml(const ReaderView& v) {
  Pages pages;
  pages["index.html"] = IndexPage(v);
  for (const ScreenPage& s : kScreenPages) {
    const std::string body = "<nav>" + Link("index.html", "Contents") + "</nav>\n" +
                             RowsHtml(DrawScreen(ScreenLines(v, s.span), s.span.lines), "screen") +
                             "\n";
    pages[std::string("screen-") + s.name + ".html"] =
        Page(s.title + std::string(" · ") + IssueName(v), body);
  }
  for (size_t k = 0; k < v.articles.size(); ++k) {
    pages[ArticlePageName(v.articles[k].number)] = ArticlePage(v, k);
  }
  return pages;
}

Pages ExportText(const ReaderView& v) {
  Pages pages;
  for (const ViewedArticle& a : v.articles) {
    // The head lines of an article saved from the viewer, without codes.
    std::string s;
    for (const std::string& line :
         SavedHeadLines(StripCodes(a.author), StripCodes(a.subject), StripCodes(a.date))) {
      s += Glyphs(line) + "\n";
    }
    for (const Text& line : a.body) s += Plain(line) + "\n";
    pages[ArticleTextName(a.number)] = s;
  }
  return pages;
}

}  // namespace velmora::tool
