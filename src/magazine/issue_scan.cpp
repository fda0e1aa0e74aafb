/*
 * Classifies each data-file record in turn into the reused step_, as a screen line, a section line
 * or start, and a head or body line of open article blocks. It then hands the record to
 * ArticleScan. open_ holds the unended blocks, oldest first. IssueScanOfBytes cuts byte pieces
 * into whole records before feeding them.
 */
#include "magazine/issue_scan.h"

#include <algorithm>
#include <cstring>

#include "magazine/layout.h"

namespace velmora {

void IssueScan::SectionLine(Section s, const Text& record, int32_t& line, bool& ends) {
  Span& span = spans_[static_cast<size_t>(s)];
  // The end record closes the section without counting as a line.
  if (span.start < 0 || span.closed) return;
  if (step_.marker.kind == Marker::kEnd) {
    span.closed = ends = true;
    return;
  }
  line = ++span.lines;
  if (s == Section::kDivisions && DivisionKept(line)) divisions_.push_back(DivisionTitle(record));
  if (s == Section::kLanguage && line == kQuitLabelLine) quit_label_ = record;
}

const IssueScan::Step& IssueScan::Feed(const Text& record) {
  Step& step = step_;
  step = Step();
  step.at = Records();
  step.marker = MarkerOf(record);

  Span& screens = spans_[static_cast<size_t>(Section::kScreens)];
  if (screens.start >= 0 && screens.lines < kScreenLines) {
    step.screen_line = ++screens.lines;
    screens.closed = screens.lines == kScreenLines;
  }
  // These run before the section-start check, so a marker record is never a line of its own
  // section.
  SectionLine(Section::kDivisions, record, step.division_line, step.ends_divisions);
  SectionLine(Section::kLanguage, record, step.language_line, step.ends_language);
  if (step.marker.kind == Marker::kSection) {
    Span& span = spans_[static_cast<size_t>(step.marker.section)];
    if (span.start < 0) {
      span.start = step.at;
      step.starts = true;
    }
  }

  // Only the blocks opened in the last four records are still in their
  // head lines; those before them are all in their bodies.
  size_t heads = open_.size();
  while (heads > 0 && BlockSlot(step.at - open_[heads - 1].start) < kBodySlot) --heads;
  step.body_blocks = static_cast<int32_t>(heads);
  for (size_t b = heads; b < open_.size(); ++b) {
    step.heads[step.head_count++] = {open_[b].number, BlockSlot(step.at - open_[b].start)};
  }
  if (!open_.empty() && step.head_count == 0 && step.marker.kind != Marker::kEnd) {
    step.body_of = open_.back().number;
  }
  size_t ended = heads;
  // Only the oldest head block can be at its date line (slot 3). Every body block ends on an end
  // record.
  if (step.head_count > 0 && EndsBlock(step.heads[0].slot, record)) ++ended;
  if (ended > 0 && step.marker.kind == Marker::kEnd) {
    step.ends_blocks = true;
    open_.erase(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(ended));
  }

  step.article = articles_.Feed(record);
  // Pushed after the slot work, so the marker record is slot 0 of nothing; the next record is its
  // slot 0.
  if (step.article.first) open_.push_back({step.article.number, step.at});
  return step;
}

void IssueScanOfBytes::Feed(const uint8_t* bytes, size_t size) {
  bytes_ += static_cast<int64_t>(size);
  constexpr size_t kRecord = Text::kRecordSize;
  while (size > 0) {
    // One piece may finish the held record, feed more whole ones, and leave a partial one held.
    const size_t n = std::min(size, kRecord - held_);
    std::memcpy(record_.record() + held_, bytes, n);
    held_ += n;
    bytes += n;
    size -= n;
    if (held_ == kRecord) {
      scan_.Feed(record_);
      held_ = 0;
    }
  }
}

}  // namespace velmora
