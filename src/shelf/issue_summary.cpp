/*
 * Turns a data file's bytes, arriving in pieces of any size, into whole records: RecordPieces
 * fills one record at a time and hands each full record to IssueSummaryScan::Record. Record keeps
 * record 0 as the label, records 1 and the last for the fingerprint, feeds every record to the
 * issue scan for the article count, and takes the title from the title screen. Facts may be called
 * at any time and summarises the records seen so far.
 */
#include "shelf/issue_summary.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/text_tools.h"
#include "magazine/fingerprint.h"
#include "magazine/layout.h"

namespace velmora {
namespace {

bool HasLetterOrDigit(const Text& t) {
  return std::any_of(t.view().begin(), t.view().end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

Text Trimmed(const Text& t) {
  std::string_view v = t.view();
  while (!v.empty() && (v.front() == ' ' || v.front() == '\0')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  return Text(v);
}

}  // namespace

void RecordPieces::Feed(const uint8_t* bytes, size_t size,
                        const std::function<void(const Text&)>& record) {
  while (size > 0) {
    // Takes only what completes the current record, so one piece can finish a record and begin the
    // next.
    const size_t n = std::min(size, static_cast<size_t>(Text::kRecordSize) - held_);
    std::memcpy(record_.record() + held_, bytes, n);
    held_ += n;
    bytes += n;
    size -= n;
    // A record is only reported once full; trailing bytes short of a record stay held and are
    // never counted.
    if (held_ == Text::kRecordSize) {
      held_ = 0;
      record(record_);
    }
  }
}

void IssueSummaryScan::Feed(const uint8_t* bytes, size_t size) {
  pieces_.Feed(bytes, size, [this](const Text& r) { Record(r); });
}

void IssueSummaryScan::Record(const Text& record) {
  const int32_t at = records_++;
  if (at == 0) label_ = record;
  if (at == 1) second_ = record;
  last_ = record;
  const IssueScan::Step& step = scan_.Feed(record);
  // Only the first title-screen line that holds a letter or digit is kept; later lines are ignored
  // once the title is set.
  if (title_.empty() && step.screen_line >= 1 && step.screen_line <= kTitleScreen.lines) {
    const Text shown = StripCodes(record);
    if (HasLetterOrDigit(shown)) title_ = Trimmed(shown);
  }
}

IssueFacts IssueSummaryScan::Facts() const {
  IssueFacts f;
  f.records = records_;
  f.label = label_;
  f.articles = scan_.Count();
  f.title = title_;
  f.content_id = IssueFingerprint(records_, label_, &second_, &last_);
  return f;
}

}  // namespace velmora
