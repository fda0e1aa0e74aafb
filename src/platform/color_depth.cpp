/*
 * Decides how many colours the terminal shows: DetectColorDepth reads TERM and COLORTERM, runs
 * infocmp and hands its text to ParseInfocmp, which splits lines into comma-ended fields, takes
 * the first field as the terminal's names and passes the rest to Capability. ChooseColorDepth then
 * weighs the environment and those facts in a fixed order.
 */
#include "platform/color_depth.h"

#include <cstdio>
#include <cstdlib>

namespace velmora {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// "256", "0x100" or "0400", as terminfo numbers are written.
int TerminfoNumber(std::string_view s) {
  std::string digits(s);
  char* end = nullptr;
  long v = std::strtol(digits.c_str(), &end, 0);
  if (end == digits.c_str() || v < 0) return 0;
  // Values above 2^24 are clamped so a huge count still fits an int; a negative or non-numeric
  // value counts as 0.
  return v > 1 << 24 ? 1 << 24 : static_cast<int>(v);
}

void Capability(std::string_view cap, TerminfoFacts& facts) {
  const size_t mark = cap.find_first_of("#=@");
  const std::string_view name = cap.substr(0, mark);
  // A cancelled capability such as "RGB@" or "colors@" leaves the facts unchanged.
  if (mark != std::string_view::npos && cap[mark] == '@') return;  // cancelled
  // Only the name is compared, so "RGB#1" or "RGB=x" set the flag as well as a bare "RGB".
  if (name == "RGB" || name == "Tc") facts.rgb = true;
  if (name == "colors" && mark != std::string_view::npos && cap[mark] == '#') {
    facts.colors = TerminfoNumber(cap.substr(mark + 1));
  }
}

}  // namespace

TerminfoFacts ParseInfocmp(std::string_view text) {
  TerminfoFacts facts;
  bool names_seen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line.front() == '#') continue;
    // Fields end with a comma; "\," is a comma inside a string value.
    size_t start = 0;
    // The loop runs one past the end so a last field without a trailing comma is still taken; a
    // backslash skips the character after it, keeping an escaped comma inside its field.
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] == '\\') {
        ++i;
        continue;
      }
      if (i < line.size() && line[i] != ',') continue;
      std::string_view field = Trim(line.substr(start, i - start));
      start = i + 1;
      if (field.empty()) continue;
      // Only the very first non-empty field of the whole text counts as the names; every later
      // field, on any line, is a capability.
      if (!names_seen) {
        names_seen = true;  // the terminal's names come first
        facts.found = true;
        continue;
      }
      Capability(field, facts);
    }
  }
  return facts;
}

bool MishandlesTrueColor(std::string_view term) {
  // rxvt-unicode takes 24-bit colours to the nearest of its 256 with
  // faults of its own: cells faded to black keep dark blotches.
  return term.rfind("rxvt", 0) == 0;
}

ColorDepth ChooseColorDepth(const ColorEnvironment& env, const TerminfoFacts& terminfo) {
  const bool truecolor_named = env.colorterm == "truecolor" || env.colorterm == "24bit";
  // True colour wins first, unless TERM starts with "rxvt", in which case a 256-colour terminfo or
  // TERM still decides below.
  if ((truecolor_named || terminfo.rgb) && !MishandlesTrueColor(env.term)) {
    return ColorDepth::kTrueColor;
  }
  if (terminfo.colors >= 256) return ColorDepth::k256;
  // A TERM such as "xterm-256color" gives 256 even when no terminfo entry was read.
  if (env.term.find("256col") != std::string::npos) return ColorDepth::k256;
  return ColorDepth::k16;
}

ColorDepth DetectColorDepth() {
  ColorEnvironment env;
  if (const char* t = std::getenv("TERM")) env.term = t;
  if (const char* c = std::getenv("COLORTERM")) env.colorterm = c;
  TerminfoFacts facts;
  if (!env.term.empty()) {
    // infocmp reads TERM itself, so the name is never put on a command line.
    if (FILE* p = ::popen("infocmp -x 2>/dev/null", "r")) {
      std::string text;
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      // The text is parsed only when infocmp exits with status 0; otherwise the facts stay empty
      // and the environment alone decides.
      if (::pclose(p) == 0) facts = ParseInfocmp(text);
    }
  }
  return ChooseColorDepth(env, facts);
}

const char* ColorDepthName(ColorDepth depth) {
  switch (depth) {
    case ColorDepth::k16:
      return "16 colours";
    case ColorDepth::k256:
      return "256 colours";
    case ColorDepth::kTrueColor:
      return "24-bit colour";
  }
  // Reached only for a value outside the enum's three cases.
  return "";
}

}  // namespace velmora
