#include "source_text.h"

#include <cstdio>
#include <optional>

#include "base/cp437.h"

namespace velmora::tool {
namespace {

constexpr char32_t kControlPictures = 0x2400;

bool WrittenAsPicture(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 10 || b == 13;
}

std::string CodePointName(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view content) {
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
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

bool SourceToCp437(std::string_view utf8, std::string& out, std::vector<SourceError>& errors) {
  out.clear();
  errors.clear();
  int column = 1;
  for (size_t i = 0; i < utf8.size(); ++column) {
    char32_t cp = 0;
    const int n = DecodeUtf8(utf8.substr(i), cp);
    if (n == 0 || cp == 0xFFFD) {
      errors.push_back(
          {column, "malformed UTF-8 at byte " + std::to_string(i + 1) + " of the line"});
      break;
    }
    std::optional<uint8_t> b;
    if (cp >= kControlPictures && cp < kControlPictures + 32) {
      b = static_cast<uint8_t>(cp - kControlPictures);
    } else {
      b = UnicodeToCp437(cp);
    }
    if (b) {
      out += static_cast<char>(*b);
    } else {
      std::string shown;
      AppendUtf8(shown, cp);
      errors.push_back({column, "the character \"" + shown + "\" (" + CodePointName(cp) +
                                    ") is not in code page 437"});
    }
    i += n;
  }
  return errors.empty();
}

std::string Cp437ToSource(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    AppendUtf8(out, WrittenAsPicture(b) ? kControlPictures + b : Cp437ToUnicode(b));
  }
  return out;
}

}  // namespace velmora::tool
