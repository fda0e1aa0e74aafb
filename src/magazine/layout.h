// The layout of an issue: where the reader finds each piece of the data file
// and where on the 80x25 screen it shows it.  The reader and the magazine
// tool both take their numbers from here, so what the tool's check says
// about a file rests on the reader's own layout, not on a copy of it.
#pragma once

#include <array>
#include <cstdint>

#include "base/screen_area.h"

namespace velmora {

// The data file.  Article markers are looked for in the index from this
// record on; the tables hold this many articles and division lines.
inline constexpr int32_t kFirstArticleRecord = 132;
inline constexpr int32_t kMaxArticles = 5000;
inline constexpr int32_t kMaxDivisionLines = 199;
// A division title is cut to this many characters, colour codes counted.
inline constexpr int kDivisionNameMax = 60;

// One screen of the issue: the lines after "-[ ansis ]-" that it skips and
// the lines that it draws, on rows 1 onwards of the whole screen.
struct ScreenSpan {
  int skip;
  int lines;
};
inline constexpr ScreenSpan kTitleScreen{0, 25};
inline constexpr ScreenSpan kHeaderScreen{25, 6};  // rows 1-6 of the viewer
inline constexpr ScreenSpan kMainMenuScreen{31, 25};
inline constexpr ScreenSpan kHelpScreen{56, 25};
// The four in the order in which the file holds them, and their lines.
inline constexpr std::array<ScreenSpan, 4> kScreens = {kTitleScreen, kHeaderScreen, kMainMenuScreen,
                                                       kHelpScreen};
inline constexpr int kScreenLines = 81;
static_assert(kHelpScreen.skip + kHelpScreen.lines == kScreenLines);

// The division menu's window over the main menu screen; items are centred
// in it.
inline constexpr ScreenArea kDivisionMenuArea{48, 4, 76, 7};

// The article list's window, and its line: the author, the subject and the
// date, each cut to its width (colour codes counted) and padded to the
// visible column before the next one.
inline constexpr ScreenArea kArticleListArea{5, 20, 76, 23};
inline constexpr int kAuthorMax = 15;
inline constexpr int kSubjectMax = 45;
inline constexpr int kDateMax = 8;
inline constexpr int kColumnsBeforeSubject = 15;
inline constexpr int kColumnsBeforeDate = 62;

// The viewer: the header screen on rows 1-6 with the subject and the author
// written over it, cut to kHeaderTextMax characters; the page; the status
// bar on row 25, whose last cells show the issue label (column 80 would
// scroll the row).
inline constexpr int kHeaderTextMax = 20;
inline constexpr int kHeaderTextColumn = 49;
inline constexpr int kHeaderSubjectRow = 4;
inline constexpr int kHeaderAuthorRow = 5;
// The two fields as areas of the header screen.
inline constexpr ScreenArea kHeaderSubjectArea{kHeaderTextColumn, kHeaderSubjectRow,
                                               kHeaderTextColumn + kHeaderTextMax - 1,
                                               kHeaderSubjectRow};
inline constexpr ScreenArea kHeaderAuthorArea{
    kHeaderTextColumn, kHeaderAuthorRow, kHeaderTextColumn + kHeaderTextMax - 1, kHeaderAuthorRow};
inline constexpr ScreenArea kPageArea{1, 7, 80, 24};
inline constexpr int kStatusRow = 25;
inline constexpr ScreenArea kStatusArea{1, kStatusRow, kScreenCols, kStatusRow};
inline constexpr int kLabelColumn = 77;
inline constexpr int kLabelCells = 3;

}  // namespace velmora
