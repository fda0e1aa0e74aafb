#include "magazine/magazine.h"

#include <algorithm>

#include "workdir/workdir.h"

namespace velmora {

void Magazine::CreateWorkFile(RecordFile& file, const char* name) {
  file.Adopt(work_dir.CreateFile(name, workdir_place::kWorkFile));
}

void Magazine::Load(const std::filesystem::path& data, os::File opened) {
  mag_file_.Open(data, std::move(opened));
  data_path_ = data;
  LoadOpen();
}

void Magazine::LoadWorkFile(const char* name, const IssueScanOfBytes* written) {
  mag_file_.Adopt(work_dir.OpenFile(name, workdir_place::kWorkFile));
  data_path_ = WorkFilePath(name);
  LoadOpen(written);
}

void Magazine::LoadOpen(const IssueScanOfBytes* written) {
  line_buf_ = mag_file_.Read();
  IssueLabel = line_buf_;
  ScanIssue(written);
  CopyLanguage();
  lang_file_.Adopt(work_dir.OpenFile(kLanguageFileName, workdir_place::kWorkFile));
  BuildArticleIndex();
  LoadDivisions();
}

void Magazine::CloseFiles() {
  if (lang_file_.IsOpen()) lang_file_.Close();
  if (mag_file_.IsOpen()) mag_file_.Close();
}

void Magazine::CloseFilesQuietly() {
  lang_file_.CloseQuietly();
  mag_file_.CloseQuietly();
}

void Magazine::SeekMarker(RecordFile& file, const Text& marker) {
  line_buf_ = file.ReadUntil(marker);
}

void Magazine::ScanIssue(const IssueScanOfBytes* written) {
  scan_ = IssueScan();
  stamp_ = mag_file_.Stamp();
  if (written && stamp_.size > 0 && written->Bytes() == stamp_.size &&
      stamp_.size % Text::kRecordSize == 0) {
    scan_ = written->scan();
    ArticleCount = scan_.Count();
    return;
  }
  scan_.Feed(IssueLabel);  // record 0: never counted, but the viewer may open it
  // The one pass: the index, the sections and the divisions come from it.
  while (!mag_file_.AtEnd()) {
    scan_.Feed(mag_file_.Read());
  }
  ArticleCount = scan_.Count();
}

void Magazine::SeekSection(Section section) {
  const IssueScan::Span& span = scan_.Of(section);
  if (span.start < 0 || (section != Section::kScreens && !span.closed)) {
    mag_file_.Seek(mag_file_.Size());
    line_buf_ = mag_file_.Read();  // past the end: error 100
  }
  mag_file_.Seek(span.start + 1);
}

void Magazine::CopyLanguage() {
  RecordFile work(2);
  CreateWorkFile(work, kLanguageFileName);
  SeekSection(Section::kLanguage);
  for (int32_t k = 0; k < scan_.Of(Section::kLanguage).lines; ++k) {
    line_buf_ = mag_file_.Read();
    work.Write(line_buf_);
  }
  work.Close();
}

void Magazine::BuildArticleIndex() {
  // Articles 1, 2, 3 ... searched in turn from record 132, as far as the
  // count goes; one that is not found has no start (0).
  const std::vector<int32_t>& found = scan_.articles().Index();
  ArticleStart.assign(ArticleCount, 0);
  const size_t known = std::min(found.size(), ArticleStart.size());
  std::copy(found.begin(), found.begin() + known, ArticleStart.begin());
}

void Magazine::LoadDivisions() {
  SeekSection(Section::kDivisions);
  Divisions = scan_.Divisions();
  Divisions.push_back(ReadLanguageLine(1).Cutted(kDivisionNameMax));
  DivisionCount = static_cast<int32_t>(Divisions.size());
}

Text Magazine::ReadLanguageLine(int32_t n) {
  lang_file_.Seek(n - 1);
  line_buf_ = lang_file_.Read();
  return line_buf_;
}

void Magazine::ReadScreen(ScreenSpan screen,
                          const std::function<void(int row, const Text&)>& line) {
  if (Unchanged()) {
    SeekSection(Section::kScreens);
  } else {
    // The file is not what start-up read: its screens are looked for anew.
    mag_file_.DropReadBuffer();
    mag_file_.Seek(0);
    SeekMarker(mag_file_, SectionMarker(Section::kScreens));
  }
  mag_file_.Seek(mag_file_.Position() + screen.skip);
  for (int row = 1; row <= screen.lines; ++row) {
    line_buf_ = mag_file_.Read();
    line(row, line_buf_);
  }
}

Text Magazine::ReadListedDivision(int32_t n) {
  mag_file_.Seek(ArticleStartOf(n) + 1);
  line_buf_ = mag_file_.Read();
  return line_buf_;
}

ArticleHead Magazine::ReadListedHead(int32_t n) {
  mag_file_.Seek(ArticleStartOf(n) + 1);
  ArticleHead head;
  head.division = mag_file_.Read();
  head.author = mag_file_.Read();
  head.subject = mag_file_.Read();
  head.date = mag_file_.Read();
  return head;
}

bool Magazine::Unchanged() const {
  const FileStamp now = mag_file_.Stamp();
  return !(now == FileStamp{}) && now == stamp_;
}

void Magazine::SeekArticle(int32_t n) {
  const Text marker = ArticleMarker(n);
  const int32_t at = scan_.articles().FirstOf(n);
  if (at >= 0 && Unchanged()) {
    mag_file_.Seek(at);
    line_buf_ = mag_file_.Read();
    if (line_buf_ == marker) return;
  }
  // The file is not what start-up read: none of it is taken from before.
  mag_file_.DropReadBuffer();
  mag_file_.Seek(0);
  SeekMarker(mag_file_, marker);
}

ArticleHead Magazine::ReadBlock(int32_t n, bool stop_at_file_end,
                                const std::function<void(const Text&)>& line) {
  SeekArticle(n);
  ArticleHead head;
  Text* const head_lines[] = {&head.division, &head.author, &head.subject, &head.date};
  for (Text* t : head_lines) {
    if (stop_at_file_end && mag_file_.AtEnd()) return head;
    *t = mag_file_.Read();  // the division is not shown by the viewer
  }
  line_buf_ = head.date;
  for (bool ended = EndsBlock(3, head.date); !ended;) {
    if (stop_at_file_end && mag_file_.AtEnd()) break;
    line_buf_ = mag_file_.Read();
    line(line_buf_);
    ended = EndsBlock(kBodySlot, line_buf_);
  }
  return head;
}

ArticleHead Magazine::CopyArticle(int32_t n, RecordFile& work) {
  return ReadBlock(n, false, [&work](const Text& record) { work.Write(record); });
}

ArticleHead Magazine::ReadArticle(int32_t n, const std::function<void(const Text&)>& line) {
  return ReadBlock(n, true, line);
}

uint64_t Magazine::Fingerprint() {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  const auto mix = [&h](const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  const int64_t size = static_cast<int64_t>(mag_file_.Size()) * Text::kRecordSize;
  mix(reinterpret_cast<const uint8_t*>(&size), sizeof size);
  mix(IssueLabel.record(), Text::kRecordSize);
  for (const int32_t at : {int32_t{1}, mag_file_.Size() - 1}) {
    if (at < 1 || at >= mag_file_.Size()) continue;
    mag_file_.Seek(at);
    line_buf_ = mag_file_.Read();
    mix(line_buf_.record(), Text::kRecordSize);
  }
  return h;
}

}  // namespace velmora
