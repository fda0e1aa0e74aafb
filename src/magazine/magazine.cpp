#include "magazine/magazine.h"

#include <algorithm>

#include "magazine/fingerprint.h"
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

void Magazine::LoadWorkFile(const char* name, const ArticleScanOfBytes* written) {
  mag_file_.Adopt(work_dir.OpenFile(name, workdir_place::kWorkFile));
  data_path_ = WorkFilePath(name);
  LoadOpen(written);
}

void Magazine::LoadOpen(const ArticleScanOfBytes* written) {
  line_buf_ = mag_file_.Read();
  IssueLabel = line_buf_;
  CountArticles(written);
  mag_file_.Seek(0);
  ExtractSection(kLanguageFileName, "language");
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

void Magazine::CountArticles(const ArticleScanOfBytes* written) {
  scan_ = ArticleScan();
  stamp_ = mag_file_.Stamp();
  if (written && stamp_.size > 0 && written->Bytes() == stamp_.size &&
      stamp_.size % Text::kRecordSize == 0) {
    scan_ = written->scan();
    ArticleCount = scan_.Count();
    return;
  }
  scan_.Feed(IssueLabel);  // record 0: never counted, but the viewer may open it
  // The same pass notes where the index finds its markers, so that
  // building the index reads the file no more.
  while (!mag_file_.AtEnd()) {
    scan_.Feed(mag_file_.Read());
  }
  ArticleCount = scan_.Count();
}

void Magazine::ExtractSection(const char* file_name, std::string_view section_name) {
  RecordFile work(2);
  CreateWorkFile(work, file_name);
  mag_file_.Seek(0);
  SeekMarker(mag_file_, MarkerText(section_name));
  while (!(line_buf_ == EndMarker())) {
    line_buf_ = mag_file_.Read();
    if (!(line_buf_ == EndMarker())) work.Write(line_buf_);
  }
  work.Close();
}

void Magazine::BuildArticleIndex() {
  // Articles 1, 2, 3 ... searched in turn from record 132, as far as the
  // count goes; one that is not found has no start (0).
  const std::vector<int32_t>& found = scan_.Index();
  ArticleStart.assign(ArticleCount, 0);
  const size_t known = std::min(found.size(), ArticleStart.size());
  std::copy(found.begin(), found.begin() + known, ArticleStart.begin());
}

void Magazine::LoadDivisions() {
  mag_file_.Seek(0);
  Divisions.clear();
  DivisionCount = 0;
  SeekMarker(mag_file_, MarkerText("divisions"));
  while (!(line_buf_ == EndMarker())) {
    line_buf_ = mag_file_.Read();
    if (line_buf_ == EndMarker()) break;
    // Lines past the table's capacity are not kept: the quit item stays last.
    if (DivisionCount < kMaxDivisionLines) {
      Divisions.push_back(line_buf_.Cutted(kDivisionNameMax));
      ++DivisionCount;
    }
  }
  Divisions.push_back(ReadLanguageLine(1).Cutted(kDivisionNameMax));
  ++DivisionCount;
}

Text Magazine::ReadLanguageLine(int32_t n) {
  lang_file_.Seek(n - 1);
  line_buf_ = lang_file_.Read();
  return line_buf_;
}

void Magazine::ReadScreen(ScreenSpan screen,
                          const std::function<void(int row, const Text&)>& line) {
  mag_file_.Seek(0);
  SeekMarker(mag_file_, MarkerText("ansis"));
  for (int i = 0; i < screen.skip; ++i) line_buf_ = mag_file_.Read();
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

void Magazine::SeekArticle(int32_t n) {
  const Text marker = ArticleMarker(n);
  const int32_t at = scan_.FirstOf(n);
  const FileStamp now = mag_file_.Stamp();
  if (at >= 0 && !(now == FileStamp{}) && now == stamp_) {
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
  // From the date line on, while the last record read is not the end.
  line_buf_ = head.date;
  while (!(line_buf_ == EndMarker())) {
    if (stop_at_file_end && mag_file_.AtEnd()) break;
    line_buf_ = mag_file_.Read();
    line(line_buf_);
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
