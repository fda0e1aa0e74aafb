// An output stream for messages to a person, on standard output or
// standard error, whose text goes out through os::WriteText: on a console
// as the characters it shows, elsewhere as its UTF-8 bytes.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace velmora::os {

class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::FILE* file) : file_(file) {}
  ~TextBuffer() override;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  // Writes what is held but the start of a character cut at its end, which
  // waits for the rest.
  int sync() override;

 private:
  bool Send(size_t count);

  std::FILE* file_;
  std::string held_;
  bool failed_ = false;
};

// The stream over a TextBuffer, flushed after every output.
class TextStream : public std::ostream {
 public:
  explicit TextStream(std::FILE* file) : std::ostream(nullptr), buffer_(file) {
    rdbuf(&buffer_);
    setf(std::ios::unitbuf);
  }

 private:
  TextBuffer buffer_;
};

}  // namespace velmora::os
