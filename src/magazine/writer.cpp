/*
 * Builds a magazine file as an in-memory string of whole records, optionally noting a RecordRole
 * for each, and writes the string out in one replace. LayOutHead gives the fixed head: the label,
 * the three sections and empty records up to kFirstArticleRecord; LayOut adds each article after
 * it as marker, four head lines, body and end record.
 */
#include "magazine/writer.h"

#include <cerrno>
#include <cstring>

#include "base/file_replacer.h"
#include "magazine/layout.h"
#include "magazine/markers.h"

namespace velmora {

MagazineWriter& MagazineWriter::Record(const Text& line, RecordRole role) {
  bytes_.append(reinterpret_cast<const char*>(line.record()), Text::kRecordSize);
  // Roles line up with records only when KeepRoles came before the first record; RawBytes adds
  // none.
  if (keep_roles_) roles_.push_back(role);
  return *this;
}

MagazineWriter& MagazineWriter::Marker(std::string_view name) {
  return Record(MarkerText(name));
}

MagazineWriter& MagazineWriter::PadTo(int32_t n) {
  while (RecordCount() < n) Record(Text(), {RecordRole::kPadding});
  return *this;
}

MagazineWriter& MagazineWriter::Section(std::string_view name, const std::vector<Text>& lines) {
  Marker(name);
  for (const Text& t : lines) Record(t);
  return End();
}

MagazineWriter& MagazineWriter::LaidSection(velmora::Section s, const std::vector<Text>& lines) {
  Record(SectionMarker(s), {RecordRole::kSectionMarker, s});
  // Section lines get roles indexed from 0.
  for (size_t k = 0; k < lines.size(); ++k) {
    Record(lines[k], {RecordRole::kSectionLine, s, static_cast<int32_t>(k)});
  }
  // The screens end with their last line.
  if (s != Section::kScreens) Record(EndMarker(), {RecordRole::kSectionEnd, s});
  return *this;
}

MagazineWriter& MagazineWriter::Article(int32_t n, const ArticleSource& a) {
  Record(ArticleMarker(n), {RecordRole::kArticleMarker, Section::kScreens, n});
  ArticleLines(a);
  return Record(EndMarker(), {RecordRole::kArticleEnd});
}

MagazineWriter& MagazineWriter::ArticleLines(const ArticleSource& a) {
  int32_t slot = 0;
  // Slots 0 to 3 are division, author, subject and date, in this order.
  for (const Text* t : {&a.division, &a.author, &a.subject, &a.date}) {
    Record(*t, {RecordRole::kHeadLine, Section::kScreens, slot++});
  }
  for (size_t k = 0; k < a.body.size(); ++k) {
    Record(a.body[k], {RecordRole::kBodyLine, Section::kScreens, static_cast<int32_t>(k)});
  }
  return *this;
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
  // Articles are numbered in the order of source.articles.
  for (const ArticleSource& a : source.articles) w.Article(n++, a);
  return w;
}

MagazineWriter LayOutHead(const MagazineSource& source, bool keep_roles) {
  MagazineWriter w;
  if (keep_roles) w.KeepRoles();
  w.Record(source.issue_label, {RecordRole::kLabel});
  w.LaidSection(Section::kScreens, source.screen_lines);
  w.LaidSection(Section::kDivisions, source.divisions);
  w.LaidSection(Section::kLanguage, source.language);
  w.PadTo(kFirstArticleRecord);
  return w;
}

Text WithFill(const Text& t, uint8_t fill) {
  Text out = t;
  // The length byte comes first, so the fill starts right after the text and runs to byte 1 +
  // kMax: a 5-character text is filled from byte 6 with kMax - 5 bytes.
  std::memset(out.record() + 1 + t.size(), fill, Text::kMax - t.size());
  return out;
}

}  // namespace velmora
