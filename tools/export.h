// The export: an issue as HTML pages drawn as the reader draws them, or as
// plain UTF-8 texts, one a file.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "magazine/layout.h"
#include "reader_view.h"
#include "screen/screen_model.h"

namespace velmora::tool {

// Rows of screen cells, 80 a row.
using Rows = std::vector<std::array<Cell, kScreenCols>>;

// The lines of one screen of the issue, as many as the file holds.
std::vector<Text> ScreenLines(const ReaderView& view, ScreenSpan screen);
// A screen of the magazine drawn as the reader draws it: the window
// cleared, line i written from column 1 of row i, the colours carried from
// line to line.
Rows DrawScreen(const std::vector<Text>& lines, int rows);
// The main menu screen with the division menu drawn over it as the reader
// opens it, and the article list of the first division as picking it shows.
Rows DrawMainMenu(const ReaderView& view, const std::vector<Text>& lines);
// The viewer's header: the header screen with the subject and author.
Rows DrawArticleHeader(const std::vector<Text>& header_lines, const Text& subject,
                       const Text& author);
// Body lines in the page's plain form, each from column 1 of a fresh row; a
// line that reaches column 80 takes a second row, as on the page.
Rows DrawBody(const std::vector<Text>& lines);

// The text of the rows, one line a row, in UTF-8, trailing blanks cut.
std::string RowsText(const Rows& rows);
// HTML for the rows: a <pre> with one span a run of cells in one colour.
std::string RowsHtml(const Rows& rows, const std::string& id);
// Escapes &, <, > and quotes.
std::string HtmlEscape(std::string_view utf8);

// What the manifest says of the magazine, for the pages: its name (in the
// titles) and its language (the pages' lang, and the export's own words:
// French for "fr", English otherwise).  Empty when not given.
struct ExportStyle {
  std::string name;  // UTF-8
  std::string lang;
  // The issue's contents page, which the others link to; and the reader's
  // page, which each article's page links to at that article (none when
  // empty).
  std::string contents_page = "index.html";
  std::string reader_page;
  // The pages' stylesheet, shared: its address from the pages (empty: each
  // page carries the style inside).
  std::string stylesheet;
};
// The pages' style (the cell font, the VGA colours).
std::string PageStyle();

// File name -> content.
using Pages = std::map<std::string, std::string>;
Pages ExportHtml(const ReaderView& view, const ExportStyle& style = {});
Pages ExportText(const ReaderView& view);

// The same, one page at a time: each goes to `sink` as soon as it is made
// (a false from the sink stops the export, which then returns false).  An
// article's body is read by `load` just before its page and dropped after
// it, so no more than one body is held at once.
using PageSink = std::function<bool(const std::string& name, const std::string& content)>;
using BodyLoader = std::function<void(ViewedArticle& article)>;
bool StreamHtml(ReaderView& view, const BodyLoader& load, const PageSink& sink,
                const ExportStyle& style = {});
bool StreamText(ReaderView& view, const BodyLoader& load, const PageSink& sink);

std::string ArticlePageName(int32_t number);

// The page that lists a site's issues and their articles: plain links, in
// the export's look.  Texts in UTF-8.
struct ShelfArticle {
  int32_t number;
  std::string subject, author;
};
struct ShelfIssue {
  std::string folder;  // the issue's folder in the site
  std::string label, name;
  std::vector<ShelfArticle> articles;
};
ShelfIssue ShelfEntry(const ReaderView& view, const std::string& folder, const std::string& name);
// `search`: HTML put under the title (the search box), or empty;
// `stylesheet`: as ExportStyle's.
std::string ShelfPage(const std::vector<ShelfIssue>& issues, const std::string& search,
                      const std::string& stylesheet = {});
std::string ArticleTextName(int32_t number);

}  // namespace velmora::tool
