// The colour-code writer: for any text, the characters that WriteCodes puts
// on the screen are those of StripCodes of the same text, and its codes
// leave the colours of the last code in force.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/headless/headless.h"
#include "screen/codes.h"
#include "screen/console.h"

namespace {

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "codes_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The first byte picks a window, so wrapping and scrolling are reached.
  if (size < 1) return 0;
  const int width = 1 + bytes[0] % 80;
  const velmora::Text text(std::string_view(reinterpret_cast<const char*>(bytes + 1), size - 1));

  velmora::Headless h1, h2;
  velmora::Console coded(h1.platform()), plain(h2.platform());
  for (velmora::Console* con : {&coded, &plain}) {
    con->SetWindow(1, 1, width, 3);
    con->MoveCursor(1, 1);
  }
  const int start_fg = coded.Foreground(), start_bg = coded.Background();
  velmora::WriteCodes(coded, text);
  plain.PutText(velmora::StripCodes(text));

  for (int row = 1; row <= velmora::kScreenRows; ++row)
    for (int col = 1; col <= velmora::kScreenCols; ++col)
      if (coded.model().at(col, row).ch != plain.model().at(col, row).ch)
        Die("WriteCodes and StripCodes disagree on a character");
  if (coded.CursorColumn() != plain.CursorColumn() || coded.CursorRow() != plain.CursorRow())
    Die("WriteCodes and StripCodes leave the cursor in different places");
  if (h1.Beeps() != h2.Beeps()) Die("WriteCodes and StripCodes ring the bell differently");

  // The colours in force are those of the last code, or the start's.
  int fg = start_fg, bg = start_bg;
  for (int i = 0; i < text.size();) {
    const velmora::ColorCode c = velmora::CodeAt(text, i);
    if (c.length > 0) {
      fg = c.foreground;
      bg = c.background;
      i += c.length;
    } else {
      ++i;
    }
  }
  if (coded.Foreground() != fg || coded.Background() != bg) Die("wrong colours after the codes");
  return 0;
}
