/*
 * Converts numbers to and from text, upper-cases ASCII, builds runs of one character, and
 * recognises colour codes. StripCodes walks a line with CodeAt and keeps only the bytes that start
 * no valid code. CodeAt reads a bar code's digits through TextToNum, so the number rules below
 * also decide which bar codes exist.
 */
#include "base/text_tools.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora {
namespace {

// Unlike HexDigit, only capital A-F count here, so a backtick code with a lowercase foreground is
// no code.
int ForegroundDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ColorCode CodeAt(const Text& text, int i) {
  const int n = text.size();
  const uint8_t c = text[i];
  if (c == '`') {
    // Both the background and the foreground byte must follow the backtick: "`1F" gives length 3,
    // foreground 15, background 1.
    if (i + 2 >= n) return {};
    const uint8_t b = text[i + 1];
    const int fg = ForegroundDigit(text[i + 2]);
    if (b < '0' || b > '7' || fg < 0) return {};
    return {3, fg, b - '0'};
  }
  if (c == '|') {
    // Takes at most two bytes, fewer at the text's end. "|12" gives foreground 12, and a lone "|"
    // takes nothing and gives dark grey. "|5x" also gives dark grey with length 3, because
    // TextToNum reads "5x" as 0.
    const int take = std::min(2, n - i - 1);
    const int32_t num = TextToNum(Text(std::string_view(text.data() + i + 1, take)));
    if (num == 0) return {1 + take, 8, 0};
    if (num >= 1 && num <= 15) return {1 + take, num, 0};
    return {};
  }
  return {};
}

Text StripCodes(const Text& text) {
  const int n = text.size();
  // Most lines hold no code at all.
  if (!std::memchr(text.data(), '`', static_cast<size_t>(n)) &&
      !std::memchr(text.data(), '|', static_cast<size_t>(n)))
    return text;
  Text out;
  int i = 0;
  while (i < n) {
    const ColorCode code = CodeAt(text, i);
    if (code.length > 0) {
      i += code.length;
    } else {
      out += static_cast<char>(text[i]);
      ++i;
    }
  }
  return out;
}

Text NumToText(int32_t n) {
  return Text(std::to_string(n));
}

int32_t TextToNum(const Text& text) {
  const int n = text.size();
  int i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= n) return 0;
  if (text[i] == '$') {
    ++i;
    if (i >= n) return 0;
    uint64_t v = 0;
    for (; i < n; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return 0;
      v = v * 16 + d;
      if (v > 0xFFFFFFFFull) return 0;
    }
    uint32_t u = static_cast<uint32_t>(v);
    // Negation wraps in 32 bits, so "$FFFFFFFF" and "-$1" both read as -1.
    if (negative) u = 0u - u;
    return static_cast<int32_t>(u);
  }
  int64_t v = 0;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    v = v * 10 + (text[i] - '0');
    // The bound is one past INT32_MAX so that "-2147483648" fits. Any non-digit or overflow gives
    // 0.
    if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return 0;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return 0;
  return static_cast<int32_t>(v);
}

std::string UpperAscii(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

Text UpperText(const Text& text) {
  Text out = text;
  for (int i = 0; i < out.size(); ++i)
    out.Set(i, static_cast<uint8_t>(UpperAscii(static_cast<char>(out[i]))));
  return out;
}

Text RepeatChar(uint8_t c, int n) {
  // A negative count gives an empty text, and a count past Text::kMax is cut to it.
  n = std::clamp(n, 0, Text::kMax);
  return Text(std::string(n, static_cast<char>(c)));
}

}  // namespace velmora
