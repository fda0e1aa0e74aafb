// Text: a length-prefixed byte string of code page 437, at most 255 bytes.
//
// The layout is the magazine's 256-byte record: a length byte followed by
// 255 text bytes, of which the first `size()` count.  The bytes behind the
// text are kept when a Text is copied, so a record read from one file and
// written to another is copied byte for byte.  Every "cut to N characters"
// rule of the program goes through Cut() or the capped constructors.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora {

class Text {
 public:
  static constexpr int kMax = 255;
  static constexpr int kRecordSize = 256;

  Text() { raw_.fill(0); }
  // From bytes; cut at `max` (at most 255).
  Text(std::string_view bytes, int max = kMax) : Text() { Assign(bytes, max); }
  Text(const char* bytes) : Text(std::string_view(bytes)) {}
  Text(const std::string& bytes) : Text(std::string_view(bytes)) {}

  int size() const { return raw_[0]; }
  bool empty() const { return raw_[0] == 0; }
  uint8_t operator[](int i) const { return raw_[1 + i]; }  // 0-based
  const char* data() const { return reinterpret_cast<const char*>(raw_.data() + 1); }
  std::string_view view() const { return std::string_view(data(), size()); }
  std::string str() const { return std::string(view()); }

  void Assign(std::string_view bytes, int max = kMax) {
    int n = static_cast<int>(std::min<size_t>(bytes.size(), std::clamp(max, 0, kMax)));
    if (n > 0) std::memcpy(raw_.data() + 1, bytes.data(), n);
    raw_[0] = static_cast<uint8_t>(n);
  }
  // Keeps the first n bytes (no change when the text is shorter).
  void Cut(int n) {
    if (n < size()) raw_[0] = static_cast<uint8_t>(std::max(n, 0));
  }
  // A copy cut to n bytes.
  Text Cutted(int n) const {
    Text t = *this;
    t.Cut(n);
    return t;
  }
  // Appends, the result cut at 255 bytes.
  Text& operator+=(std::string_view more) {
    int room = kMax - size();
    int n = static_cast<int>(std::min<size_t>(more.size(), room));
    if (n > 0) std::memcpy(raw_.data() + 1 + size(), more.data(), n);
    raw_[0] = static_cast<uint8_t>(size() + n);
    return *this;
  }
  Text& operator+=(const Text& more) { return *this += more.view(); }
  Text& operator+=(char c) { return *this += std::string_view(&c, 1); }
  Text& operator+=(const char* more) { return *this += std::string_view(more); }
  Text& operator+=(const std::string& more) { return *this += std::string_view(more); }
  void Insert(int pos, uint8_t c);  // 0-based; the last byte drops off when full
  void Erase(int pos);              // 0-based
  void Set(int pos, uint8_t c) { raw_[1 + pos] = c; }

  friend Text operator+(Text a, std::string_view b) { return a += b; }
  friend Text operator+(Text a, const Text& b) { return a += b; }
  friend Text operator+(Text a, const char* b) { return a += b; }
  friend Text operator+(Text a, const std::string& b) { return a += b; }
  // Texts compare by length and bytes only; the bytes behind do not count.
  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) { return a.view() == b; }
  friend bool operator==(const Text& a, const std::string& b) { return a.view() == b; }

  // The whole 256-byte record.
  const uint8_t* record() const { return raw_.data(); }
  uint8_t* record() { return raw_.data(); }

 private:
  std::array<uint8_t, kRecordSize> raw_;
};

inline void Text::Insert(int pos, uint8_t c) {
  int n = size();
  if (pos < 0 || pos > n) return;
  int keep = std::min(n, kMax - 1);
  std::memmove(raw_.data() + 2 + pos, raw_.data() + 1 + pos, std::max(keep - pos, 0));
  raw_[1 + pos] = c;
  raw_[0] = static_cast<uint8_t>(std::min(n + 1, kMax));
}

inline void Text::Erase(int pos) {
  int n = size();
  if (pos < 0 || pos >= n) return;
  std::memmove(raw_.data() + 1 + pos, raw_.data() + 2 + pos, n - pos - 1);
  raw_[0] = static_cast<uint8_t>(n - 1);
}

}  // namespace velmora
