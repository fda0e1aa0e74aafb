#include "magazine/writer.h"

#include <cerrno>
#include <cstring>

#include "base/file_replacer.h"
#include "magazine/layout.h"
#include "magazine/markers.h"

namespace velmora {

MagazineWriter& MagazineWriter::Record(const Text& line) {
  bytes_.append(reinterpret_cast<const char*>(line.record()), Text::kRecordSize);
  return *this;
}

MagazineWriter& MagazineWriter::Marker(std::string_view name) {
  return Record(MarkerText(name));
}

MagazineWriter& MagazineWriter::PadTo(int32_t n) {
  while (RecordCount() < n) Record(Text());
  return *this;
}

MagazineWriter& MagazineWriter::Section(std::string_view name, const std::vector<Text>& lines) {
  Marker(name);
  for (const Text& t : lines) Record(t);
  return End();
}

MagazineWriter& MagazineWriter::Article(int32_t n, const ArticleSource& a) {
  Record(ArticleMarker(n));
  Record(a.division).Record(a.author).Record(a.subject).Record(a.date);
  for (const Text& t : a.body) Record(t);
  return End();
}

MagazineWriter& MagazineWriter::RawBytes(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

bool MagazineWriter::WriteTo(const std::filesystem::path& file) const {
  // A failure half-way leaves the previous issue of that name whole.
  errno = ReplaceFile(file, bytes_);
  return errno == 0;
}

MagazineWriter LayOut(const MagazineSource& source) {
  MagazineWriter w = LayOutHead(source);
  int32_t n = 1;
  for (const ArticleSource& a : source.articles) w.Article(n++, a);
  return w;
}

MagazineWriter LayOutHead(const MagazineSource& source) {
  MagazineWriter w;
  w.Record(source.issue_label);
  w.Marker(SectionName(Section::kScreens));
  for (const Text& t : source.screen_lines) w.Record(t);
  w.Section(SectionName(Section::kDivisions), source.divisions);
  w.Section(SectionName(Section::kLanguage), source.language);
  w.PadTo(kFirstArticleRecord);
  return w;
}

Text WithFill(const Text& t, uint8_t fill) {
  Text out = t;
  std::memset(out.record() + 1 + t.size(), fill, Text::kMax - t.size());
  return out;
}

}  // namespace velmora
