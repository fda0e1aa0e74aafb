/*
 * Builds the issue from its sources in memory, draws whole screens of it as the reader and the
 * viewer would, and runs the terminal loop of the preview verb. BuildPreview turns the sources
 * into a PreviewIssue. PreviewFrame turns that issue, a PreviewPlace and the time into rows of
 * cells. PreviewKey moves the place, and KeepInside clamps it after every key and every rebuild.
 * PreviewVerb parses the arguments, builds once, acquires the host screen and loops: keys, a
 * change in the watched files and a new minute on the clock each lead to a redraw through the same
 * show step.
 */
#include "preview.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "art_files.h"
#include "build.h"
#include "os/watch.h"
#include "platform/headless/headless.h"
#include "platform/host/host.h"
#include "screen/codes.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "unpack.h"
#include "viewer/status_bar.h"

namespace velmora::tool {
namespace {

// How long the loop waits for a key before it asks whether a file has
// changed: the redraw after a save comes within this and a build.
constexpr int kWatchMs = 100;
// The rows of the article page between the header and the status bar; the body is cut and padded
// to exactly this many.
constexpr int kPageRows = kPageArea.bottom - kPageArea.top + 1;

// A row of default cells, used to pad every frame out to its full height.
std::array<Cell, kScreenCols> BlankRow() {
  std::array<Cell, kScreenCols> row;
  row.fill(Cell());
  return row;
}

int ArticleCount(const PreviewIssue& issue) {
  return static_cast<int>(issue.view.articles.size());
}

// Views are numbered with the screens first: view v from kPreviewScreens on is article v -
// kPreviewScreens, so an issue with 3 articles has views 0 to 6.
int ViewCount(const PreviewIssue& issue) {
  return kPreviewScreens + ArticleCount(issue);
}

// The status bar as the viewer draws it: the bar's text with the clock,
// the issue label, the progress field.
std::array<Cell, kScreenCols> StatusRow(const Text& label, TimeOfDay now, int32_t cur, int32_t n) {
  // The viewer's status bar code draws onto a headless console and row kStatusRow is copied out,
  // so the bar is exactly the one WriteStatusRow draws.
  Headless h;
  Console con(h.platform());
  WriteStatusRow(con, label, now.hour, now.minute, cur, n);
  std::array<Cell, kScreenCols> row;
  for (int c = 1; c <= kScreenCols; ++c) row[c - 1] = con.model().at(c, kStatusRow);
  return row;
}

Rows ArticleFrame(const ReaderView& v, const ViewedArticle& a, int top, TimeOfDay now) {
  // The header screen's rows are cut or padded to the header's line count, so the page always
  // starts on the same row.
  Rows rows = DrawArticleHeader(ScreenLines(v, kHeaderScreen), a.subject, a.author);
  rows.resize(kHeaderScreen.lines, BlankRow());
  const int n = static_cast<int>(a.body.size());
  const std::vector<Text> shown(a.body.begin() + std::min(top, n),
                                a.body.begin() + std::min(top + kPageRows, n));
  Rows page = DrawBody(shown);
  // DrawBody gives a line that reaches column 80 a second row, so the page can come back longer
  // than kPageRows; the resize cuts it as well as pads it.
  page.resize(kPageRows, BlankRow());
  rows.insert(rows.end(), page.begin(), page.end());
  // Progress is the number of the first shown line out of the body's length, for example 11 of 50
  // at top 10; an empty body shows 0 of 0.
  rows.push_back(StatusRow(v.label, now, std::min(top + 1, n), n));
  return rows;
}

// The build's errors, white on red above, one a row, cut to the width.
Rows ErrorFrame(const std::vector<std::string>& errors) {
  Headless h;
  Console con(h.platform());
  SetColors(con, kNormalColors);
  con.ClearWindow();
  // Writes one row: ASCII control bytes become spaces, a UTF-8 lead byte becomes '?' and
  // continuation bytes are dropped, so each non-ASCII character takes one cell; the text is then
  // cut to 79 bytes.
  const auto row = [&](int r, const std::string& utf8, ColorPair colours) {
    std::string bytes;
    for (const char c : utf8) {
      if (static_cast<unsigned char>(c) < 0x80) {
        bytes += c < ' ' ? ' ' : c;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        bytes += '?';  // the glyph that code page 437 may lack
      }
    }
    con.MoveCursor(1, r);
    SetColors(con, colours);
    con.PutText(Text(bytes.substr(0, kScreenCols - 1)));
  };
  row(1, " The sources do not build: the preview comes back when they do ", {15, 4});
  // Errors start on row 3 and stop before the last row, which is kept for the notice of more.
  int r = 3;
  for (const std::string& e : errors) {
    if (r > kScreenRows - 1) break;
    row(r++, e, kNormalColors);
  }
  // The notice appears only when the errors outnumber rows 3 to kScreenRows - 1, which is
  // kScreenRows - 3 rows.
  if (static_cast<int>(errors.size()) > kScreenRows - 3)
    row(kScreenRows, "... and more: velmora-mag check tells all", {14, 0});
  // The console's cells are copied out row by row, going from its 1-based coordinates to the
  // 0-based Rows.
  Rows rows;
  for (int rr = 1; rr <= kScreenRows; ++rr) {
    std::array<Cell, kScreenCols> cells;
    for (int c = 1; c <= kScreenCols; ++c) cells[c - 1] = con.model().at(c, rr);
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace

PreviewIssue BuildPreview(const SourceFiles& files) {
  PreviewIssue issue;
  BuildResult result = BuildMagazine(files);
  // On any error the view is left empty and only the error messages are kept, so PreviewFrame
  // shows the error frame; warnings are not shown.
  if (result.diagnostics.HasErrors()) {
    for (const Diagnostic& d : result.diagnostics.items())
      if (d.error()) issue.errors.push_back(Format(d));
    return issue;
  }
  // The built bytes are split into records and read as the reader reads them, bodies included.
  issue.view = ViewAsReader(SplitRecords(result.data.Bytes()));
  return issue;
}

Rows PreviewFrame(const PreviewIssue& issue, const PreviewPlace& place, TimeOfDay now) {
  // A failed build overrides the place: the error frame is shown whatever the view.
  if (!issue.errors.empty()) return ErrorFrame(issue.errors);
  const ReaderView& v = issue.view;
  Rows rows;
  // Article views index articles from kPreviewScreens on; any other view, including one out of
  // range, is clamped to one of the named screens.
  if (place.view >= kPreviewScreens && place.view < ViewCount(issue)) {
    rows = ArticleFrame(v, v.articles[static_cast<size_t>(place.view - kPreviewScreens)], place.top,
                        now);
  } else {
    const ScreenSpan span = kNamedScreens[std::clamp(place.view, 0, kPreviewScreens - 1)].span;
    // The main menu is recognised by its span's skip and drawn with its division menu and first
    // list over it; the other screens are drawn plain.
    rows = span.skip == kMainMenuScreen.skip ? DrawMainMenu(v, ScreenLines(v, span))
                                             : DrawScreen(ScreenLines(v, span), span.lines);
  }
  rows.resize(kScreenRows, BlankRow());
  return rows;
}

PreviewPlace KeepInside(const PreviewIssue& issue, PreviewPlace place) {
  // ViewCount is at least kPreviewScreens, so the clamp range is never empty; if the issue has
  // lost articles, a place past them comes back to its last view.
  place.view = std::clamp(place.view, 0, ViewCount(issue) - 1);
  if (place.view < kPreviewScreens) {
    // Screens do not scroll, so their top is always 0.
    place.top = 0;
  } else {
    const int n = static_cast<int>(
        issue.view.articles[static_cast<size_t>(place.view - kPreviewScreens)].body.size());
    // The top stops at the last full page: with a body of kPageRows + 5 lines it can reach 5, and
    // a body shorter than a page keeps it at 0.
    place.top = std::clamp(place.top, 0, std::max(0, n - kPageRows));
  }
  return place;
}

PreviewMove PreviewKey(const PreviewIssue& issue, PreviewPlace place, uint8_t key, bool extended) {
  // The move starts from the current place; each branch edits it, and KeepInside brings the result
  // back inside the issue at the end.
  PreviewMove m{place, false};
  PreviewPlace& p = m.place;
  // Whether this is an article is decided from the place before the key, so Page Up and Page Down
  // scroll in an article but change view on a screen.
  const bool article = place.view >= kPreviewScreens;
  // Changing view always starts at the top of the new view.
  const auto go = [&](int view) {
    p.view = view;
    p.top = 0;
  };
  if (extended) {
    switch (key) {
      case scan::kRight:
        go(p.view + 1);
        break;
      case scan::kLeft:
        go(p.view - 1);
        break;
      case scan::kF1:
        go(kPreviewHelp);
        break;
      case scan::kDown:
        // Up and Down also change top on a screen, but KeepInside resets it to 0 there.
        ++p.top;
        break;
      case scan::kUp:
        --p.top;
        break;
      case scan::kPageDown:
        if (article) {
          p.top += kPageRows;
        } else {
          go(p.view + 1);
        }
        break;
      case scan::kPageUp:
        if (article) {
          p.top -= kPageRows;
        } else {
          go(p.view - 1);
        }
        break;
      case scan::kHome:
        p.top = 0;
        break;
      case scan::kEnd:
        // A top far past any body, which KeepInside clamps to the last page.
        p.top = 1 << 30;
        break;
      default:
        break;
    }
  } else if (key == key::kNext) {
    go(p.view + 1);
  } else if (key == key::kPrevious) {
    go(p.view - 1);
  } else if (key == key::kHelp) {
    go(kPreviewHelp);
  } else if (key == key::kEnter) {
    // Enter goes from the title to the menu and from the menu to the first article; with no
    // articles, KeepInside brings that back to the help screen, the last view.
    if (p.view == 0)
      go(kPreviewMenu);
    else if (p.view == kPreviewMenu)
      go(kPreviewScreens);
  } else if (key == key::kEscape) {
    // Escape quits only when the menu is already on view; otherwise it returns to the menu.
    if (p.view == kPreviewMenu) m.quit = true;
    go(kPreviewMenu);
  }
  p = KeepInside(issue, p);
  return m;
}

int PreviewVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string dir, screen;
  int article = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screen" && i + 1 < args.size()) {
      screen = args[++i];
    } else if (args[i] == "--article" && i + 1 < args.size()) {
      const std::string& n = args[++i];
      // At most 6 digits keeps std::stoi in range, and 0 is refused because articles are numbered
      // from 1.
      if (n.empty() || n.size() > 6 ||
          !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoi(n) < 1)
        return UsageError(err, "preview: --article takes an article's number, from 1");
      article = std::stoi(n);
    } else if (dir.empty() && !args[i].empty() && args[i][0] != '-') {
      dir = args[i];
    } else {
      return UsageError(err, "preview: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (dir.empty()) return UsageError(err, "preview needs SOURCE_DIR");
  if (!screen.empty() && article > 0)
    return UsageError(err, "preview: --screen or --article, not both");
  PreviewPlace place;
  if (!screen.empty()) {
    // -1 marks no match; a name found in kNamedScreens sets the view to its index.
    place.view = -1;
    for (int i = 0; i < kPreviewScreens; ++i) {
      if (screen == kNamedScreens[i].name) place.view = i;
    }
    if (place.view < 0)
      return UsageError(
          err, "preview: --screen takes title, menu, header or help, not \"" + screen + "\"");
  } else if (article > 0) {
    // Article N is view kPreviewScreens + N - 1.
    place.view = kPreviewScreens + article - 1;
  }
  std::error_code ec;
  // The manifest is checked first, so a directory without one is refused before any build.
  if (!std::filesystem::exists(std::filesystem::path(dir) / kManifestName, ec)) {
    Say(err, "velmora-mag: " + dir + " holds no " + kManifestName + ": no source directory");
    return 1;
  }
  const DiskSourceFiles files(dir);
  PreviewIssue issue = BuildPreview(files);
  // The article number is checked only when the build succeeded; after a failed build, KeepInside
  // clamps the place once a later build gives articles.
  if (issue.errors.empty() && article > ArticleCount(issue)) {
    Say(err, "velmora-mag: the issue has " + std::to_string(ArticleCount(issue)) +
                 " articles, no article " + std::to_string(article));
    return 1;
  }
  std::string why;
  std::unique_ptr<HostScreen> host = OpenHostScreen(&why, false);
  if (!host) {
    Say(err, "velmora-mag: preview needs a terminal: " + why);
    return 1;
  }
  const std::unique_ptr<os::TreeWatch> watch = os::WatchTree(dir);
  const Platform platform = host->platform();
  ScreenModel model;
  model.cursor_visible = false;
  // Every redraw clamps the place first, because the issue may have been rebuilt since the last
  // key.
  const auto show = [&] {
    place = KeepInside(issue, place);
    const Rows rows = PreviewFrame(issue, place, platform.clock.Now());
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) model.at(c, r) = rows[r - 1][c - 1];
    platform.display.Present(model);
  };
  int builds = 1;
  bool quit = false;
  // The screen is given back however the loop ends: an exception is
  // caught here, before it could end the process with the terminal held.
  try {
    platform.display.Acquire();
    show();
    TimeOfDay shown_at = platform.clock.Now();
    while (!quit) {
      if (platform.keys.WaitKey(kWatchMs)) {
        // All waiting keys are applied before a single redraw, so a burst of keys costs one frame;
        // an extended key's prefix is followed by its scan code.
        while (!quit && platform.keys.KeyReady()) {
          uint8_t key = platform.keys.ReadKey();
          const bool extended = key == key::kExtended;
          if (extended) key = platform.keys.ReadKey();
          const PreviewMove m = PreviewKey(issue, place, key, extended);
          quit = m.quit;
          place = m.place;
        }
        if (!quit) show();
      }
      // A break from the keyboard leaves the loop, and the screen is then released as on a quit.
      if (platform.keys.TakeBreak() != BreakKind::kNone) break;
      // A change in the watched tree rebuilds the issue; show then clamps the place into the new
      // issue.
      if (watch->Changed()) {
        issue = BuildPreview(files);
        ++builds;
        show();
      }
      // The clock on the status bar.
      const TimeOfDay now = platform.clock.Now();
      // A redraw each new minute keeps the status bar clock current when no key comes.
      if (now.minute != shown_at.minute) {
        shown_at = now;
        show();
      }
    }
    platform.display.Release(model, 1, 0);
  } catch (const std::exception& e) {
    // The host is reset before the message is written, so the message reaches a terminal that has
    // been given back.
    host.reset();
    Say(err, std::string("velmora-mag: preview: ") + e.what());
    return 1;
  }
  host.reset();
  Say(out, dir + ": previewed, " + std::to_string(builds) + (builds == 1 ? " build" : " builds"));
  return 0;
}

}  // namespace velmora::tool
