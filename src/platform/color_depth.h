// How many colours the terminal shows, and so how cell colours are sent
// where the terminal's palette cannot be set (platform/palette_control.h):
// as 24-bit RGB, as the nearest of the 256 xterm colours, or as the 16
// standard colours (in which case the fades are only waits).
#pragma once

#include <string>
#include <string_view>

namespace velmora {

enum class ColorDepth { k16, k256, kTrueColor };

// What the terminal's terminfo entry says, as far as the choice needs it.
struct TerminfoFacts {
  bool found = false;  // an entry was read
  int colors = 0;      // "colors#N"
  bool rgb = false;    // the "RGB" or "Tc" flag (or "RGB" as a number or string)
};

// Reads the output of "infocmp -x" (any layout: one capability a line, or
// several on a line).
TerminfoFacts ParseInfocmp(std::string_view text);

// The environment variables that matter, each empty when unset.
struct ColorEnvironment {
  std::string term;
  std::string colorterm;
};

// A TERM naming a terminal known to mishandle 24-bit colour (rxvt-unicode,
// and rxvt before it).
bool MishandlesTrueColor(std::string_view term);

// COLORTERM "truecolor" or "24bit", or the terminfo RGB/Tc flag: 24-bit,
// except in a terminal that mishandles it.  Otherwise at least 256 colours in terminfo, or a TERM
// naming 256 colours: 256.  Everything else, the Linux console included: 16.
ColorDepth ChooseColorDepth(const ColorEnvironment& env, const TerminfoFacts& terminfo);

// The same for this process: reads TERM and COLORTERM, and runs "infocmp -x"
// for the terminfo facts (none when it is missing or fails).
ColorDepth DetectColorDepth();

const char* ColorDepthName(ColorDepth depth);

}  // namespace velmora
