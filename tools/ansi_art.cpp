/*
 * Converts between ANSI art and the screen's text form. An Interpreter runs the art's bytes and
 * CSI escapes against a pen and a cursor, filling an ArtGrid of coloured cells that grows row by
 * row. ArtToScreen then turns each grid row into a line whose colours are backtick codes, written
 * only where the colours change. It counts everything the screen cannot show as notes in losses.
 * RowsToAnsi goes the other way, writing screen rows as SGR escapes and counting the control bytes
 * it has to blank out.
 */
#include "ansi_art.h"

#include <algorithm>
#include <optional>

namespace velmora::tool {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Run stops at the first such byte, and RowsToAnsi writes a blank in place of one in a cell.
constexpr uint8_t kEndOfFile = 0x1A;
// The glyph written for a bar, which would start a colour code.
constexpr uint8_t kBoxBar = 0xB3;

// What the SGR codes have set so far.
struct Pen {
  uint8_t fg = 7, bg = 0;  // 0-15: the bright ones from 90-97 and 100-107
  bool bold = false, blink = false, inverse = false;
};

// The escapes number their colours red, green, blue in bits 0, 1, 2; the
// screen's attribute blue, green, red: the one mapping serves both ways.
uint8_t SwapRedBlue(int c) {
  // For example, escape colour 1 (red in bit 0) becomes 4 (red in bit 2), and 4 goes back to 1;
  // masking with 7 keeps any input in range.
  static constexpr uint8_t kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[c & 7];
}

// Parameters apply in order, so "0;1;31" resets, then sets bold, then red; an empty list, as from
// ESC[m, resets like 0, and unknown values are ignored.
void ApplySgr(Pen& pen, const std::vector<int>& params) {
  if (params.empty()) pen = Pen();
  for (const int p : params) {
    if (p == 0) {
      pen = Pen();
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 5) {
      pen.blink = true;
    } else if (p == 7) {
      pen.inverse = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p == 27) {
      pen.inverse = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = SwapRedBlue(p - 30);
    } else if (p == 39) {
      pen.fg = 7;
    } else if (p >= 40 && p <= 47) {
      pen.bg = SwapRedBlue(p - 40);
    } else if (p == 49) {
      pen.bg = 0;
    } else if (p >= 90 && p <= 97) {
      // Bright codes set colours 8 to 15 directly, without bold: 91 gives SwapRedBlue(1) + 8 = 12.
      pen.fg = static_cast<uint8_t>(SwapRedBlue(p - 90) + 8);
    } else if (p >= 100 && p <= 107) {
      pen.bg = static_cast<uint8_t>(SwapRedBlue(p - 100) + 8);
    }
  }
}

// Bold brightens the foreground; in ice mode blink brightens the background and the cell stays
// steady. Inverse swaps after brightening, so bold red with inverse gives fg 0 on bg 12.
ArtCell Paint(const Pen& pen, bool ice, uint8_t ch) {
  uint8_t f = pen.fg | (pen.bold ? 8 : 0);
  uint8_t b = pen.bg | (pen.blink && ice ? 8 : 0);
  if (pen.inverse) std::swap(f, b);
  return ArtCell{ch, f, b, pen.blink && !ice};
}

class Interpreter {
 public:
  // A width of zero or less falls back to the screen's width.
  Interpreter(int width, bool ice) : ice_(ice) { grid_.width = width > 0 ? width : kScreenCols; }

  ArtGrid Run(std::string_view art) {
    size_t i = 0;
    while (i < art.size()) {
      const uint8_t b = static_cast<uint8_t>(art[i]);
      if (b == kEndOfFile) break;
      if (b == kEsc) {
        // Escape returns the index just past the sequence, so the loop goes on from there.
        i = Escape(art, i + 1);
        continue;
      }
      ++i;
      switch (b) {
        case '\r':
          Move(row_, 0);
          break;
        case '\n':
          // A lone line feed is meant as a new line: files saved with Unix
          // line ends have no CR before it.
          Move(row_ + 1, 0);
          break;
        case '\b':
          Move(row_, col_ - 1);
          break;
        case '\t':
          // Tabs go to the next multiple of 8: column 5 goes to 8 and column 8 to 16, clamped by
          // Move to the last column.
          Move(row_, (col_ / 8 + 1) * 8);
          break;
        case 7:  // the bell
          break;
        default:
          // A NUL is drawn as a blank.
          Put(b == 0 ? ' ' : b);
      }
    }
    // InterpretAnsi calls Run once on a fresh Interpreter, so grid_ can be moved out.
    return std::move(grid_);
  }

 private:
  // The position after the escape that starts at `i` (after its ESC).
  size_t Escape(std::string_view art, size_t i) {
    // A lone ESC at the end consumes nothing.
    if (i >= art.size()) return i;
    const char kind = art[i];
    // ESC 7 and ESC 8 reach the same save and restore as CSI s and CSI u.
    if (kind == '7' || kind == '8') {  // save and restore, the other way
      Control(kind == '7' ? 's' : 'u', {});
      return i + 1;
    }
    // Any other two-byte escape is counted and skips only the byte after ESC.
    if (kind != '[') {
      ++grid_.skipped_escapes;
      return i + 1;
    }
    ++i;
    bool private_mode = false;
    std::vector<int> params;
    // -1 means no digit yet, so "ESC[;5H" gives {0,5}, and Count turns the 0 into 1.
    int value = -1;
    for (; i < art.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(art[i]);
      if (c >= '0' && c <= '9') {
        // The cap keeps a long run of digits from overflowing int.
        value = std::min(std::max(value, 0) * 10 + (c - '0'), 99999);
      } else if (c == ';') {
        params.push_back(std::max(value, 0));
        value = -1;
      } else if (c >= 0x3C && c <= 0x3F) {  // "?" and the like: a terminal's private modes
        private_mode = true;
      } else if (c >= 0x20 && c <= 0x2F) {
        // intermediate bytes: none of the known escapes has them
        private_mode = true;
      } else if (c >= 0x40 && c <= 0x7E) {
        // The last parameter is kept only if digits or an earlier parameter came first: "ESC[m"
        // gives {} and "ESC[5;m" gives {5,0}.
        if (value >= 0 || !params.empty()) params.push_back(std::max(value, 0));
        // Private modes (line wrap, the cursor, ...) change nothing drawn.
        if (!private_mode) Control(static_cast<char>(c), params);
        return i + 1;
      } else {
        ++grid_.skipped_escapes;  // broken off by another byte
        // The interrupting byte is not consumed, so the main loop handles it as text or as a new
        // ESC.
        return i;
      }
    }
    // An escape cut off by the end of the input is dropped without being counted.
    return i;
  }

  // A missing or zero parameter means 1, so ESC[A and ESC[0A both move one row.
  static int Count(const std::vector<int>& p, size_t n = 0) {
    return n < p.size() && p[n] > 0 ? p[n] : 1;
  }

  void Control(char final, const std::vector<int>& p) {
    switch (final) {
      case 'A':
        Move(row_ - Count(p), col_);
        break;
      case 'B':
        Move(row_ + Count(p), col_);
        break;
      case 'C':
        Move(row_, col_ + Count(p));
        break;
      case 'D':
        Move(row_, col_ - Count(p));
        break;
      case 'H':
      case 'f':
        // Positions are 1-based: ESC[5;10H puts the cursor at row 4, column 9, and ESC[H at 0,0.
        Move(Count(p, 0) - 1, Count(p, 1) - 1);
        break;
      case 's':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
      case 'u':
        Move(saved_row_, saved_col_);
        break;
      case 'J':
        EraseDisplay(p.empty() ? 0 : p[0]);
        break;
      case 'K':
        EraseLine(row_, p.empty() ? 0 : p[0]);
        break;
      case 'm':
        ApplySgr(pen_, p);
        break;
      default:
        ++grid_.skipped_escapes;
    }
  }

  // The clamp keeps the cursor in the grid, but rows are only allocated when something is drawn.
  // Any move cancels a pending wrap.
  void Move(int row, int col) {
    row_ = std::clamp(row, 0, kMaxArtRows - 1);
    col_ = std::clamp(col, 0, grid_.width - 1);
    wrap_pending_ = false;
  }

  // Rows are added on demand, each with width default cells.
  std::vector<ArtCell>& Row(int row) {
    while (static_cast<int>(grid_.rows.size()) <= row)
      grid_.rows.emplace_back(static_cast<size_t>(grid_.width));
    return grid_.rows[static_cast<size_t>(row)];
  }

  // The wrap is deferred: a character in the last column leaves the cursor there, and only the
  // next character moves it down. With width 80, an 80-character line then CR LF goes down one
  // row, not two.
  void Put(uint8_t ch) {
    if (wrap_pending_) {
      wrap_pending_ = false;
      col_ = 0;
      // Characters past the last allowed row are counted, not drawn.
      if (row_ + 1 >= kMaxArtRows) {
        ++grid_.cells_cut;
        return;
      }
      ++row_;
    }
    Row(row_)[static_cast<size_t>(col_)] = Paint(pen_, ice_, ch);
    if (col_ + 1 < grid_.width) {
      ++col_;
    } else {
      wrap_pending_ = true;
    }
  }

  // Erasing uses the current pen, so erased cells take its background.
  ArtCell Blank() const { return Paint(pen_, ice_, ' '); }

  // 0: from the cursor to the end; 1: from the start to the cursor; 2: all.
  void EraseLine(int row, int mode) {
    // A default-coloured erase beyond the existing rows would only add blank rows, so it is
    // skipped.
    if (row >= static_cast<int>(grid_.rows.size()) && Blank() == ArtCell()) return;
    std::vector<ArtCell>& r = Row(row);
    // Mode 0 runs from col_ to the end, mode 1 from 0 to col_, and any other mode covers the whole
    // row.
    const int from = mode == 0 ? col_ : 0;
    const int to = mode == 1 ? col_ : grid_.width - 1;
    for (int c = from; c <= to; ++c) r[static_cast<size_t>(c)] = Blank();
  }

  void EraseDisplay(int mode) {
    const int rows = static_cast<int>(grid_.rows.size());
    // Mode 2 erases only rows already allocated.
    if (mode == 2) {
      for (int r = 0; r < rows; ++r) EraseLine(r, 2);
      Move(0, 0);  // as the DOS console driver does
      return;
    }
    EraseLine(row_, mode);
    // Mode 0 also clears every row below; mode 1, or any other mode but 2, clears every row above.
    if (mode == 0) {
      for (int r = row_ + 1; r < rows; ++r) EraseLine(r, 2);
    } else {
      for (int r = 0; r < row_; ++r) EraseLine(r, 2);
    }
  }

  ArtGrid grid_;
  bool ice_;
  Pen pen_;
  int row_ = 0, col_ = 0;
  int saved_row_ = 0, saved_col_ = 0;
  bool wrap_pending_ = false;
};

// Space, NUL and 0xFF all display as blanks.
bool ShowsBlank(uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 0xFF;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

char HexDigit(int v) {
  return "0123456789ABCDEF"[v & 15];
}

// The colours a source line leaves in force.
struct Colours {
  int fg, bg;
};

}  // namespace

ArtGrid InterpretAnsi(std::string_view art, int width, bool ice) {
  return Interpreter(width, ice).Run(art);
}

// Trailing blanks on black are trimmed from each row. A code goes out only when the background
// changes, or the foreground changes under a visible glyph.
ScreenFromArt ArtToScreen(const ArtGrid& grid, int screen_rows) {
  ScreenFromArt out;
  int bright = 0, blinking = 0, past_right = 0, past_bottom = 0, corner = 0, bars = 0,
      crowded_rows = 0;
  // carried spans lines, so a line that continues in the same colours begins with no code.
  std::optional<Colours> carried;  // unknown before the first line
  const int rows = static_cast<int>(grid.rows.size());
  for (int r = 0; r < rows; ++r) {
    const std::vector<ArtCell>& row = grid.rows[static_cast<size_t>(r)];
    const auto blank_on_black = [](const ArtCell& c) { return ShowsBlank(c.ch) && c.bg == 0; };
    // Rows below the screen are only counted.
    if (r >= screen_rows) {
      past_bottom += static_cast<int>(std::count_if(
          row.begin(), row.end(), [&](const ArtCell& c) { return !blank_on_black(c); }));
      continue;
    }
    // The last row cannot take its last column: writing there scrolls the
    // screen.
    const int keep =
        std::min<int>(grid.width, r == kScreenRows - 1 ? kScreenCols - 1 : kScreenCols);
    // On the screen's last row, a mark in column index 79 counts as corner; beyond the screen's
    // width it counts as past_right.
    for (int c = keep; c < grid.width; ++c) {
      if (blank_on_black(row[static_cast<size_t>(c)])) continue;
      (c < kScreenCols ? corner : past_right)++;
    }
    int last = keep - 1;
    while (last >= 0 && blank_on_black(row[static_cast<size_t>(last)])) --last;
    std::string line;
    bool crowded = false;
    for (int c = 0; c <= last && !crowded; ++c) {
      const ArtCell& cell = row[static_cast<size_t>(c)];
      const bool blank = ShowsBlank(cell.ch);
      // A bright background drops to its dark colour and is counted in bright.
      const int bg = cell.bg & 7;
      if (cell.bg > 7) ++bright;
      if (cell.blink && !blank) ++blinking;
      std::string piece;
      if (!carried || carried->bg != bg || (!blank && carried->fg != cell.fg)) {
        // A blank takes the foreground that the next character in the same
        // background wants, so that no code is needed there.
        int fg = blank ? (carried ? carried->fg : 7) : cell.fg;
        if (blank) {
          // The scan stops at a change of background, so a blank run ending in a new background
          // keeps the carried foreground.
          for (int n = c + 1; n <= last; ++n) {
            const ArtCell& next = row[static_cast<size_t>(n)];
            if ((next.bg & 7) != bg) break;
            if (!ShowsBlank(next.ch)) {
              fg = next.fg;
              break;
            }
          }
        }
        // Background 1 with foreground 14, for example, gives "`1E".
        piece = {'`', static_cast<char>('0' + bg), HexDigit(fg)};
        carried = Colours{fg, bg};
      }
      uint8_t ch = cell.ch;
      // A bar would be read as a colour code, so it is written as a box line.
      if (ch == '|') {
        ch = kBoxBar;
        ++bars;
      }
      piece += static_cast<char>(ch);
      // If a piece would overflow the line, the row ends before that piece.
      if (line.size() + piece.size() > static_cast<size_t>(Text::kMax)) {
        crowded = true;
        break;
      }
      line += piece;
      // A backtick shows as itself only when no background and foreground
      // follow it: a code right after it settles that.
      if (ch == '`') carried.reset();
    }
    if (crowded) ++crowded_rows;
    // Empty lines are kept so later rows keep their positions; only trailing empty ones are
    // dropped after the loop.
    out.lines.emplace_back(line);
  }
  while (!out.lines.empty() && out.lines.back().empty()) out.lines.pop_back();

  // Each kind of loss adds at most one note, in a fixed order.
  if (bright > 0)
    out.losses.push_back(Plural(bright, "cell has", "cells have") +
                         " a bright background, which the screen lacks: drawn on its dark colour");
  if (blinking > 0)
    out.losses.push_back(Plural(blinking, "cell blinks", "cells blink") +
                         ", which the screen cannot: drawn steady");
  if (past_right > 0)
    out.losses.push_back(Plural(past_right, "cell lies", "cells lie") +
                         " past column 80: left out (the art is " + std::to_string(grid.width) +
                         " columns wide)");
  if (corner > 0)
    out.losses.push_back(
        "column 80 of row 25 is left out: a character there would scroll the screen up");
  if (past_bottom > 0)
    out.losses.push_back(Plural(past_bottom, "cell lies", "cells lie") + " below row " +
                         std::to_string(screen_rows) + ", the screen's last: left out");
  if (grid.cells_cut > 0)
    out.losses.push_back(Plural(grid.cells_cut, "character", "characters") + " past row " +
                         std::to_string(kMaxArtRows) + " of the art: left out");
  if (bars > 0)
    out.losses.push_back(Plural(bars, "bar is", "bars are") +
                         " written as box lines (│): a bar starts a colour code");
  if (crowded_rows > 0)
    out.losses.push_back(Plural(crowded_rows, "row changes", "rows change") +
                         " colour too often for a line of 255 bytes: cut where the line is full");
  if (grid.skipped_escapes > 0)
    out.losses.push_back(Plural(grid.skipped_escapes, "escape", "escapes") +
                         " of no known kind skipped");
  return out;
}

// Output starts with a reset, so fg 7 on bg 0 is known. Writing stops at the first row after which
// nothing is drawn.
std::string RowsToAnsi(const std::vector<std::array<Cell, kScreenCols>>& rows, int* unwritable) {
  std::string out = "\x1b[0m";
  int fg = 7, bg = 0;  // what the codes written so far have set
  bool previous_full = false;
  int bad = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    int last = kScreenCols - 1;
    while (last >= 0 && ShowsBlank(row[static_cast<size_t>(last)].ch) &&
           row[static_cast<size_t>(last)].bg() == 0)
      --last;
    // A row is written if it or any later row has a glyph or a background.
    bool later = last >= 0;
    for (size_t n = r + 1; n < rows.size() && !later; ++n) {
      later = std::any_of(rows[n].begin(), rows[n].end(),
                          [](const Cell& c) { return !ShowsBlank(c.ch) || c.bg() != 0; });
    }
    if (!later) break;  // nothing more to draw
    if (r > 0) {
      // After a row that filled all 80 columns the terminal has wrapped already, so no CR LF is
      // written.
      if (!previous_full) {
        out += "\r\n";
      } else if (last < 0) {
        // The cursor waits at the end of the full row above (or stands on
        // this row already, as some editors have it): a position says which.
        out += "\x1b[" + std::to_string(r + 1) + ";1H";
      }
    }
    for (int c = 0; c <= last; ++c) {
      const Cell& cell = row[static_cast<size_t>(c)];
      uint8_t ch = cell.ch;
      // Bytes a terminal would act on are written as blanks and counted.
      if (ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13 || ch == kEndOfFile || ch == kEsc) {
        ++bad;
        ch = ' ';
      }
      if (ch == 0) ch = ' ';
      const bool blank = ShowsBlank(ch);
      std::vector<int> params;
      if (!blank && fg != cell.fg()) {
        // Only a reset clears bold, and it also resets the background, hence bg = 0. Going from 12
        // to 4 writes ESC[0;31m.
        if (fg >= 8 && cell.fg() < 8) {
          params.push_back(0);
          fg = 7;
          bg = 0;
        }
        if (fg < 8 && cell.fg() >= 8) params.push_back(1);
        if ((fg & 7) != (cell.fg() & 7)) params.push_back(30 + SwapRedBlue(cell.fg()));
        fg = cell.fg();
      }
      if (bg != cell.bg()) {
        // SwapRedBlue masks with 7, so a background of 8 to 15 is written as its dark colour.
        params.push_back(40 + SwapRedBlue(cell.bg()));
        bg = cell.bg();
      }
      if (!params.empty()) {
        out += "\x1b[";
        for (size_t i = 0; i < params.size(); ++i) {
          if (i > 0) out += ';';
          out += std::to_string(params[i]);
        }
        out += 'm';
      }
      out += static_cast<char>(ch);
    }
    // previous_full tells the next row whether the cursor has already wrapped.
    previous_full = last == kScreenCols - 1;
  }
  // unwritable may be null when the caller does not need the count.
  if (unwritable) *unwritable = bad;
  return out;
}

}  // namespace velmora::tool
