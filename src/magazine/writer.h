// Builds magazine data files: record by record, or from a description of an
// issue in the usual layout.  The tests make their fixtures with it and the
// magazine tool builds issues with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"

namespace velmora {

struct ArticleSource {
  Text division, author, subject, date;
  std::vector<Text> body;
};

struct MagazineSource {
  Text issue_label;
  std::vector<Text> screen_lines;  // 81: title, article header, main menu, help
  std::vector<Text> divisions;
  std::vector<Text> language;  // line 1 is the quit label
  std::vector<ArticleSource> articles;
};

class MagazineWriter {
 public:
  // Appends one record.  The Text's 256 bytes are written as they are, the
  // bytes behind the text included.
  MagazineWriter& Record(const Text& line);
  MagazineWriter& Marker(std::string_view name);
  MagazineWriter& End() { return Marker("end"); }
  // Empty records until the next record is number n.
  MagazineWriter& PadTo(int32_t n);
  // A marker, its lines, and "-[ end ]-".
  MagazineWriter& Section(std::string_view name, const std::vector<Text>& lines);
  // Article n's block: marker, four header lines, body, end record.
  MagazineWriter& Article(int32_t n, const ArticleSource& a);
  // Raw bytes appended (to make a file whose size is no multiple of 256).
  MagazineWriter& RawBytes(const std::string& bytes);

  int32_t RecordCount() const { return static_cast<int32_t>(bytes_.size() / Text::kRecordSize); }
  const std::string& Bytes() const { return bytes_; }
  // Writes the file; returns false (with errno set) when it cannot.
  bool WriteTo(const std::filesystem::path& file) const;

 private:
  std::string bytes_;
};

// The usual layout: label, screens, divisions, language, empty records up to
// 132, then the articles numbered from 1.
MagazineWriter LayOut(const MagazineSource& source);
// The same without the articles (which follow it, numbered from 1).
MagazineWriter LayOutHead(const MagazineSource& source);

// A Text whose bytes behind the text are all `fill`.
Text WithFill(const Text& t, uint8_t fill);

}  // namespace velmora
