/*
 * Checks single record texts against how the reader shows them and returns `Finding` values, each
 * with a severity, a stable code, a message and an optional byte offset. Each field checker
 * (label, menu item, author, subject, date, body or screen line) measures the text against a limit
 * from the layout and then appends `CodeFindings`. `CodeFindings` walks the backtick and bar
 * colour codes with `CodeAt` and folds repeats into one finding per kind, with a count.
 * `DrawnOverFindings` instead renders a whole screen with `DrawScreen` and reports what is not
 * blank inside the areas the reader paints over. No function keeps state between calls.
 */
#include "rules.h"

#include <array>

#include "base/cp437.h"
#include "base/text_tools.h"
#include "export.h"
#include "magazine/issue_scan.h"
#include "magazine/markers.h"
#include "source_text.h"

namespace velmora::tool {
namespace {

// `MenuItemFindings` already reports an item whose visible width equals this value, because it
// tests with `>=`.
constexpr int kMenuWidth = kDivisionMenuArea.width();

// Indexed by colour number through `ColourName`, which masks with 15, so any int lands inside the
// table.
constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

// Appended straight after the "and N more" suffix of a bar-code finding, which is why it starts
// with a semicolon.
constexpr const char* kBarAdvice =
    "; a bar takes the two characters after it as a number: write two digits, \"|00\" to "
    "\"|15\"; to show a bar, write \"│\"";

// The two characters after a bar form a number (a sign, digits or a dollar
// and hexadecimal digits, after blanks), as opposed to text that the number
// reading merely turns into 0.
std::string Plural(int n, const char* one, const char* many) {
  // For example, `Plural(1, "control byte", "control bytes")` gives "1 control byte" and a count
  // of 3 gives "3 control bytes"; zero takes the plural form.
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Compares `t.size()`, which counts bytes including colour codes, against two limits. Beyond
// `listed` (the article list) it gives a warning, and names the header cut too when the text also
// passes `kHeaderTextMax`. A text that fits the list but passes only the header limit gets a note
// that quotes the text as the header cuts it.
void AddWidthCut(std::vector<Finding>& out, const Text& t, int listed, const char* field) {
  const std::string has =
      std::string("the ") + field + " has " + std::to_string(t.size()) + " characters";
  if (t.size() > listed) {
    out.push_back({Severity::kWarning, "list-cut",
                   has + ": the article list shows only its first " + std::to_string(listed) +
                       (t.size() > kHeaderTextMax
                            ? " and the viewer's header its first " + std::to_string(kHeaderTextMax)
                            : "") +
                       "; shorten it to " + std::to_string(listed)});
  } else if (t.size() > kHeaderTextMax) {
    out.push_back({Severity::kNote, "header-cut",
                   has + ": the article list shows it whole, the viewer's header shows " +
                       Quoted(t.Cutted(kHeaderTextMax))});
  }
}

// Moves each finding out of `more`, so callers can pass the temporary vector that `CodeFindings`
// returns.
void Append(std::vector<Finding>& out, std::vector<Finding> more) {
  for (Finding& f : more) out.push_back(std::move(f));
}

}  // namespace

bool IsMarkerText(const Text& t) {
  return MarkerOf(t).kind != Marker::kNone;
}

// Cuts by bytes before converting to source notation, and the ellipsis goes outside the quotes.
// For example, a 50-byte text with the default 40 yields its first 40 bytes quoted, followed by
// "…".
std::string Quoted(const Text& t, int max_chars) {
  std::string_view v = t.view();
  const bool cut = static_cast<int>(v.size()) > max_chars;
  if (cut) v = v.substr(0, max_chars);
  return "\"" + Cp437ToSource(v) + (cut ? "\"…" : "\"");
}

// Counts the bytes left once `StripCodes` has removed the colour codes, taking each remaining byte
// as one screen column.
int VisibleWidth(const Text& t) {
  return StripCodes(t).size();
}

// Only backticks and bars can start a code, so all other bytes are stepped over one at a time.
// Only the first finding of each kind is kept; later ones only raise `shown` or `eaten`.
std::vector<Finding> CodeFindings(const Text& t) {
  int shown = 0, eaten = 0;
  Finding first_shown, first_eaten;
  const int n = t.size();
  for (int i = 0; i < n;) {
    const uint8_t c = t[i];
    if (c != '`' && c != '|') {
      ++i;
      continue;
    }
    // `CodeAt` reports the code starting at `i`, with a length of 0 when no code starts there.
    const ColorCode code = CodeAt(t, i);
    // Up to three bytes from `i`, cut at the end of the text, kept only for quoting in messages.
    const Text piece(std::string_view(t.data() + i, std::min(3, n - i)));
    if (code.length == 0) {
      // A backtick not followed by a digit is taken for the character
      // itself, written on purpose.
      const bool meant = c == '|' || (i + 1 < n && t[i + 1] >= '0' && t[i + 1] <= '9');
      // Because of short-circuiting, `shown` is counted only for meant cases: every bar, and a
      // backtick only when a digit follows it. The post-increment makes just the first of these
      // build the finding.
      if (meant && shown++ == 0) {
        first_shown = {Severity::kWarning, "code-shown",
                       Quoted(piece) +
                           " is no colour code and shows as text (a code is ` with a background "
                           "0-7 and a foreground 0-9 or A-F, or | with two digits 00-15)",
                       i};
      }
      // Steps a single byte, so the byte after a failed start is examined afresh and may itself
      // start a code.
      ++i;
      continue;
    }
    // A bar code passes silently only when it spans three bytes and both bytes after the bar are
    // digits, as in "|07".
    const bool two_digits = code.length == 3 && t[i + 1] >= '0' && t[i + 1] <= '9' &&
                            t[i + 2] >= '0' && t[i + 2] <= '9';
    // Any other accepted bar code is reported, because its length decides which following bytes
    // vanish from the text.
    if (c == '|' && !two_digits && eaten++ == 0) {
      // The bytes the code swallowed after the bar; this is empty when `CodeAt` gave the code a
      // length of 1, which the message treats as a bar at the end of the line.
      const Text taken(std::string_view(t.data() + i + 1, code.length - 1));
      first_eaten = {Severity::kWarning, "bar-code",
                     taken.size() == 0
                         ? "a bar at the end of the line is read as the colour code for " +
                               std::string(ColourName(code.foreground))
                         : Quoted(piece) + " is read as the colour code for " +
                               ColourName(code.foreground) + ", which hides " + Quoted(taken),
                     i};
    }
    // Skips the whole code, so its digits are not scanned again as text.
    i += code.length;
  }
  std::vector<Finding> out;
  // A count of 3 gives " (and 2 more on this line)"; a count of 1 gives an empty suffix.
  auto more = [](int count) {
    return count > 1 ? " (and " + std::to_string(count - 1) + " more on this line)" : "";
  };
  if (shown > 0) {
    first_shown.message += more(shown);
    out.push_back(first_shown);
  }
  if (eaten > 0) {
    first_eaten.message += more(eaten) + kBarAdvice;
    out.push_back(first_eaten);
  }
  return out;
}

// Runs three independent checks: control bytes, visible width against `kLabelCells`, and colour
// codes. Each failing check adds its own finding.
std::vector<Finding> LabelFindings(const Text& label) {
  std::vector<Finding> out;
  // Bytes that a screen acts on rather than shows: the reader shows them as
  // symbols in the status bar, which is hardly what the label meant.
  int controls = 0;
  uint8_t first = 0;
  for (int i = 0; i < label.size(); ++i) {
    const uint8_t c = label[i];
    // Only these four byte values count as control bytes here; every other byte passes.
    if (c != 7 && c != 8 && c != 10 && c != 13) continue;
    // Remembers the first such byte so the message can quote it and show its glyph.
    if (controls++ == 0) first = c;
  }
  if (controls > 0) {
    std::string symbol;
    // The code page 437 glyph of that byte, written as UTF-8 so the message shows what the status
    // bar would draw.
    AppendUtf8(symbol, Cp437ToUnicode(first));
    out.push_back({Severity::kWarning, "label-control",
                   "the issue label holds " + Plural(controls, "control byte", "control bytes") +
                       " (first " + Quoted(Text(std::string(1, static_cast<char>(first)))) +
                       "): the status bar shows each as a symbol (\"" + symbol +
                       "\") in a cell of its own"});
  }
  // Measured after the codes are stripped, so colour codes do not count against `kLabelCells`.
  const int w = VisibleWidth(label);
  if (w > kLabelCells) {
    out.push_back({Severity::kWarning, "label-width",
                   "the issue label takes " + std::to_string(w) +
                       " columns; the status bar has room for " + std::to_string(kLabelCells) +
                       " from column 77: the reader shows only the first " +
                       std::to_string(kLabelCells)});
  }
  Append(out, CodeFindings(label));
  return out;
}

std::optional<Finding> DivisionTooLong(const Text& title) {
  // Compares bytes, not visible width. A title of exactly `kDivisionNameMax` bytes passes.
  if (title.size() <= kDivisionNameMax) return std::nullopt;
  return Finding{Severity::kWarning, "division-cut",
                 "the division title has " + std::to_string(title.size()) +
                     " characters: the menu keeps its first " + std::to_string(kDivisionNameMax) +
                     ", and articles must carry the title so cut to be listed"};
}

std::vector<Finding> MenuItemFindings(const Text& item) {
  std::vector<Finding> out;
  // Only the part that `DivisionTitle` extracts is measured, while the code check still covers the
  // whole item.
  const int w = VisibleWidth(DivisionTitle(item));
  if (w >= kMenuWidth) {
    out.push_back({Severity::kWarning, "menu-item-width",
                   "the menu item takes " + std::to_string(w) + " columns; the division menu is " +
                       std::to_string(kMenuWidth) +
                       " wide: the item wraps onto the next row and spoils the menu"});
  }
  Append(out, CodeFindings(item));
  return out;
}

std::vector<Finding> AuthorFindings(const Text& author) {
  std::vector<Finding> out;
  AddWidthCut(out, author, kAuthorMax, "author");
  Append(out, CodeFindings(author));
  return out;
}

std::vector<Finding> SubjectFindings(const Text& subject) {
  std::vector<Finding> out;
  AddWidthCut(out, subject, kSubjectMax, "subject");
  Append(out, CodeFindings(subject));
  return out;
}

std::vector<Finding> DateFindings(const Text& date) {
  std::vector<Finding> out;
  // Dates get only the list warning; unlike authors and subjects, there is no header note.
  if (date.size() > kDateMax) {
    out.push_back({Severity::kWarning, "list-cut",
                   "the date has " + std::to_string(date.size()) +
                       " characters: the article list shows its first " +
                       std::to_string(kDateMax)});
  }
  Append(out, CodeFindings(date));
  return out;
}

std::vector<Finding> BodyLineFindings(const Text& line) {
  std::vector<Finding> out;
  const int w = VisibleWidth(line);
  // Uses `>=`, so a line exactly as wide as `kScreenCols` already counts as too wide.
  if (w >= kScreenCols) {
    out.push_back({Severity::kWarning, "line-width",
                   "the line takes " + std::to_string(w) +
                       " columns; at most 79 fit: it wraps onto a second row and "
                       "shifts the rest of the page"});
  }
  Append(out, CodeFindings(line));
  return out;
}

std::vector<Finding> ScreenLineFindings(const Text& line, int row) {
  std::vector<Finding> out;
  const int w = VisibleWidth(line);
  // The last row is stricter (`>=`) than other rows (`>`). A line exactly `kScreenCols` wide
  // passes on row 24 but is reported on row 25.
  if (row == 25 && w >= kScreenCols) {
    out.push_back({Severity::kWarning, "line-width",
                   "the line for row 25 takes " + std::to_string(w) +
                       " columns; at most 79 fit: the screen scrolls up by one row"});
  } else if (w > kScreenCols) {
    out.push_back({Severity::kWarning, "line-width",
                   "the line takes " + std::to_string(w) +
                       " columns; the screen is 80 wide: the rest runs onto row " +
                       std::to_string(row + 1)});
  }
  Append(out, CodeFindings(line));
  return out;
}

const char* ColourName(int colour) {
  // Only the low four bits are used; for example, 18 gives "green".
  return kColourNames[static_cast<size_t>(colour & 15)];
}

namespace {

// The parts of the screens that the reader draws over, and what it draws.
struct DrawnOver {
  // `DrawnOverFindings` compares only this span's `skip` to pick the entries for a screen.
  ScreenSpan screen;
  // Bounds are 1-based and inclusive: the loops run from top to bottom and from left to right, and
  // index the drawn rows with `row - 1` and `col - 1`.
  ScreenArea area;
  const char* what;
  const char* advice;
};
constexpr DrawnOver kDrawnOver[] = {
    {kMainMenuScreen, kDivisionMenuArea,
     "the division menu's window, which the reader clears to black and fills with the divisions",
     "leave it blank (a frame goes one column outside it)"},
    {kMainMenuScreen, kArticleListArea,
     "the article list's window, which the reader clears to black and fills with a division's "
     "articles",
     "leave it blank (a caption goes on the row above it, a frame one column outside it)"},
    {kHeaderScreen, kHeaderSubjectArea,
     "the subject's field, where the reader writes the article's subject in light grey on black",
     "leave it blank and put the label to its left"},
    {kHeaderScreen, kHeaderAuthorArea,
     "the author's field, where the reader writes the article's author in light grey on black",
     "leave it blank and put the label to its left"},
};

// For example, an area with `left` 3 and `right` 20 gives "columns 3-20".
std::string Columns(const ScreenArea& a) {
  return "columns " + std::to_string(a.left) + "-" + std::to_string(a.right);
}

// The byte of `line` that shows in visible column `column`, or -1.
int ByteOfColumn(const Text& line, int column) {
  int visible = 0;
  for (int i = 0; i < line.size();) {
    const ColorCode code = CodeAt(line, i);
    if (code.length > 0) {
      i += code.length;
      continue;
    }
    if (++visible == column) return i;
    ++i;
  }
  return -1;
}

}  // namespace

std::vector<RowFinding> DrawnOverFindings(const std::vector<Text>& lines, ScreenSpan screen) {
  std::vector<RowFinding> out;
  Rows drawn;
  for (const DrawnOver& d : kDrawnOver) {
    // Entries for other screens are skipped; a screen that has no entries is never drawn.
    if (d.screen.skip != screen.skip) continue;
    // Draws at most once per call, and only when the first matching entry is reached.
    if (drawn.empty()) drawn = DrawScreen(lines, screen.lines);
    for (int row = d.area.top; row <= d.area.bottom; ++row) {
      int first = 0, count = 0;
      for (int col = d.area.left; col <= d.area.right; ++col) {
        // Assumes the drawn rows reach `area.bottom` and `area.right`.
        const Cell& cell = drawn[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
        // A cell is blank when its character is a space or zero and the attribute bits under mask
        // 0x70 are clear, which the header calls a blank on black.
        const bool blank = (cell.ch == ' ' || cell.ch == 0) && (cell.attr & 0x70) == 0;
        if (blank) continue;
        if (count++ == 0) first = col;
      }
      if (count == 0) continue;
      // A row below the last line gets an empty text, so `ByteOfColumn` yields -1 and the finding
      // covers the whole row.
      const Text& line = row <= static_cast<int>(lines.size()) ? lines[row - 1] : Text();
      // For example, 3 cells from column 12 on row 7 of an area spanning rows 5-18 read "3 cells
      // of row 7 from screen column 12 lie in …, rows 5-18): …". A one-row area says " of row N"
      // instead.
      out.push_back(
          {row,
           {Severity::kWarning, "drawn-over",
            std::to_string(count) + (count == 1 ? " cell" : " cells") + " of row " +
                std::to_string(row) + " from screen column " + std::to_string(first) +
                (count == 1 ? " lies in " : " lie in ") + d.what + " (" + Columns(d.area) +
                (d.area.bottom != d.area.top
                     ? ", rows " + std::to_string(d.area.top) + "-" + std::to_string(d.area.bottom)
                     : " of row " + std::to_string(d.area.top)) +
                "): " + d.advice,
            ByteOfColumn(line, first)}});
    }
  }
  return out;
}

}  // namespace velmora::tool
