// The article count and the article index, as the reader finds them, from
// the data file's records fed one at a time from record 0 on.  Pure: the
// caller reads the file (the reader's start-up, the tool's check and its
// reader view all feed it through IssueScan, so they agree by construction).
//
// The rules, kept here once:
// - the count: from record 1, a record that equals the marker of article
//   count + 1 adds one, up to kMaxArticles; a number that is skipped stops
//   the count until it turns up;
// - the index: from record kFirstArticleRecord, articles 1, 2, 3... are
//   looked for in turn, each from the record after the last one found;
// - the first record (from record 0) that holds each article's marker: the
//   block that the viewer opens for that number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/text.h"

namespace velmora {

class ArticleScan {
 public:
  // What one record meant.
  struct Step {
    int32_t number = 0;    // the article number of its marker (any, even past the
                           // capacity); 0 when it is none
    bool counted = false;  // it raised the count
    bool indexed = false;  // it became the index's entry for `number`
    bool first = false;    // it is the first record holding that marker
  };

  Step Feed(const Text& record);

  int32_t Records() const { return records_; }
  int32_t Count() const { return count_; }
  // Index entries found: the record of article k's marker at [k - 1].  It
  // can hold fewer entries than the count (and, with markers before
  // kFirstArticleRecord, more of them than are counted).
  const std::vector<int32_t>& Index() const { return index_; }
  // The first record holding article k's marker, or -1.
  int32_t FirstOf(int32_t k) const;
  // The same for every article seen: [k - 1], -1 where none.
  const std::vector<int32_t>& Firsts() const { return first_; }

 private:
  int32_t records_ = 0;
  int32_t count_ = 0;
  std::vector<int32_t> index_;
  std::vector<int32_t> first_;  // [k - 1], -1 where not seen yet
};

}  // namespace velmora
