// The article count, the index and where the viewer opens each article, from
// sequences of records: the one scanner that the reader's start-up, the
// tool's check and its reader view all feed.
#include "magazine/article_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "magazine/issue_scan.h"
#include "magazine/layout.h"
#include "magazine/markers.h"

namespace velmora {
namespace {

struct ScanCase {
  const char* name;
  // Records that are not empty: {record number, text}, in order; the file
  // ends after the last one.
  std::vector<std::pair<int32_t, std::string>> records;
  int32_t count;
  std::vector<int32_t> index;
  std::vector<int32_t> first;  // FirstOf(1), FirstOf(2)... as far as listed
};

ArticleScan Scan(const ScanCase& c) {
  ArticleScan scan;
  int32_t at = 0;
  for (const auto& [record, text] : c.records) {
    for (; at < record; ++at) scan.Feed(Text());
    scan.Feed(Text(text));
    ++at;
  }
  return scan;
}

const std::vector<ScanCase> kCases = {
    {"in order from 132",
     {{132, "-[ 1 ]-"}, {140, "-[ 2 ]-"}, {150, "-[ 3 ]-"}},
     3,
     {132, 140, 150},
     {132, 140, 150}},
    {"a repeated number: the index takes the later one, the viewer the first",
     {{132, "-[ 1 ]-"}, {133, "-[ 3 ]-"}, {134, "-[ 2 ]-"}, {135, "-[ 3 ]-"}},
     3,
     {132, 134, 135},
     {132, 134, 133}},
    {"a gap stops the count until the number turns up",
     {{132, "-[ 1 ]-"}, {133, "-[ 3 ]-"}, {134, "-[ 4 ]-"}},
     1,
     {132},
     {132, -1, 133}},
    {"markers before 132 are counted but not indexed",
     {{5, "-[ 1 ]-"}, {6, "-[ 2 ]-"}},
     2,
     {},
     {5, 6}},
    {"the index starts again from 132",
     {{5, "-[ 1 ]-"}, {140, "-[ 1 ]-"}, {141, "-[ 2 ]-"}},
     2,
     {140, 141},
     {5, 141}},
    {"record 0 is never counted, but the viewer opens it",
     {{0, "-[ 1 ]-"}, {132, "-[ 1 ]-"}},
     1,
     {132},
     {0}},
    {"no marker: a blank, a leading zero, a sign, another name",
     {{132, "-[ 1 ]- "}, {133, "-[ 01 ]-"}, {134, "-[ +1 ]-"}, {135, "-[ end ]-"}, {136, "-[1]-"}},
     0,
     {},
     {-1}},
    {"an empty file", {}, 0, {}, {-1}},
};

TEST(ArticleScan, CountIndexAndFirstRecords) {
  for (const ScanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const ArticleScan scan = Scan(c);
    EXPECT_EQ(scan.Count(), c.count);
    EXPECT_EQ(scan.Index(), c.index);
    for (size_t k = 1; k <= c.first.size(); ++k) {
      EXPECT_EQ(scan.FirstOf(static_cast<int32_t>(k)), c.first[k - 1]) << "article " << k;
    }
  }
}

// The same cases as a file's bytes cut into pieces of any size, as an
// archive's member comes while it is written.
TEST(ArticleScan, BytesInPiecesScanAsTheirRecords) {
  for (const ScanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const ArticleScan want = Scan(c);
    std::string file;
    int32_t at = 0;
    for (const auto& [record, text] : c.records) {
      for (; at <= record; ++at) {
        const Text t = at == record ? Text(text) : Text();
        file.append(reinterpret_cast<const char*>(t.record()), Text::kRecordSize);
      }
    }
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{256}, size_t{300}, size_t{70000}}) {
      SCOPED_TRACE(piece);
      IssueScanOfBytes bytes;
      for (size_t i = 0; i < file.size(); i += piece) {
        const size_t n = std::min(piece, file.size() - i);
        bytes.Feed(reinterpret_cast<const uint8_t*>(file.data() + i), n);
      }
      EXPECT_EQ(bytes.Bytes(), static_cast<int64_t>(file.size()));
      EXPECT_EQ(bytes.scan().Records(), want.Records());
      EXPECT_EQ(bytes.scan().Count(), want.Count());
      EXPECT_EQ(bytes.scan().articles().Index(), want.Index());
      for (size_t k = 1; k <= c.first.size(); ++k) {
        EXPECT_EQ(bytes.scan().articles().FirstOf(static_cast<int32_t>(k)), c.first[k - 1]);
      }
    }
  }
  // Half a record is held, not scanned.
  IssueScanOfBytes half;
  const Text marker = ArticleMarker(1);
  half.Feed(marker.record(), 100);
  EXPECT_EQ(half.scan().Records(), 0);
  EXPECT_EQ(half.Bytes(), 100);
}

TEST(ArticleScan, StepsSayWhatEachRecordDid) {
  ArticleScan scan;
  for (int i = 0; i < kFirstArticleRecord; ++i) scan.Feed(Text());
  const ArticleScan::Step one = scan.Feed(ArticleMarker(1));
  EXPECT_EQ(one.number, 1);
  EXPECT_TRUE(one.counted && one.indexed && one.first);
  const ArticleScan::Step again = scan.Feed(ArticleMarker(1));
  EXPECT_EQ(again.number, 1);
  EXPECT_FALSE(again.counted || again.indexed || again.first);
  EXPECT_EQ(scan.Feed(Text("text")).number, 0);
  EXPECT_EQ(scan.Records(), kFirstArticleRecord + 3);
}

TEST(ArticleScan, StopsAtTheCapacity) {
  ArticleScan scan;
  for (int i = 0; i < kFirstArticleRecord; ++i) scan.Feed(Text());
  for (int32_t k = 1; k <= kMaxArticles + 1; ++k) scan.Feed(ArticleMarker(k));
  EXPECT_EQ(scan.Count(), kMaxArticles);
  EXPECT_EQ(static_cast<int32_t>(scan.Index().size()), kMaxArticles);
  EXPECT_EQ(scan.FirstOf(kMaxArticles + 1), -1);
  // The marker past the capacity is still named, for the check to report.
  EXPECT_EQ(scan.Feed(ArticleMarker(kMaxArticles + 1)).number, kMaxArticles + 1);
}

}  // namespace
}  // namespace velmora
