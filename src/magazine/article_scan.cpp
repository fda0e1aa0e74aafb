/*
 * Takes records one at a time and, from each marker, updates three tallies: the first record per
 * number, the running count from record 1, and the index from kFirstArticleRecord.
 */
#include "magazine/article_scan.h"

#include "magazine/layout.h"
#include "magazine/markers.h"

namespace velmora {

ArticleScan::Step ArticleScan::Feed(const Text& record) {
  const int32_t at = records_++;
  Step step;
  step.number = ArticleNumberOf(record);
  const int32_t n = step.number;
  if (n < 1 || n > kMaxArticles) return step;
  // The first-seen table grows to the highest number met so far, with -1 in the gaps.
  if (static_cast<int32_t>(first_.size()) < n) first_.resize(n, -1);
  if (first_[n - 1] < 0) {
    first_[n - 1] = at;
    step.first = true;
  }
  if (at >= 1 && n == count_ + 1) {
    ++count_;
    step.counted = true;
  }
  if (at >= kFirstArticleRecord && n == static_cast<int32_t>(index_.size()) + 1) {
    index_.push_back(at);
    step.indexed = true;
  }
  return step;
}

int32_t ArticleScan::FirstOf(int32_t k) const {
  return k >= 1 && k <= static_cast<int32_t>(first_.size()) ? first_[k - 1] : -1;
}

}  // namespace velmora
