/*
 * Records, during one start-up pass, the first record holding each article number's marker. The
 * table is tied to the file's stamp, so FirstRecordOf answers only for that same file. Start must
 * come before any Note, and Keep trims the table to the counted articles.
 */
#include "magazine/article_openings.h"

#include "magazine/markers.h"

namespace velmora {

int32_t ArticleMarkerNumber(const Text& record) {
  // "-[ 1 ]-" to "-[ 5000 ]-": 7 to 10 bytes.
  const int n = record.size();
  if (n < 7 || n > 10 || record[0] != '-') return 0;
  const std::string_view v = record.view();
  if (v.substr(0, 3) != "-[ " || v.substr(n - 3) != " ]-") return 0;
  const std::string_view digits = v.substr(3, n - 6);
  // Leading zeros are refused: "-[ 07 ]-" is no marker, while "-[ 7 ]-" gives 7.
  if (digits[0] == '0') return 0;
  int32_t k = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    k = k * 10 + (c - '0');
  }
  return k <= kMaxArticles ? k : 0;
}

void ArticleOpenings::Start(const FileStamp& stamp) {
  stamp_ = stamp;
  first_.assign(kMaxArticles, -1);
}

void ArticleOpenings::Note(const Text& record, int32_t at) {
  const int32_t k = ArticleMarkerNumber(record);
  // Only the first sighting counts; a later duplicate leaves the note alone.
  if (k > 0 && k <= static_cast<int32_t>(first_.size()) && first_[k - 1] < 0) first_[k - 1] = at;
}

void ArticleOpenings::Keep(int32_t count) {
  if (count < static_cast<int32_t>(first_.size())) first_.resize(count > 0 ? count : 0);
  first_.shrink_to_fit();
}

int32_t ArticleOpenings::FirstRecordOf(int32_t k, const FileStamp& stamp) const {
  if (stamp == FileStamp{} || !(stamp == stamp_)) return -1;
  if (k < 1 || k > static_cast<int32_t>(first_.size())) return -1;
  return first_[k - 1];
}

}  // namespace velmora
