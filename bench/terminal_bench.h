// The figures that need the terminal back end: bytes its renderer sends,
// the fade's length on the real frame clock, and the real program's idle
// processor time and memory in a pseudo-terminal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmora::bench {

struct WireBytes {
  int64_t down = 0;         // a Down that moves the highlight
  int64_t scroll_down = 0;  // a Down on the page's last row: the page scrolls
  int64_t page_down = 0;
  int64_t fade_true = 0;   // a whole fade of a full screen, 24-bit colour
  int64_t fade_256 = 0;    // the same, 256 colours
  int64_t fade_osc = 0;    // the same through the palette, OSC 4
  int64_t fade_linux = 0;  // the same through the Linux console's palette
};

struct FadeRun {
  double seconds = -1;  // one fade, 64 frames
  int64_t bytes = 0;    // sent for that fade
};

struct RealRun {
  double idle_cpu_percent = -1;  // of one core, over 5 s in the viewer
  int64_t peak_rss_kb = -1;
  bool in_viewer = false;  // the article's work file was there while idle
  int status = -1;         // after Ctrl-C
};

// Article `article` of the magazine in `dir` (the fades' figures only
// with scroll_regions),
// scrolls sent as scrolls or the rows drawn again.  Empty when the run does
// not go as planned (an article shorter than a page).
std::optional<WireBytes> MeasureWireBytes(const std::filesystem::path& dir, int32_t article = 1,
                                          bool scroll_regions = true);

// Of the articles of the magazine in `dir`, the one whose scrolling Down
// costs the most when the rows are drawn again: its number and its figures
// both ways.
struct RichestArticle {
  int32_t article = 0;
  WireBytes repainted, scrolled;
};
std::optional<RichestArticle> MeasureRichestArticle(const std::filesystem::path& dir);
// One fade (64 frames) on a pseudo-terminal whose other side answers the
// palette question (or only the device attributes); empty without one.
std::optional<FadeRun> MeasureFade(bool palette_answered);
// build/velmora in `dir` on a pseudo-terminal: into the first article, idle.
std::optional<RealRun> MeasureRealRun(const std::filesystem::path& dir, const char* program);

}  // namespace velmora::bench
