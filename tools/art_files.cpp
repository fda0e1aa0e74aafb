/*
 * Turns an .ans art file into a screen file, and screens back into .ans files. ImportArt splits
 * off the file's record, takes the width and the iCE flag from it, and describes the art in
 * `about`. It then interprets the art onto a grid, draws that grid as screen lines, and gathers
 * what is lost and what the reader draws over. ScreenArt writes rows as ANSI text followed by a
 * record, and StreamAnsi does this for each named screen in turn.
 */
#include "art_files.h"

#include "ansi_art.h"
#include "base/cp437.h"
#include "sauce.h"
#include "source_text.h"

namespace velmora::tool {
namespace {

// Fonts whose glyphs are code page 437's: the VGA's and the EGA's, at any
// height.
bool Cp437Font(const std::string& font) {
  // A record with no font name counts as a code page 437 font.
  if (font.empty()) return true;
  for (const char* prefix : {"IBM VGA", "IBM EGA"}) {
    const std::string p = prefix;
    // Only the part after the prefix decides: "IBM VGA50 437" leaves "50 437", which is accepted,
    // while any other ending is rejected.
    if (font.compare(0, p.size(), p) != 0) continue;
    const std::string rest = font.substr(p.size());
    return rest.empty() || rest == "50" || rest == "43" || rest == "25G" || rest == " 437" ||
           rest == "50 437" || rest == "43 437";
  }
  // Any name that starts with neither prefix is taken as a font whose glyphs differ.
  return false;
}

std::string Shown(const std::string& cp437) {
  // Record fields are code page 437 bytes; they are turned to UTF-8 only for the messages in
  // `about` and `losses`.
  return Cp437ToUtf8(cp437, true);
}

}  // namespace

ArtImport ImportArt(std::string_view file, ScreenSpan screen) {
  ArtImport out;
  const ArtFile split = SplitArtFile(file);
  // Without a record, or with a width of 0, the art is read kScreenCols wide with blinking
  // colours.
  int width = kScreenCols;
  bool ice = false;
  if (split.sauce) {
    const Sauce& s = *split.sauce;
    ice = s.ice();
    if (s.width > 0) width = s.width;
    std::string about;
    if (!s.title.empty()) about += "\"" + Shown(s.title) + "\"";
    if (!s.author.empty()) about += (about.empty() ? "by " : " by ") + Shown(s.author);
    if (!s.group.empty()) about += " (" + Shown(s.group) + ")";
    if (!about.empty()) about += ", ";
    // With a height the size reads as e.g. "80x25"; with a height of 0 it reads "80 columns".
    about += std::to_string(width) + (s.height > 0 ? "x" + std::to_string(s.height) : " columns");
    about += ice ? ", iCE colours (bright backgrounds, no blinking)" : ", blinking colours";
    if (!s.font.empty()) about += ", font \"" + Shown(s.font) + "\"";
    out.about.push_back(about);
    for (const std::string& c : s.comments) out.about.push_back("comment: " + Shown(c));
    if (!Cp437Font(s.font))
      out.losses.push_back("the art is drawn for the font \"" + Shown(s.font) +
                           "\"; the screen shows its bytes as code page 437 glyphs");
  }
  // The screen's line count is passed so that the grid is cut to the screen's rows.
  const ScreenFromArt drawn = ArtToScreen(InterpretAnsi(split.art, width, ice), screen.lines);
  out.losses.insert(out.losses.end(), drawn.losses.begin(), drawn.losses.end());
  out.drawn_over = DrawnOverFindings(drawn.lines, screen);
  out.rows = static_cast<int>(drawn.lines.size());
  // Each drawn line becomes one source line, each ending in a newline.
  for (const Text& line : drawn.lines) out.source += Cp437ToSource(line.view()) + "\n";
  return out;
}

std::string ScreenArt(const Rows& rows, const std::string& title, int* unwritable) {
  std::string art = RowsToAnsi(rows, unwritable);
  Sauce s;
  // The title is cut to its first 35 characters.
  s.title = title.substr(0, 35);
  // The size counts the art alone, since the trailer is appended after it.
  s.file_size = static_cast<uint32_t>(art.size());
  s.width = kScreenCols;
  s.height = static_cast<uint16_t>(rows.size());
  s.font = "IBM VGA";
  return art + SauceTrailer(s);
}

bool StreamAnsi(const ReaderView& v, const PageSink& sink, int* unwritable) {
  int bad = 0;
  // The screens are written in the order of kNamedScreens: title, header, menu, help.
  for (const NamedScreen& s : kNamedScreens) {
    int n = 0;
    const Rows rows = DrawScreen(ScreenLines(v, s.span), s.span.lines);
    const std::string art = ScreenArt(rows, v.label.str() + " " + s.name, &n);
    bad += n;
    // A refused write stops at once, and `unwritable` is then left unset.
    if (!sink(std::string(s.name) + ".ans", art)) return false;
  }
  // The total over all four screens is stored only on success and only when a pointer was given.
  if (unwritable) *unwritable = bad;
  return true;
}

}  // namespace velmora::tool
