#include "platform/renderer.h"

#include <algorithm>
#include <cstdlib>

#include "base/cp437.h"

namespace velmora {
namespace {

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int CubeIndex(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

int Square(int v) {
  return v * v;
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void AppendColor(std::string& out, bool background, TermColor c, ColorDepth depth) {
  switch (depth) {
    case ColorDepth::kTrueColor:
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, (c >> 16) & 0xFF);
      out += ';';
      AppendNumber(out, (c >> 8) & 0xFF);
      out += ';';
      AppendNumber(out, c & 0xFF);
      return;
    case ColorDepth::k256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, static_cast<int>(c));
      return;
    case ColorDepth::k16:
      AppendNumber(out, (c < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) +
                            static_cast<int>(c & 7));
      return;
  }
}

void AppendSgr(std::string& out, bool set_fg, TermColor fg, bool set_bg, TermColor bg,
               ColorDepth depth) {
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) AppendColor(out, false, fg, depth);
  if (set_fg && set_bg) out += ';';
  if (set_bg) AppendColor(out, true, bg, depth);
  out += 'm';
}

bool IsBlank(uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 255;
}

void AppendGlyph(std::string& out, uint8_t ch) {
  if (ch == 0) {
    out += ' ';
  } else {
    AppendUtf8(out, Cp437ToUnicode(ch));
  }
}

int GlyphBytes(uint8_t ch) {
  const char32_t cp = ch == 0 ? U' ' : Cp437ToUnicode(ch);
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

std::string Cup(int col, int row) {
  std::string s = "\x1b[";
  if (row != 1 || col != 1) {
    AppendNumber(s, row);
    if (col != 1) {
      s += ';';
      AppendNumber(s, col);
    }
  }
  s += 'H';
  return s;
}

void AppendBlanks(std::string& out, int n) {
  out.append(static_cast<size_t>(std::max(n, 0)), ' ');
}

class FrameWriter {
 public:
  FrameWriter(TermState& term, std::string& out, ColorDepth depth)
      : term_(term), out_(out), depth_(depth) {}

  // Where the screen stands in the terminal: the columns and rows before it.
  void Place(int left, int top) {
    left_ = left;
    top_ = top;
  }

  // Writes one cell at (col, row) in the given colours.  `fg_shows`: the
  // foreground is seen even on a blank (the cursor's cell).
  void Put(int col, int row, uint8_t ch, TermColor fg, TermColor bg, bool fg_shows = false) {
    MoveTo(col, row);
    const bool blank = IsBlank(ch);
    const bool set_bg = !term_.colors_known || term_.bg != bg;
    // A blank shows no foreground: the one in force does.
    const bool set_fg = !term_.colors_known || ((!blank || fg_shows) && term_.fg != fg);
    AppendSgr(out_, set_fg, fg, set_bg, bg, depth_);
    if (set_fg) term_.fg = fg;
    term_.bg = bg;
    term_.colors_known = true;
    AppendGlyph(out_, ch);
    TermState::Shown& s = term_.cells[Index(col, row)];
    s.ch = ch == 0 ? ' ' : ch;
    s.fg = term_.fg;
    s.bg = bg;
    term_.col = col == kScreenCols ? TermState::kPastEnd : col + 1;
  }

  void MoveTo(int col, int row) {
    if (term_.row == row && term_.col == col) return;
    if (term_.row == row && term_.col != TermState::kUnknown && term_.col < col &&
        term_.col != TermState::kPastEnd) {
      std::string forward = "\x1b[";
      if (col - term_.col > 1) AppendNumber(forward, col - term_.col);
      forward += 'C';
      // Writing the cells in between again is shorter for small gaps, when
      // they show what the terminal has and in the colours in force.
      if (term_.screen_known && term_.colors_known) {
        int cost = 0;
        bool same_colors = true;
        for (int c = term_.col; c < col && same_colors; ++c) {
          const TermState::Shown& s = term_.cells[Index(c, row)];
          same_colors = s.bg == term_.bg &&
                        ((IsBlank(s.ch) && Index(c, row) != cursor_cell_) || s.fg == term_.fg);
          cost += GlyphBytes(s.ch);
        }
        if (same_colors && cost <= static_cast<int>(forward.size())) {
          for (int c = term_.col; c < col; ++c) {
            TermState::Shown& s = term_.cells[Index(c, row)];
            AppendGlyph(out_, s.ch);
            s.fg = term_.fg;  // a blank takes the foreground in force
          }
          term_.col = col;
          return;
        }
      }
      out_ += forward;
    } else if (col == 1 && left_ == 0 && term_.row == row - 1 && term_.col != TermState::kUnknown) {
      out_ += "\r\n";
    } else if (col == 1 && left_ == 0 && term_.row == row && term_.col != TermState::kUnknown) {
      out_ += '\r';
    } else {
      out_ += Cup(col + left_, row + top_);
    }
    term_.col = col;
    term_.row = row;
  }

  static int Index(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }

  // The cell of the visible cursor, whose blank keeps its foreground when
  // the cells around it are written again.
  void SetCursorCell(int col, int row) { cursor_cell_ = Index(col, row); }

 private:
  TermState& term_;
  std::string& out_;
  ColorDepth depth_;
  int left_ = 0, top_ = 0;
  int cursor_cell_ = -1;
};

// The colour of a cell whose colours are not known: a row scrolled into
// view, which terminals clear in different colours.  No colour sent is it.
constexpr TermColor kUnknownColor = 0xFFFFFFFFu;

// What a frame wants of every cell, in the colours sent.
struct Wanted {
  std::array<TermState::Shown, kScreenCols * kScreenRows> cells;
  std::array<bool, kScreenCols * kScreenRows> fg_shows;

  Wanted(const ScreenModel& model, const std::array<TermColor, 16>& colors) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const Cell& cell = model.at(col, row);
        const int i = FrameWriter::Index(col, row);
        cells[i].ch = cell.ch == 0 ? ' ' : cell.ch;
        cells[i].fg = colors[cell.fg()];
        cells[i].bg = colors[cell.bg()];
        // Terminals draw the cursor in the colours of its cell, so there
        // even a blank's foreground is seen.
        fg_shows[i] = !IsBlank(cells[i].ch) ||
                      (model.cursor_visible && col == model.cursor_col && row == model.cursor_row);
      }
    }
  }

  bool Shown(const TermState::Shown& s, int i) const {
    return s.ch == cells[i].ch && s.bg == cells[i].bg && (!fg_shows[i] || s.fg == cells[i].fg);
  }

  // Row `row` of the frame is what the terminal shows on row `shown_row`,
  // but for the cursor's blank, whose foreground costs one cell.
  bool RowShown(const TermState& term, int row, int shown_row) const {
    for (int col = 1; col <= kScreenCols; ++col) {
      const TermState::Shown& s = term.cells[FrameWriter::Index(col, shown_row)];
      const TermState::Shown& w = cells[FrameWriter::Index(col, row)];
      if (s.ch != w.ch || s.bg != w.bg || (!IsBlank(w.ch) && s.fg != w.fg)) return false;
    }
    return true;
  }
};

// A scroll of rows top..bottom by `by` rows: up when positive.
struct ScrollMove {
  int top = 0, bottom = 0, by = 0;
  int saved = 0;  // rows not drawn again thanks to it
};

// The scroll that saves the most rows, if one saves at least two: for each
// distance, the longest bands of rows that the terminal shows that far
// below (above) them.
ScrollMove FindScroll(const TermState& term, const Wanted& want) {
  std::array<bool, kScreenRows + 1> in_place{};
  for (int row = 1; row <= kScreenRows; ++row) in_place[row] = want.RowShown(term, row, row);
  ScrollMove best;
  for (int distance = 1; distance <= kScreenRows / 2; ++distance) {
    for (int by : {distance, -distance}) {
      int row = by > 0 ? 1 : 1 + distance;
      const int last = by > 0 ? kScreenRows - distance : kScreenRows;
      while (row <= last) {
        if (!want.RowShown(term, row, row + by)) {
          ++row;
          continue;
        }
        const int first = row;
        int saved = 0;
        while (row <= last && want.RowShown(term, row, row + by)) saved += !in_place[row++];
        // The rows scrolled into view are drawn whole, even those that
        // were right where they stood.
        const int top = by > 0 ? first : first - distance;
        const int bottom = by > 0 ? row - 1 + distance : row - 1;
        const int fresh_first = by > 0 ? row : top;
        for (int r = fresh_first; r < fresh_first + distance; ++r) saved -= in_place[r];
        if (saved > best.saved) best = ScrollMove{top, bottom, by, saved};
      }
    }
  }
  if (best.saved < 2) return ScrollMove{};
  return best;
}

// Sends the scroll and makes `term` follow it: the rows scrolled into view
// are unknown (and their margin painted black), the cursor's place too.
void SendScroll(std::string& out, TermState& term, const ScrollMove& move,
                const RenderOptions& options) {
  const int distance = std::abs(move.by);
  out += "\x1b[";
  AppendNumber(out, move.top + options.top);
  out += ';';
  AppendNumber(out, move.bottom + options.top);
  out += 'r';
  if (move.by > 0) {
    out += Cup(options.left + 1, move.bottom + options.top);
    out.append(static_cast<size_t>(distance), '\n');
  } else {
    out += Cup(options.left + 1, move.top + options.top);
    for (int k = 0; k < distance; ++k) out += "\x1bM";
  }
  out += "\x1b[r";
  auto row_cells = [&term](int row) { return term.cells.begin() + FrameWriter::Index(1, row); };
  if (move.by > 0) {
    std::copy(row_cells(move.top + distance), row_cells(move.bottom + 1), row_cells(move.top));
  } else {
    std::copy_backward(row_cells(move.top), row_cells(move.bottom + 1 - distance),
                       row_cells(move.bottom + 1));
  }
  const int fresh_first = move.by > 0 ? move.bottom + 1 - distance : move.top;
  std::fill(row_cells(fresh_first), row_cells(fresh_first + distance),
            TermState::Shown{' ', kUnknownColor, kUnknownColor});
  const int right = options.terminal_cols - options.left - kScreenCols;
  if (options.left > 0 || right > 0) {
    const TermColor black = ColorOf(ScreenModel{}, 0, options.depth);
    AppendSgr(out, false, 0, true, black, options.depth);
    for (int row = fresh_first; row < fresh_first + distance; ++row) {
      if (options.left > 0) {
        out += Cup(1, row + options.top);
        AppendBlanks(out, options.left);
      }
      if (right > 0) {
        out += Cup(options.left + kScreenCols + 1, row + options.top);
        AppendBlanks(out, right);
      }
    }
    term.colors_known = false;
  }
  term.col = term.row = TermState::kUnknown;
}

}  // namespace

int Nearest256(int red, int green, int blue) {
  const int ri = CubeIndex(red), gi = CubeIndex(green), bi = CubeIndex(blue);
  const int cube_dist = Square(kCubeLevels[ri] - red) + Square(kCubeLevels[gi] - green) +
                        Square(kCubeLevels[bi] - blue);
  // Grey ramp 232-255: 8, 18, ..., 238.
  const int average = (red + green + blue) / 3;
  int gi_ramp = average < 8 ? 0 : (average - 8 + 5) / 10;
  if (gi_ramp > 23) gi_ramp = 23;
  const int grey = 8 + 10 * gi_ramp;
  const int grey_dist = Square(grey - red) + Square(grey - green) + Square(grey - blue);
  if (grey_dist < cube_dist) return 232 + gi_ramp;
  return 16 + 36 * ri + 6 * gi + bi;
}

TermColor ColorOf(const ScreenModel& model, int color, ColorDepth depth) {
  if (depth == ColorDepth::k16) return static_cast<TermColor>(TerminalColorOfText(color));
  const RgbTriple rgb = model.Rgb(color);
  const int r = To8Bit(rgb.red), g = To8Bit(rgb.green), b = To8Bit(rgb.blue);
  if (depth == ColorDepth::k256) return static_cast<TermColor>(Nearest256(r, g, b));
  return static_cast<TermColor>((r << 16) | (g << 8) | b);
}

std::string RenderFrame(TermState& term, const ScreenModel& model, const RenderOptions& options) {
  const ColorDepth depth = CellDepth(options);
  std::array<TermColor, 16> colors;
  for (int c = 0; c < 16; ++c) colors[c] = ColorOf(model, c, depth);

  std::string out = PaletteBytes(term.palette, model, options.palette);
  const bool palette_changed = !out.empty();
  const Wanted want(model, colors);
  FrameWriter writer(term, out, depth);
  bool hid_cursor = false;
  // The cursor would be seen racing over the screen.
  const auto hide_cursor = [&] {
    if (!hid_cursor && term.cursor_visible != 0) {
      out += "\x1b[?25l";
      term.cursor_visible = 0;
      hid_cursor = true;
    }
  };
  if (options.scroll_regions && term.screen_known) {
    const ScrollMove move = FindScroll(term, want);
    if (move.by != 0) {
      hide_cursor();
      SendScroll(out, term, move, options);
    }
  }
  writer.Place(options.left, options.top);
  if (model.cursor_visible) writer.SetCursorCell(model.cursor_col, model.cursor_row);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const int i = FrameWriter::Index(col, row);
      if (term.screen_known && want.Shown(term.cells[i], i)) continue;
      hide_cursor();
      const TermState::Shown& cell = want.cells[i];
      writer.Put(col, row, cell.ch, cell.fg, cell.bg, want.fg_shows[i]);
    }
  }
  term.screen_known = true;

  if (model.cursor_visible) {
    writer.MoveTo(model.cursor_col, model.cursor_row);
    if (term.cursor_visible != 1) {
      out += "\x1b[?25h";
      term.cursor_visible = 1;
    }
  } else if (term.cursor_visible != 0) {
    out += "\x1b[?25l";
    term.cursor_visible = 0;
  }
  // Some terminals (xterm) show a changed palette entry in the cells only
  // once a control sequence follows the change: the cursor's state, said
  // again, is one that changes nothing.
  if (palette_changed) out += term.cursor_visible == 1 ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

std::string TakeOverBytes(const RenderOptions& options, TermState& term) {
  term.Invalidate();
  // The blinking underline of the text screen; the Linux console's own
  // cursor is an underline already.
  std::string out = "\x1b[?1049h\x1b[?7l\x1b[0m";
  if (options.cursor_shape) out += "\x1b[3 q";
  if (options.mouse) out += kMouseOnBytes;
  const ScreenModel start;
  out += PaletteBytes(term.palette, start, options.palette);
  // Cleared in black where the terminal clears in the colour in force.
  const ColorDepth depth = CellDepth(options);
  AppendSgr(out, false, 0, true, ColorOf(start, 0, depth), depth);
  out += "\x1b[H\x1b[2J";
  return out;
}

std::string TakeOverBytes(const RenderOptions& options) {
  TermState term;
  return TakeOverBytes(options, term);
}

std::string RestoreBytes(const RenderOptions& options) {
  std::string out = options.mouse ? kMouseOffBytes : "";
  out += PaletteResetBytes(options.palette, options.kept);
  out += "\x1b[r\x1b[0m\x1b[?25h";
  if (options.cursor_shape) out += "\x1b[0 q";
  out += "\x1b[?7h\x1b[H\x1b[2J\x1b[?1049l";
  return out;
}

int CentredLeft(int cols) {
  return std::max(0, (cols - kScreenCols) / 2);
}

int CentredTop(int rows) {
  return std::max(0, (rows - kScreenRows) / 2);
}

std::string RenderMargin(int cols, int rows, const RenderOptions& options) {
  const int right = cols - options.left - kScreenCols;
  const int bottom = rows - options.top - kScreenRows;
  if (options.left <= 0 && options.top <= 0 && right <= 0 && bottom <= 0) return "";
  std::string out = "\x1b[?25l";
  const TermColor black = ColorOf(ScreenModel{}, 0, options.depth);
  AppendSgr(out, false, 0, true, black, options.depth);
  for (int row = 1; row <= rows; ++row) {
    if (row <= options.top || row > options.top + kScreenRows) {
      out += Cup(1, row);
      AppendBlanks(out, cols);
      continue;
    }
    if (options.left > 0) {
      out += Cup(1, row);
      AppendBlanks(out, options.left);
    }
    if (right > 0) {
      out += Cup(options.left + kScreenCols + 1, row);
      AppendBlanks(out, right);
    }
  }
  return out;
}

std::string TooSmallNotice(int cols, int rows) {
  const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
  const std::string texts[] = {
      "Terminal trop petit (" + size + ") : il faut au moins 80x25",
      "Trop petit (" + size + ") : il faut 80x25",
      "Il faut 80x25",
      "80x25",
  };
  for (const std::string& text : texts) {
    if (static_cast<int>(text.size()) <= cols) return text;
  }
  return texts[3].substr(0, static_cast<size_t>(std::max(cols, 0)));
}

NoticePlace TooSmallPlace(int cols, int rows, const std::string& notice) {
  return NoticePlace{(cols - static_cast<int>(notice.size())) / 2 + 1, (rows + 1) / 2};
}

std::string RenderTooSmall(int cols, int rows, const RenderOptions& options) {
  const ScreenModel plain;
  const std::string notice = TooSmallNotice(cols, rows);
  const NoticePlace place = TooSmallPlace(cols, rows, notice);
  const int notice_row = place.row;
  const int before = place.col - 1;
  const ColorDepth depth = CellDepth(options);
  std::string out = "\x1b[?25l";
  AppendSgr(out, true, ColorOf(plain, 7, depth), true, ColorOf(plain, 0, depth), depth);
  for (int row = 1; row <= rows; ++row) {
    out += Cup(1, row);
    if (row == notice_row) {
      AppendBlanks(out, before);
      out += notice;
      AppendBlanks(out, cols - before - static_cast<int>(notice.size()));
    } else {
      AppendBlanks(out, cols);
    }
  }
  return out;
}

int LastWordsEnd(const ScreenModel& model, int row) {
  int end = kScreenCols;
  while (end >= 1 && IsBlank(model.at(end, row).ch) && model.at(end, row).bg() == 0) --end;
  return end;
}

std::string RenderLines(const ScreenModel& model, int first_row, int last_row,
                        const RenderOptions& options) {
  std::string out;
  for (int row = std::max(first_row, 1); row <= std::min(last_row, kScreenRows); ++row) {
    const int end = LastWordsEnd(model, row);
    TermState term;
    term.col = 1;
    term.row = row;
    FrameWriter writer(term, out, options.depth);
    for (int col = 1; col <= end; ++col) {
      const Cell& cell = model.at(col, row);
      writer.Put(col, row, cell.ch, ColorOf(model, cell.fg(), options.depth),
                 ColorOf(model, cell.bg(), options.depth));
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace velmora
