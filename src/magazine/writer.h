// Builds magazine data files: record by record, or from a description of an
// issue in the usual layout (issue_layout.h), each record then noted with
// its role when asked.  The tests make their fixtures with it and the
// magazine tool builds issues with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "magazine/issue_layout.h"

namespace velmora {

class MagazineWriter {
 public:
  // Appends one record.  The Text's 256 bytes are written as they are, the
  // bytes behind the text included.
  MagazineWriter& Record(const Text& line, RecordRole role = {});
  MagazineWriter& Marker(std::string_view name);
  MagazineWriter& End() { return Marker("end"); }
  // Empty records until the next record is number n.
  MagazineWriter& PadTo(int32_t n);
  // A marker, its lines, and "-[ end ]-".
  MagazineWriter& Section(std::string_view name, const std::vector<Text>& lines);
  // Article n's block: marker, four head lines, body, end record.
  MagazineWriter& Article(int32_t n, const ArticleSource& a);
  // The block's head lines and body alone.
  MagazineWriter& ArticleLines(const ArticleSource& a);
  // Raw bytes appended (to make a file whose size is no multiple of 256).
  MagazineWriter& RawBytes(const std::string& bytes);

  // From here on, the role of each record written is kept in Roles()
  // (records written one by one are kOther).
  MagazineWriter& KeepRoles() {
    keep_roles_ = true;
    return *this;
  }
  const std::vector<RecordRole>& Roles() const { return roles_; }
  // One of the three sections as the usual layout holds it: its marker, its
  // lines and, but for the screens, "-[ end ]-".
  MagazineWriter& LaidSection(velmora::Section s, const std::vector<Text>& lines);

  int32_t RecordCount() const { return static_cast<int32_t>(bytes_.size() / Text::kRecordSize); }
  const std::string& Bytes() const { return bytes_; }
  // Writes the file; returns false (with errno set) when it cannot.
  bool WriteTo(const std::filesystem::path& file) const;

 private:
  std::string bytes_;
  bool keep_roles_ = false;
  std::vector<RecordRole> roles_;
};

// The usual layout: label, screens, divisions, language, empty records up to
// 132, then the articles numbered from 1.
MagazineWriter LayOut(const MagazineSource& source);
// The same without the articles (which follow it, numbered from 1);
// `keep_roles`: with each record's role.
MagazineWriter LayOutHead(const MagazineSource& source, bool keep_roles = false);

// A Text whose bytes behind the text are all `fill`.
Text WithFill(const Text& t, uint8_t fill);

}  // namespace velmora
