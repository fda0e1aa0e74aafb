// The ways between art files and the magazine's screens: `import-ans`
// makes a screen file of an .ans file, `export --ans` writes each screen of
// an issue as an .ans file that an art editor opens, and whose import gives
// the same cells back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export.h"
#include "magazine/layout.h"
#include "rules.h"

namespace velmora::tool {

// The screens by the names the tool's options give them.
struct NamedScreen {
  const char* name;
  ScreenSpan span;
};
inline constexpr NamedScreen kNamedScreens[] = {{"title", kTitleScreen},
                                                {"header", kHeaderScreen},
                                                {"menu", kMainMenuScreen},
                                                {"help", kHelpScreen}};

struct ArtImport {
  std::string source;               // the screen file: UTF-8 source lines
  int rows = 0;                     // the lines it holds
  std::vector<std::string> about;   // what the art file says of itself
  std::vector<std::string> losses;  // what the screen cannot keep
  std::vector<RowFinding> drawn_over;
};
// An .ans file (its record and comments, when it has them) as a screen.
ArtImport ImportArt(std::string_view file, ScreenSpan screen);

// A screen's rows as an .ans file: the art, then ^Z and the record (80
// columns, the screen's rows, the font of the VGA text mode).
std::string ScreenArt(const Rows& rows, const std::string& title, int* unwritable);

// title.ans, header.ans, menu.ans and help.ans, each to the sink; the
// cells that an .ans file cannot carry are counted in `unwritable`.
bool StreamAnsi(const ReaderView& view, const PageSink& sink, int* unwritable);

}  // namespace velmora::tool
