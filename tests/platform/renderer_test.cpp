#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "screen/palette.h"

namespace velmora {
namespace {

// A small terminal of its own, written from the escape sequences' meaning
// and not from the renderer: it applies bytes to a grid of cells.  Whatever
// it does not know fails the test, so the renderer sends nothing unexpected.
class MiniTerminal {
 public:
  struct Color {
    int kind = 0;  // 0 the terminal's default, 1 RGB, 2 one of 256, 3 one of 16
    int value = 0;
    friend bool operator==(const Color&, const Color&) = default;
  };
  struct Cell {
    char32_t ch = ' ';
    Color fg, bg;
  };

  MiniTerminal(int cols, int rows) : cols_(cols), rows_(rows), cells_(cols * rows), bottom_(rows) {}

  void Apply(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
        // Reverse index: up a row, or at the top margin the region scrolls
        // down.
        if (row_ == top_) {
          Scroll(-1);
        } else if (row_ > 1) {
          --row_;
        }
        i += 2;
      } else if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences and RI are expected";
        size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x40)
          params += bytes[j++];
        ASSERT_LT(j, bytes.size());
        Csi(params, bytes[j]);
        i = j + 1;
      } else if (b == '\r') {
        col_ = 1;
        ++i;
      } else if (b == '\n') {
        if (row_ == bottom_) {
          ASSERT_TRUE(margins_set_) << "a line feed on the last row scrolls the screen";
          Scroll(1);
        } else {
          ASSERT_LT(row_, rows_) << "a line feed on the last row scrolls";
          ++row_;
        }
        ++i;
      } else if (b == 7) {
        ++bells_;
        ++i;
      } else {
        ASSERT_GE(b, 0x20) << "control byte " << int(b);
        char32_t cp = 0;
        const int n = DecodeUtf8(std::string_view(bytes).substr(i), cp);
        ASSERT_GT(n, 0);
        ASSERT_NE(cp, 0xFFFDu);
        Put(cp);
        i += n;
      }
    }
  }

  const Cell& at(int col, int row) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  int col() const { return col_; }
  int row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate() const { return alternate_; }
  bool wrap() const { return wrap_; }
  bool margins_reset() const { return top_ == 1 && bottom_ == rows_; }
  int cursor_shape() const { return cursor_shape_; }
  int bells() const { return bells_; }
  std::string RowText(int row) const {
    std::string s;
    for (int c = 1; c <= cols_; ++c) AppendUtf8(s, at(c, row).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

 private:
  static std::vector<int> Numbers(const std::string& p) {
    std::vector<int> v(1, -1);
    for (char c : p) {
      if (c == ';') {
        v.push_back(-1);
      } else {
        v.back() = (v.back() < 0 ? 0 : v.back() * 10) + (c - '0');
      }
    }
    return v;
  }

  void Csi(const std::string& params, char final_byte) {
    if (!params.empty() && params[0] == '?') {
      const int mode = std::stoi(params.substr(1));
      ASSERT_TRUE(final_byte == 'h' || final_byte == 'l');
      const bool on = final_byte == 'h';
      if (mode == 25) {
        cursor_visible_ = on;
      } else if (mode == 7) {
        wrap_ = on;
      } else if (mode == 1049) {
        alternate_ = on;
      } else {
        FAIL() << "mode " << mode;
      }
      return;
    }
    if (!params.empty() && params.back() == ' ') {
      ASSERT_EQ(final_byte, 'q');
      cursor_shape_ = params.size() == 1 ? 0 : std::stoi(params);
      return;
    }
    const std::vector<int> n = Numbers(params);
    auto arg = [&](size_t k, int dflt) { return k < n.size() && n[k] >= 0 ? n[k] : dflt; };
    switch (final_byte) {
      case 'H':
        row_ = arg(0, 1);
        col_ = arg(1, 1);
        ASSERT_LE(row_, rows_);
        ASSERT_LE(col_, cols_);
        return;
      case 'C':
        col_ = std::min(cols_, col_ + arg(0, 1));
        return;
      case 'r':
        margins_set_ = !params.empty();
        top_ = arg(0, 1);
        bottom_ = arg(1, rows_);
        ASSERT_LT(top_, bottom_);
        ASSERT_LE(bottom_, rows_);
        row_ = col_ = 1;
        return;
      case 'J':
        ASSERT_EQ(arg(0, 0), 2);
        for (Cell& c : cells_) c = Cell{' ', fg_, bg_};
        return;
      case 'm':
        Sgr(n);
        return;
      default:
        FAIL() << "CSI " << params << final_byte;
    }
  }

  void Sgr(const std::vector<int>& n) {
    for (size_t k = 0; k < n.size(); ++k) {
      const int p = n[k] < 0 ? 0 : n[k];
      if (p == 0) {
        fg_ = bg_ = Color{};
      } else if (p == 38 || p == 48) {
        Color c;
        ASSERT_LT(k + 1, n.size());
        if (n[k + 1] == 2) {
          ASSERT_LT(k + 4, n.size());
          c = Color{1, (n[k + 2] << 16) | (n[k + 3] << 8) | n[k + 4]};
          k += 4;
        } else {
          ASSERT_EQ(n[k + 1], 5);
          ASSERT_LT(k + 2, n.size());
          c = Color{2, n[k + 2]};
          k += 2;
        }
        (p == 38 ? fg_ : bg_) = c;
      } else if (p >= 30 && p <= 37) {
        fg_ = Color{3, p - 30};
      } else if (p >= 90 && p <= 97) {
        fg_ = Color{3, p - 90 + 8};
      } else if (p >= 40 && p <= 47) {
        bg_ = Color{3, p - 40};
      } else {
        FAIL() << "SGR " << p;
      }
    }
  }

  // The rows between the margins move up (n > 0) or down by |n|; the rows
  // that come in are blank in a colour no renderer sends, since terminals
  // differ in the colour they clear with: the renderer must draw them.
  void Scroll(int n) {
    const Color unknown{9, 0};
    for (int k = 0; k < std::abs(n); ++k) {
      if (n > 0) {
        for (int r = top_; r < bottom_; ++r)
          for (int c = 1; c <= cols_; ++c) Ref(c, r) = Ref(c, r + 1);
        for (int c = 1; c <= cols_; ++c) Ref(c, bottom_) = Cell{' ', unknown, unknown};
      } else {
        for (int r = bottom_; r > top_; --r)
          for (int c = 1; c <= cols_; ++c) Ref(c, r) = Ref(c, r - 1);
        for (int c = 1; c <= cols_; ++c) Ref(c, top_) = Cell{' ', unknown, unknown};
      }
    }
  }
  Cell& Ref(int col, int row) { return cells_[(row - 1) * cols_ + (col - 1)]; }

  void Put(char32_t cp) {
    ASSERT_GE(row_, 1);
    ASSERT_LE(col_, cols_);
    cells_[(row_ - 1) * cols_ + (col_ - 1)] = Cell{cp, fg_, bg_};
    if (col_ < cols_ || wrap_) ++col_;  // without wrap the last column stays
    ASSERT_TRUE(!wrap_ || col_ <= cols_) << "wrap is expected to be off";
  }

  int cols_, rows_;
  std::vector<Cell> cells_;
  int col_ = 1, row_ = 1;
  int top_ = 1, bottom_;  // the scrolling margins
  bool margins_set_ = false;
  Color fg_, bg_;
  bool cursor_visible_ = true, alternate_ = false, wrap_ = true;
  int cursor_shape_ = 0;
  int bells_ = 0;
};

MiniTerminal::Color Expected(const ScreenModel& m, int color, ColorDepth depth) {
  const RgbTriple rgb = m.Rgb(color);
  const int r = To8Bit(rgb.red), g = To8Bit(rgb.green), b = To8Bit(rgb.blue);
  switch (depth) {
    case ColorDepth::kTrueColor:
      return {1, (r << 16) | (g << 8) | b};
    case ColorDepth::k256:
      return {2, Nearest256(r, g, b)};
    case ColorDepth::k16: {
      static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      return {3, kAnsi[color & 7] + (color & 8)};
    }
  }
  return {};
}

// The terminal shows the model: every glyph, every background, every
// foreground behind a visible glyph, and the cursor.
// `left`, `top`: the terminal's columns and rows before the screen.
void ExpectShows(const MiniTerminal& t, const ScreenModel& m, ColorDepth depth,
                 const std::string& when, int left = 0, int top = 0) {
  int bad = 0;
  for (int row = 1; row <= kScreenRows && bad < 5; ++row) {
    for (int col = 1; col <= kScreenCols && bad < 5; ++col) {
      const Cell& c = m.at(col, row);
      const MiniTerminal::Cell& s = t.at(left + col, top + row);
      const char32_t want = c.ch == 0 ? U' ' : Cp437ToUnicode(c.ch);
      const bool blank = c.ch == 0 || c.ch == ' ' || c.ch == 255;
      if (s.ch != want || !(s.bg == Expected(m, c.bg(), depth)) ||
          (!blank && !(s.fg == Expected(m, c.fg(), depth)))) {
        ADD_FAILURE() << when << ": cell " << col << "," << row;
        ++bad;
      }
    }
  }
  EXPECT_EQ(t.cursor_visible(), m.cursor_visible) << when;
  if (m.cursor_visible) {
    EXPECT_EQ(t.col(), left + m.cursor_col) << when;
    EXPECT_EQ(t.row(), top + m.cursor_row) << when;
    // The cursor is drawn in its cell's colours: a blank's foreground shows.
    const Cell& c = m.at(m.cursor_col, m.cursor_row);
    EXPECT_TRUE(t.at(left + m.cursor_col, top + m.cursor_row).fg == Expected(m, c.fg(), depth))
        << when << ": the cursor's cell";
  }
}

// A screen with text in several colours, graphic characters, NUL cells and
// text up to the last column of the last row.
ScreenModel SampleScreen() {
  ScreenModel m;
  const std::string text = "velmora \x01\x02\x03 \xC9\xCD\xBB \xB0\xB1\xB2\xDB \x82t\x82";
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const uint8_t ch = static_cast<uint8_t>(text[(row * 7 + col) % text.size()]);
      m.at(col, row) = Cell{ch, MakeAttr((row + col / 9) & 15, (row / 3) & 7)};
    }
  }
  m.at(5, 5).ch = 0;
  m.at(80, 25) = Cell{'Z', MakeAttr(14, 1)};
  m.cursor_visible = false;
  return m;
}

RenderOptions Opts(ColorDepth depth, bool cursor_shape) {
  RenderOptions opt;
  opt.depth = depth;
  opt.cursor_shape = cursor_shape;
  return opt;
}

constexpr ColorDepth kDepths[] = {ColorDepth::kTrueColor, ColorDepth::k256, ColorDepth::k16};

TEST(Renderer, FirstFrameGivesBackTheWholeScreen) {
  for (ColorDepth depth : kDepths) {
    SCOPED_TRACE(ColorDepthName(depth));
    const RenderOptions opt = Opts(depth, true);
    MiniTerminal t(kScreenCols, kScreenRows);
    t.Apply(TakeOverBytes(opt));
    EXPECT_TRUE(t.alternate());
    EXPECT_FALSE(t.wrap());
    EXPECT_EQ(t.cursor_shape(), 3);
    TermState term;
    const ScreenModel m = SampleScreen();
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "first frame");
  }
}

TEST(Renderer, LaterFramesSendOnlyWhatChanged) {
  for (ColorDepth depth : kDepths) {
    SCOPED_TRACE(ColorDepthName(depth));
    const RenderOptions opt = Opts(depth, true);
    MiniTerminal t(kScreenCols, kScreenRows);
    t.Apply(TakeOverBytes(opt));
    TermState term;
    ScreenModel m = SampleScreen();
    t.Apply(RenderFrame(term, m, opt));

    // Nothing changed: nothing sent.
    EXPECT_EQ(RenderFrame(term, m, opt), "");

    // One cell: a move, maybe colours, one glyph.
    m.at(40, 12) = Cell{'Q', MakeAttr(15, 1)};
    const std::string one = RenderFrame(term, m, opt);
    EXPECT_LT(one.size(), 60u) << one;
    t.Apply(one);
    ExpectShows(t, m, depth, "one cell");

    // A blank's foreground cannot be seen: changing it sends nothing.
    m.at(10, 3) = Cell{' ', MakeAttr(1, 0)};
    t.Apply(RenderFrame(term, m, opt));
    m.at(10, 3) = Cell{' ', MakeAttr(12, 0)};
    EXPECT_EQ(RenderFrame(term, m, opt), "");

    // The cursor shown as the program places it, and hidden again.
    m.cursor_visible = true;
    m.cursor_col = 17;
    m.cursor_row = 9;
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "cursor shown");
    m.at(3, 3).ch = 'x';
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "drawn with the cursor shown");
    m.cursor_visible = false;
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "cursor hidden");
  }
}

// The save prompt: a text in dark grey on blue, then the empty field in
// white on blue with the cursor on its first blank.  Blanks elsewhere keep
// whatever foreground is in force; the cursor's blank does not.
TEST(Renderer, TheCursorsBlankCarriesItsForeground) {
  for (ColorDepth depth : kDepths) {
    SCOPED_TRACE(ColorDepthName(depth));
    const RenderOptions opt = Opts(depth, true);
    MiniTerminal t(kScreenCols, kScreenRows);
    t.Apply(TakeOverBytes(opt));
    TermState term;
    ScreenModel m;
    m.cursor_visible = false;
    t.Apply(RenderFrame(term, m, opt));

    const std::string prompt = "nom du fichier :";
    for (int col = 1; col <= kScreenCols; ++col) m.at(col, 25) = Cell{' ', MakeAttr(15, 1)};
    for (size_t i = 0; i < prompt.size(); ++i)
      m.at(24 + static_cast<int>(i), 25) = Cell{static_cast<uint8_t>(prompt[i]), MakeAttr(8, 1)};
    m.at(40, 25) = Cell{' ', MakeAttr(8, 1)};
    m.cursor_visible = true;
    m.cursor_col = 41;
    m.cursor_row = 25;
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "the prompt");
    EXPECT_TRUE(t.at(41, 25).fg == Expected(m, 15, depth));

    // A character typed and rubbed out: the cursor moves over blanks drawn
    // before, and each one it stands on is given its foreground.
    m.at(41, 25) = Cell{'A', MakeAttr(8, 1)};
    m.cursor_col = 42;
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "typed");
    m.at(41, 25) = Cell{' ', MakeAttr(15, 1)};
    m.cursor_col = 41;
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "rubbed out");
    // The cursor's foreground costs nothing where it is already right.
    EXPECT_EQ(RenderFrame(term, m, opt), "");
  }
}

TEST(Renderer, RandomChangesAndFadesStayInStep) {
  for (ColorDepth depth : kDepths) {
    SCOPED_TRACE(ColorDepthName(depth));
    const RenderOptions opt = Opts(depth, true);
    MiniTerminal t(kScreenCols, kScreenRows);
    t.Apply(TakeOverBytes(opt));
    TermState term;
    ScreenModel m = SampleScreen();
    std::mt19937 rng(7);
    for (int frame = 0; frame < 40; ++frame) {
      const int changes = frame % 5 == 0 ? 300 : static_cast<int>(rng() % 12);
      for (int k = 0; k < changes; ++k) {
        const int col = static_cast<int>(rng() % kScreenCols) + 1;
        const int row = static_cast<int>(rng() % kScreenRows) + 1;
        m.at(col, row) = Cell{static_cast<uint8_t>(rng() % 256), static_cast<uint8_t>(rng() % 128)};
      }
      if (frame >= 20 && frame < 30) FadeOutStep(m.palette);
      m.cursor_visible = frame % 3 == 0;
      m.cursor_col = static_cast<int>(rng() % kScreenCols) + 1;
      m.cursor_row = static_cast<int>(rng() % kScreenRows) + 1;
      t.Apply(RenderFrame(term, m, opt));
      ExpectShows(t, m, depth, "frame " + std::to_string(frame));
    }
  }
}

// Rows rows..bottom of `m` moved by `by` rows (up when positive), the rows
// left behind filled with a new line of text.
void MoveBand(ScreenModel& m, int top, int bottom, int by, uint8_t fill) {
  ScreenModel old = m;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + by;
    for (int col = 1; col <= kScreenCols; ++col) {
      m.at(col, row) = from >= top && from <= bottom
                           ? old.at(col, from)
                           : Cell{static_cast<uint8_t>(col % 7 ? fill : ' '), MakeAttr(15, 1)};
    }
  }
}

// A band of rows moved up or down is sent as a scroll and the rows that
// changed, and the terminal shows the model after every one, centred or
// not, at every depth; the same frames drawn without scrolls cost more.
TEST(Renderer, MovedRowsAreSentAsAScroll) {
  const struct {
    int top, bottom, by;
  } moves[] = {{7, 24, 1}, {7, 24, -1}, {4, 7, 1}, {4, 7, -1}, {1, 25, 3}, {7, 24, -5}};
  const struct { int cols, rows; } sizes[] = {{80, 25}, {100, 30}};
  for (const auto& size : sizes) {
    for (ColorDepth depth : kDepths) {
      RenderOptions opt = Opts(depth, true);
      opt.left = CentredLeft(size.cols);
      opt.top = CentredTop(size.rows);
      opt.terminal_cols = size.cols;
      RenderOptions repaint = opt;
      opt.scroll_regions = true;
      MiniTerminal t(size.cols, size.rows);
      t.Apply(TakeOverBytes(opt));
      t.Apply(RenderMargin(size.cols, size.rows, opt));
      TermState term, repaint_term;
      ScreenModel m = SampleScreen();
      t.Apply(RenderFrame(term, m, opt));
      RenderFrame(repaint_term, m, repaint);
      uint8_t fill = 'a';
      for (const auto& move : moves) {
        const std::string what = std::to_string(size.cols) + " cols, " + ColorDepthName(depth) +
                                 ", rows " + std::to_string(move.top) + "-" +
                                 std::to_string(move.bottom) + " by " + std::to_string(move.by);
        MoveBand(m, move.top, move.bottom, move.by, fill++);
        m.cursor_visible = move.by < 0;
        m.cursor_col = 3;
        m.cursor_row = move.top;
        const std::string frame = RenderFrame(term, m, opt);
        EXPECT_NE(frame.find("r\x1b["), std::string::npos) << what << ": no scroll";
        t.Apply(frame);
        ExpectShows(t, m, depth, what, opt.left, opt.top);
        EXPECT_TRUE(t.margins_reset()) << what;
        EXPECT_LT(frame.size(), RenderFrame(repaint_term, m, repaint).size()) << what;
        // The margin stays black beside the rows scrolled in.
        for (int row = 1; row <= size.rows && opt.left > 0; ++row) {
          EXPECT_TRUE(t.at(1, row).bg == Expected(m, 0, depth)) << what << ", row " << row;
          EXPECT_TRUE(t.at(size.cols, row).bg == Expected(m, 0, depth)) << what << ", row " << row;
        }
      }
    }
  }
}

// Random frames, some of them a band moved: the terminal keeps showing the
// model through every scroll.
TEST(Renderer, RandomScrollsStayInStep) {
  for (ColorDepth depth : kDepths) {
    SCOPED_TRACE(ColorDepthName(depth));
    RenderOptions opt = Opts(depth, true);
    opt.scroll_regions = true;
    MiniTerminal t(kScreenCols, kScreenRows);
    t.Apply(TakeOverBytes(opt));
    TermState term;
    ScreenModel m = SampleScreen();
    t.Apply(RenderFrame(term, m, opt));
    std::mt19937 rng(21);
    for (int frame = 0; frame < 60; ++frame) {
      const int top = static_cast<int>(rng() % 20) + 1;
      const int bottom =
          top + 1 + static_cast<int>(rng() % static_cast<unsigned>(kScreenRows - top));
      const int by = static_cast<int>(rng() % 7) - 3;
      if (by != 0) MoveBand(m, top, bottom, by, static_cast<uint8_t>('A' + frame % 26));
      for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
        m.at(static_cast<int>(rng() % kScreenCols) + 1, static_cast<int>(rng() % kScreenRows) + 1) =
            Cell{static_cast<uint8_t>(rng() % 256), static_cast<uint8_t>(rng() % 128)};
      }
      m.cursor_visible = frame % 4 == 0;
      m.cursor_col = static_cast<int>(rng() % kScreenCols) + 1;
      m.cursor_row = static_cast<int>(rng() % kScreenRows) + 1;
      t.Apply(RenderFrame(term, m, opt));
      ExpectShows(t, m, depth, "frame " + std::to_string(frame));
      ASSERT_TRUE(t.margins_reset());
    }
  }
}

TEST(Renderer, ForgottenStateRedrawsEverything) {
  for (ColorDepth depth : kDepths) {
    SCOPED_TRACE(ColorDepthName(depth));
    const RenderOptions opt = Opts(depth, true);
    TermState term;
    const ScreenModel m = SampleScreen();
    RenderFrame(term, m, opt);
    term.Invalidate();  // the terminal was cleared behind the renderer's back
    MiniTerminal t(kScreenCols, kScreenRows);
    t.Apply(TakeOverBytes(opt));
    t.Apply(RenderFrame(term, m, opt));
    ExpectShows(t, m, depth, "after invalidate");
  }
}

TEST(Renderer, FadeStepSendsColoursOfTheTextCellsOnly) {
  // Text on black: the black background stays black through a fade, so a
  // step sends only the cells with glyphs.
  ScreenModel m;
  m.cursor_visible = false;
  for (int col = 1; col <= 20; ++col) m.at(col, 1) = Cell{'x', MakeAttr(7, 0)};
  const RenderOptions opt = Opts(ColorDepth::kTrueColor, true);
  TermState term;
  RenderFrame(term, m, opt);
  FadeOutStep(m.palette);
  const std::string step = RenderFrame(term, m, opt);
  // One move, one colour change, 20 glyphs.
  EXPECT_EQ(step, "\x1b[H\x1b[38;2;166;166;166m" + std::string(20, 'x'));
}

TEST(Renderer, SixteenColoursIgnoreThePalette) {
  // On 16 colours a fade is a wait: the frame during a fade is the same.
  ScreenModel m = SampleScreen();
  const RenderOptions opt = Opts(ColorDepth::k16, true);
  TermState term;
  RenderFrame(term, m, opt);
  for (int i = 0; i < 30; ++i) FadeOutStep(m.palette);
  EXPECT_EQ(RenderFrame(term, m, opt), "");
}

TEST(Renderer, Nearest256PicksCubeOrGrey) {
  EXPECT_EQ(Nearest256(0, 0, 0), 16);
  EXPECT_EQ(Nearest256(255, 255, 255), 231);
  EXPECT_EQ(Nearest256(255, 0, 0), 196);
  EXPECT_EQ(Nearest256(170, 170, 170), 248);  // grey 168 is nearer than cube 175
  EXPECT_EQ(Nearest256(85, 85, 255), 63);     // light blue: 95,95,255
  EXPECT_EQ(Nearest256(3, 3, 3), 16);
}

TEST(Renderer, RestoreUndoesTheTakeOver) {
  for (bool shape : {true, false}) {
    const RenderOptions opt = Opts(ColorDepth::k256, shape);
    MiniTerminal t(kScreenCols, kScreenRows);
    t.Apply(TakeOverBytes(opt));
    TermState term;
    ScreenModel m = SampleScreen();
    t.Apply(RenderFrame(term, m, opt));
    t.Apply(RestoreBytes(opt));
    EXPECT_FALSE(t.alternate());
    EXPECT_TRUE(t.wrap());
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.cursor_shape(), 0);
    EXPECT_TRUE(t.margins_reset());
    // This terminal keeps one screen, as one that ignores the alternate
    // screen does: the last frame is gone, cleared in the default colours,
    // and the banner printed after stands alone.
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(t.RowText(row), "") << row;
      EXPECT_TRUE(t.at(1, row).bg == MiniTerminal::Color{}) << row;
    }
    ScreenModel banner;
    banner.at(1, 1) = Cell{'v', MakeAttr(8, 0)};
    t.Apply(RenderLines(banner, 1, 1, opt));
    EXPECT_EQ(t.RowText(1), "v");
    EXPECT_EQ(t.RowText(2), "");
  }
}

// A larger terminal, its cells in the terminal's own default colours (a
// light theme, or cleared by a resize): the screen stands centred and
// everything around it is black, whatever was drawn before.
TEST(Renderer, CentredInALargerTerminalWithABlackMargin) {
  const struct {
    int cols, rows, left, top;
  } sizes[] = {{100, 30, 10, 2}, {81, 26, 0, 0}, {133, 41, 26, 8}, {80, 25, 0, 0}};
  for (const auto& size : sizes) {
    for (ColorDepth depth : kDepths) {
      SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows) + " " +
                   ColorDepthName(depth));
      EXPECT_EQ(CentredLeft(size.cols), size.left);
      EXPECT_EQ(CentredTop(size.rows), size.top);
      RenderOptions opt = Opts(depth, true);
      opt.left = size.left;
      opt.top = size.top;
      MiniTerminal t(size.cols, size.rows);
      t.Apply("\x1b[?7l");
      TermState term;
      ScreenModel m = SampleScreen();
      m.cursor_visible = true;
      m.cursor_col = 80;
      m.cursor_row = 25;
      t.Apply(RenderMargin(size.cols, size.rows, opt) + RenderFrame(term, m, opt));
      ExpectShows(t, m, depth, "centred", size.left, size.top);
      const MiniTerminal::Color black = Expected(m, 0, depth);
      int bad = 0;
      for (int row = 1; row <= size.rows; ++row) {
        for (int col = 1; col <= size.cols; ++col) {
          const bool screen = col > size.left && col <= size.left + kScreenCols && row > size.top &&
                              row <= size.top + kScreenRows;
          if (screen || bad > 5) continue;
          if (t.at(col, row).ch != U' ' || !(t.at(col, row).bg == black)) {
            ADD_FAILURE() << "margin cell " << col << "," << row;
            ++bad;
          }
        }
      }
      // Later frames keep to the same place.
      m.at(1, 1) = Cell{'@', MakeAttr(14, 4)};
      m.at(80, 13) = Cell{'#', MakeAttr(15, 0)};
      m.cursor_col = 1;
      m.cursor_row = 2;
      t.Apply(RenderFrame(term, m, opt));
      ExpectShows(t, m, depth, "changed", size.left, size.top);
    }
  }
  EXPECT_EQ(RenderMargin(80, 25, RenderOptions{}), "");
}

// The notice of a terminal too small: short, French, the longest form that
// fits, centred on a terminal painted black.
TEST(Renderer, TooSmallNoticeFitsTheTerminal) {
  const struct {
    int cols, rows;
    const char* notice;
  } cases[] = {
      {79, 25, "Terminal trop petit (79x25) : il faut au moins 80x25"},
      {52, 10, "Terminal trop petit (52x10) : il faut au moins 80x25"},
      {51, 10, "Trop petit (51x10) : il faut 80x25"},
      {30, 3, "Il faut 80x25"},
      {12, 1, "80x25"},
      {3, 2, "80x"},
      {1, 1, "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    EXPECT_EQ(TooSmallNotice(c.cols, c.rows), c.notice);
    const RenderOptions opt = Opts(ColorDepth::k256, true);
    MiniTerminal t(c.cols, c.rows);
    t.Apply("\x1b[?7l");
    t.Apply(RenderTooSmall(c.cols, c.rows, opt));
    const int length = static_cast<int>(std::string(c.notice).size());
    const int row = (c.rows + 1) / 2;
    EXPECT_EQ(t.RowText(row), std::string((c.cols - length) / 2, ' ') + c.notice);
    for (int r = 1; r <= c.rows; ++r) {
      if (r != row) {
        EXPECT_EQ(t.RowText(r), "") << r;
      }
      for (int col = 1; col <= c.cols; ++col) {
        EXPECT_TRUE(t.at(col, r).bg == Expected(ScreenModel{}, 0, opt.depth)) << col << "," << r;
      }
    }
    EXPECT_FALSE(t.cursor_visible());
  }
}

TEST(Renderer, LinesForTheNormalScreen) {
  ScreenModel m;
  const std::string banner = "[velmora]";
  for (size_t i = 0; i < banner.size(); ++i) {
    m.at(static_cast<int>(i) + 1, 1) = Cell{static_cast<uint8_t>(banner[i]), MakeAttr(8, 0)};
  }
  m.at(3, 2) = Cell{0x82, MakeAttr(12, 0)};
  const std::string out = RenderLines(m, 1, 2, Opts(ColorDepth::k16, true));
  // Explicit colours, trailing black blanks left out, colours reset at each
  // line end.
  EXPECT_EQ(out, "\x1b[90;40m[velmora]\x1b[0m\r\n\x1b[37;40m  \x1b[91m\xC3\xA9\x1b[0m\r\n");
  EXPECT_EQ(RenderLines(m, 3, 2, RenderOptions{}), "");
}

// Every blank glyph on black is trimmed from the end of a last line, and
// nothing on another background.
TEST(Renderer, LastWordsEndAtTheLastCellThatShows) {
  ScreenModel m;
  EXPECT_EQ(LastWordsEnd(m, 1), 0);
  m.at(1, 1) = Cell{'x', MakeAttr(7, 0)};
  m.at(2, 1) = Cell{' ', MakeAttr(7, 0)};
  m.at(3, 1) = Cell{0, MakeAttr(15, 0)};
  m.at(4, 1) = Cell{255, MakeAttr(7, 0)};
  EXPECT_EQ(LastWordsEnd(m, 1), 1);
  m.at(4, 1) = Cell{255, MakeAttr(7, 1)};
  EXPECT_EQ(LastWordsEnd(m, 1), 4);
}

}  // namespace
}  // namespace velmora
