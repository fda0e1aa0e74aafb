#include "screen/screen_model.h"

namespace velmora {

Palette DefaultPalette() {
  // Entries 0-63 hold the 64 colours of the rgbRGB scheme: bits 0-2 add two
  // thirds of blue, green and red, bits 3-5 one third.  The table repeats
  // over the entries above 63.
  Palette p;
  for (int i = 0; i < 256; ++i) {
    int e = i & 63;
    auto level = [e](int hi_bit, int lo_bit) {
      return static_cast<uint8_t>(((e >> hi_bit) & 1) * 42 + ((e >> lo_bit) & 1) * 21);
    };
    p[i] = RgbTriple{level(2, 5), level(1, 4), level(0, 3)};
  }
  return p;
}

}  // namespace velmora
