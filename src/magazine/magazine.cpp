#include "magazine/magazine.h"

#include <algorithm>

#include "magazine/fingerprint.h"

namespace velmora {

void Magazine::CreateWorkFile(RecordFile& file, const char* name) {
  file.Adopt(work_->CreateWorkFile(name));
}

void Magazine::Load(const std::filesystem::path& data, os::File opened) {
  mag_file_.Open(data, std::move(opened));
  data_path_ = data;
  LoadOpen();
}

void Magazine::LoadWorkFile(const char* name, const IssueScanOfBytes* written) {
  mag_file_.Adopt(work_->OpenWorkFile(name));
  data_path_ = WorkFilePath(name);
  LoadOpen(written);
}

void Magazine::LoadOpen(const IssueScanOfBytes* written) {
  line_buf_ = mag_file_.Read();
  IssueLabel = line_buf_;
  ScanIssue(written);
  CopyLanguage();
  lang_file_.Adopt(work_->OpenWorkFile(kLanguageFileName));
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

bool Magazine::SeekSection(Section section) {
  const IssueScan::Span& span = scan_.Of(section);
  if (span.start >= 0 && (section == Section::kScreens || span.closed)) {
    mag_file_.Seek(span.start + 1);
    return true;
  }
  // The one pass did not see the section whole (a file whose size the
  // system does not give, one that grew, or a section that never ends): it
  // is looked for from record 0 as it is read, up to the file's end (error
  // 100) or for as long as the file goes on (a break ends the wait).
  mag_file_.DropReadBuffer();
  mag_file_.Seek(0);
  SeekMarker(mag_file_, SectionMarker(section));
  return false;
}

void Magazine::ReadSectionLines(Section section, const std::function<void(const Text&)>& line) {
  if (SeekSection(section)) {
    for (int32_t k = 0; k < scan_.Of(section).lines; ++k) {
      line_buf_ = mag_file_.Read();
      line(line_buf_);
    }
    return;
  }
  for (;;) {
    line_buf_ = mag_file_.Read();
    if (line_buf_ == EndMarker()) return;
    line(line_buf_);
  }
}

void Magazine::CopyLanguage() {
  RecordFile work(2);
  CreateWorkFile(work, kLanguageFileName);
  ReadSectionLines(Section::kLanguage, [&work](const Text& record) { work.Write(record); });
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
  const IssueScan::Span& span = scan_.Of(Section::kDivisions);
  if (span.start >= 0 && span.closed) {
    Divisions = scan_.Divisions();
  } else {
    // Read as it is found; lines past the table's capacity are not kept, so
    // the quit item stays last.
    Divisions.clear();
    ReadSectionLines(Section::kDivisions, [this](const Text& record) {
      if (DivisionKept(static_cast<int32_t>(Divisions.size()) + 1)) {
        Divisions.push_back(DivisionTitle(record));
      }
    });
  }
  Divisions.push_back(DivisionTitle(ReadLanguageLine(kQuitLabelLine)));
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
  const int32_t records = mag_file_.Size();
  Text second, last;
  if (records > 1) {
    mag_file_.Seek(1);
    second = mag_file_.Read();
    mag_file_.Seek(records - 1);
    last = mag_file_.Read();
  }
  return IssueFingerprint(records, IssueLabel, &second, &last);
}

}  // namespace velmora
