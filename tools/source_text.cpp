#include "source_text.h"

#include <cstdio>
#include <optional>

#include "base/cp437.h"

namespace velmora::tool {
namespace {

constexpr char32_t kControlPictures = 0x2400;

// The bytes Cp437ToSource writes as control pictures; every other control byte is written as its
// glyph.
bool WrittenAsPicture(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 10 || b == 13;
}

std::string CodePointName(char32_t cp) {
  char buf[16];
  // At least four hex digits: 0x1B gives "U+001B", 0x1F600 gives "U+1F600".
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

struct StandInEntry {
  char32_t character;
  const char* with;
  bool typographic;
};
// Searched front to back by StandIn. FixTypography rewrites only the typographic entries; the
// others appear just as advice in SourceToCp437's messages.
constexpr StandInEntry kStandIns[] = {
    {0x2018, "'", true},   {0x2019, "'", true},   {0x201A, ",", true},    {0x201B, "'", true},
    {0x201C, "\"", true},  {0x201D, "\"", true},  {0x201E, "\"", true},   {0x201F, "\"", true},
    {0x2039, "<", true},   {0x203A, ">", true},   {0x2010, "-", true},    {0x2011, "-", true},
    {0x2012, "-", true},   {0x2013, "-", true},   {0x2014, "-", true},    {0x2015, "-", true},
    {0x2212, "-", true},   {0x2026, "...", true}, {0x0153, "oe", true},   {0x0152, "OE", true},
    {0x2009, " ", true},   {0x200A, " ", true},   {0x202F, " ", true},    {0x2002, " ", true},
    {0x2003, " ", true},   {0x2022, "·", true},   {0x20AC, "EUR", false}, {0x00C0, "A", false},
    {0x00C2, "A", false},  {0x00C8, "E", false},  {0x00CA, "E", false},   {0x00CB, "E", false},
    {0x00CE, "I", false},  {0x00CF, "I", false},  {0x00D4, "O", false},   {0x00D9, "U", false},
    {0x00DB, "U", false},  {0x0178, "Y", false},  {0x00A9, "(c)", false}, {0x00AE, "(R)", false},
    {0x2122, "TM", false},
};

// Calls `each(character, bytes)` for each character of the text; false at
// malformed UTF-8, where it stops.
template <typename Each>
bool EachCharacter(std::string_view utf8, Each&& each) {
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const int n = DecodeUtf8(utf8.substr(i), cp);
    // A decoded U+FFFD ends the scan as well, so a literal replacement character in the text
    // counts as malformed.
    if (n == 0 || cp == 0xFFFD) return false;
    each(cp, utf8.substr(i, static_cast<size_t>(n)));
    i += static_cast<size_t>(n);
  }
  return true;
}

bool Missing(char32_t cp) {
  // Control pictures convert to bytes, so they never count as missing.
  return !(cp >= kControlPictures && cp < kControlPictures + 32) && !UnicodeToCp437(cp);
}

}  // namespace

const char* StandIn(char32_t character, bool* typographic) {
  for (const StandInEntry& e : kStandIns) {
    if (e.character != character) continue;
    if (typographic) *typographic = e.typographic;
    return e.with;
  }
  return nullptr;
}

std::map<char32_t, int> MissingCharacters(std::string_view utf8) {
  std::map<char32_t, int> counts;
  // A malformed sequence silently ends the count; characters after it are not counted.
  EachCharacter(utf8, [&](char32_t cp, std::string_view) {
    if (Missing(cp)) ++counts[cp];
  });
  return counts;
}

std::string FixTypography(std::string_view utf8, std::map<char32_t, int>& replaced) {
  std::string out;
  size_t done = 0;
  EachCharacter(utf8, [&](char32_t cp, std::string_view bytes) {
    bool typographic = false;
    const char* with = StandIn(cp, &typographic);
    // This character's byte offset in the input, taken from the slice's pointer, since the
    // callback gets only the slice.
    const size_t at = static_cast<size_t>(bytes.data() - utf8.data());
    if (with && typographic) {
      out.append(utf8.substr(done, at - done));
      out += with;
      done = at + bytes.size();
      ++replaced[cp];
    }
  });
  // This also keeps everything after a malformed sequence unchanged, since the scan stopped there.
  out.append(utf8.substr(done));
  return out;
}

std::vector<SourceError> ControlCharacters(std::string_view utf8) {
  struct Kind {
    int column = 0, count = 0;
    uint8_t byte = 0;
  } tab, escape, other;
  int column = 0;
  // Counts characters from 1, matching SourceError's column.
  EachCharacter(utf8, [&](char32_t cp, std::string_view) {
    ++column;
    // Only code points below 0x20 are reported; 0x7F and above pass.
    if (cp >= 0x20) return;
    Kind& k = cp == '\t' ? tab : cp == 0x1B ? escape : other;
    // Only the first of each kind records its column and byte; later ones only raise the count.
    if (k.count++ == 0) {
      k.column = column;
      k.byte = static_cast<uint8_t>(cp);
    }
  });
  auto more = [](const Kind& k) {
    // Three tabs give " (and 2 more on this line)".
    return k.count > 1 ? " (and " + std::to_string(k.count - 1) + " more on this line)"
                       : std::string();
  };
  std::vector<SourceError> out;
  if (tab.count > 0) {
    out.push_back({tab.column,
                   "a tab shows as \"○\" and moves nothing: the reader does not expand tabs; "
                   "write blanks" +
                       more(tab),
                   0, "tab"});
  }
  if (escape.count > 0) {
    out.push_back({escape.column,
                   "an escape character shows as \"←\" and the rest of its sequence as text: "
                   "the reader knows no ANSI escape sequences; write colours as codes "
                   "(\"`1F\", \"|14\"), or bring ANSI art in with \"velmora-mag import-ans\"" +
                       more(escape),
                   0, "escape"});
  }
  if (other.count > 0) {
    std::string glyph, picture;
    AppendUtf8(glyph, Cp437ToUnicode(other.byte));
    // The byte's control picture: byte 7 gives U+2407.
    AppendUtf8(picture, kControlPictures + other.byte);
    out.push_back({other.column,
                   "the control character " + CodePointName(other.byte) + " shows as \"" + glyph +
                       "\"; if it is meant, write it as its control picture \"" + picture + "\"" +
                       more(other),
                   0, "control-character"});
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view content) {
  // A byte-order mark is dropped only at the very start.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(content.substr(start));
      break;
    }
    size_t stop = end;
    // Only a "\r" right before "\n" is dropped. A lone "\r" stays in its line, and so does one
    // ending a last line that has no "\n".
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content.substr(start, stop - start));
    // Content ending in "\n" leaves start equal to the size, so no empty last line is added.
    start = end + 1;
  }
  return lines;
}

bool SourceToCp437(std::string_view utf8, std::string& out, std::vector<SourceError>& errors) {
  out.clear();
  errors.clear();
  int column = 1;
  // The column advances once per decoded character, so it counts characters, not bytes.
  for (size_t i = 0; i < utf8.size(); ++column) {
    char32_t cp = 0;
    const int n = DecodeUtf8(utf8.substr(i), cp);
    if (n == 0 || cp == 0xFFFD) {
      errors.push_back({column,
                        "malformed UTF-8 at byte " + std::to_string(i + 1) +
                            " of the line: save the file as UTF-8 (code page 437 art comes in "
                            "with \"velmora-mag import-ans\")",
                        0, "malformed-utf8"});
      // Nothing after the malformed bytes is decoded; out keeps what was converted before them.
      break;
    }
    std::optional<uint8_t> b;
    if (cp >= kControlPictures && cp < kControlPictures + 32) {
      // Picture U+2400 + n becomes byte n: U+240A gives the line feed 10.
      b = static_cast<uint8_t>(cp - kControlPictures);
    } else {
      b = UnicodeToCp437(cp);
    }
    if (b) {
      out += static_cast<char>(*b);
    } else {
      std::string shown;
      AppendUtf8(shown, cp);
      const char* with = StandIn(cp);
      errors.push_back({column,
                        "the character \"" + shown + "\" (" + CodePointName(cp) +
                            ") is not in code page 437" +
                            (with ? std::string(": write \"") + with + "\"" : std::string()),
                        cp});
    }
    // A character that is not converted still advances the scan, so every missing character of the
    // line gets its own error.
    i += n;
  }
  return errors.empty();
}

std::string Cp437ToSource(std::string_view bytes) {
  std::string out;
  // Reserves two bytes per input byte; characters that take three bytes in UTF-8 make the string
  // grow beyond that.
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    AppendUtf8(out, WrittenAsPicture(b) ? kControlPictures + b : Cp437ToUnicode(b));
  }
  return out;
}

}  // namespace velmora::tool
