#include "os/text_stream.h"

#include "os/file.h"

namespace velmora::os {
namespace {

// How many bytes at the end of `text` begin a UTF-8 character that is not
// whole yet (0 to 3).
size_t CutTail(const std::string& text) {
  const size_t n = text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

TextBuffer::~TextBuffer() {
  Send(held_.size());
  std::fflush(file_);
}

bool TextBuffer::Send(size_t count) {
  if (count == 0) return !failed_;
  if (!failed_ && !WriteText(file_, std::string_view(held_).substr(0, count))) failed_ = true;
  held_.erase(0, count);
  return !failed_;
}

TextBuffer::int_type TextBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  held_ += traits_type::to_char_type(c);
  return c;
}

std::streamsize TextBuffer::xsputn(const char* s, std::streamsize n) {
  held_.append(s, static_cast<size_t>(n));
  return n;
}

int TextBuffer::sync() {
  const bool sent = Send(held_.size() - CutTail(held_));
  return sent && std::fflush(file_) == 0 ? 0 : -1;
}

}  // namespace velmora::os
