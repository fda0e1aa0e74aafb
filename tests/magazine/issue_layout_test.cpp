// The writer's layout read back: what the writer says each record is, the
// issue scan finds it to be, and the layout's own reading gives the source
// back.
#include "magazine/issue_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "magazine/issue_scan.h"
#include "magazine/writer.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Cuts the writer's bytes into records by copying each record-sized chunk into a Text's whole
// record, so the bytes behind each text come along too.
std::vector<Text> RecordsOf(const MagazineWriter& w) {
  std::vector<Text> records(static_cast<size_t>(w.RecordCount()));
  for (size_t i = 0; i < records.size(); ++i) {
    std::memcpy(records[i].record(), w.Bytes().data() + i * Text::kRecordSize, Text::kRecordSize);
  }
  return records;
}

// Each record's role against the step the scan gives it; the scan's
// divisions and quit label against the source's.
void ExpectScanAgrees(const MagazineSource& s, const MagazineWriter& w) {
  const std::vector<Text> records = RecordsOf(w);
  // The loop reads roles and records by the same index, so their counts must match first.
  ASSERT_EQ(w.Roles().size(), records.size());
  IssueScan scan;
  for (size_t i = 0; i < records.size(); ++i) {
    const IssueScan::Step& step = scan.Feed(records[i]);
    const RecordRole& r = w.Roles()[i];
    SCOPED_TRACE("record " + std::to_string(i));
    switch (r.kind) {
      case RecordRole::kLabel:
        EXPECT_EQ(i, 0u);
        break;
      case RecordRole::kSectionMarker:
        EXPECT_TRUE(step.starts);
        EXPECT_EQ(step.marker.section, r.section);
        break;
      case RecordRole::kSectionLine:
        // Roles number a section's lines from 0 and the scan numbers them from 1, hence index + 1.
        EXPECT_EQ(r.section == Section::kScreens     ? step.screen_line
                  : r.section == Section::kDivisions ? step.division_line
                                                     : step.language_line,
                  r.index + 1);
        break;
      case RecordRole::kSectionEnd:
        // Any section other than divisions is checked against the language end.
        EXPECT_TRUE(r.section == Section::kDivisions ? step.ends_divisions : step.ends_language);
        break;
      case RecordRole::kPadding:
        EXPECT_LT(i, static_cast<size_t>(kFirstArticleRecord));
        EXPECT_TRUE(records[i].empty());
        break;
      case RecordRole::kArticleMarker:
        // Each article marker the writer lays out must be the scan's first sighting of that
        // number.
        EXPECT_TRUE(step.article.first);
        EXPECT_EQ(step.article.number, r.index);
        break;
      case RecordRole::kHeadLine:
        // A head line must fill exactly one head slot, the one its role names.
        ASSERT_EQ(step.head_count, 1);
        EXPECT_EQ(step.heads[0].slot, r.index);
        break;
      case RecordRole::kBodyLine:
        EXPECT_NE(step.body_of, 0);
        break;
      case RecordRole::kArticleEnd:
        EXPECT_TRUE(step.ends_blocks);
        break;
      case RecordRole::kOther:
        ADD_FAILURE() << "a record laid out without its role";
    }
  }
  // After the last record no section may be left open, and the count must equal the source's
  // number of articles.
  EXPECT_TRUE(scan.Open().empty());
  EXPECT_EQ(scan.Count(), static_cast<int32_t>(s.articles.size()));
  std::vector<Text> titles;
  // Division titles stop at the first division DivisionKept refuses, so with 200 divisions the
  // last gives no title.
  for (size_t k = 0; k < s.divisions.size() && DivisionKept(static_cast<int32_t>(k + 1)); ++k) {
    titles.push_back(DivisionTitle(s.divisions[k]));
  }
  EXPECT_EQ(scan.Divisions(), titles);
  // kQuitLabelLine counts from 1, and an issue without language lines has an empty quit label.
  EXPECT_EQ(scan.QuitLabel(), s.language.empty() ? Text() : s.language[kQuitLabelLine - 1]);
}

struct Case {
  const char* what;
  void (*change)(MagazineSource&);
};

TEST(IssueLayout, WhatTheWriterLaysOutTheScanReadsAndTheLayoutGivesBack) {
  const Case cases[] = {
      {"the test issue", [](MagazineSource&) {}},
      {"no division, no language line, no article",
       [](MagazineSource& s) {
         s.divisions.clear();
         s.language.clear();
         s.articles.clear();
       }},
      {"titles of 60 and 61 characters, 255 bytes",
       [](MagazineSource& s) {
         s.divisions = {Text(std::string(kDivisionNameMax, 'a')),
                        Text(std::string(kDivisionNameMax + 1, 'b')), Text(std::string(255, 'c'))};
       }},
      {"199 divisions, the head past record 132",
       [](MagazineSource& s) { s.divisions.assign(kMaxDivisionLines, Text("news")); }},
      {"200 divisions: the last is no title",
       [](MagazineSource& s) { s.divisions.assign(kMaxDivisionLines + 1, Text("news")); }},
      {"articles without body, with empty head lines",
       [](MagazineSource& s) {
         s.articles = {ArticleSource{}, ArticleSource{Text("news"), {}, {}, {}, {Text("")}}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MagazineSource s = testing::TestIssue();
    c.change(s);
    MagazineWriter w = LayOutHead(s, true);
    for (size_t k = 0; k < s.articles.size(); ++k) {
      w.Article(static_cast<int32_t>(k + 1), s.articles[k]);
    }
    // The head followed by each article in order must give the same bytes as LayOut of the whole
    // source.
    EXPECT_EQ(w.Bytes(), LayOut(s).Bytes());
    ExpectScanAgrees(s, w);

    const std::vector<Text> records = RecordsOf(w);
    // Serves records by index, so ReadLaidOut and ArticleOfBlock read the laid-out records without
    // a file.
    const RecordAt at = [&records](size_t i) { return records[i]; };
    MagazineSource back;
    size_t head_end = 0;
    std::vector<ArticleSource> articles;
    // ReadLaidOut fills back with the head and calls the lambda once per article block with its
    // marker and end indices. The lambda rebuilds each article for the comparisons below.
    const bool laid_out = ReadLaidOut(
        at, records.size(), false, back, head_end,
        [&](size_t marker, size_t end) { articles.push_back(ArticleOfBlock(at, marker, end)); });
    ASSERT_TRUE(laid_out);
    EXPECT_EQ(back.issue_label, s.issue_label);
    EXPECT_EQ(back.screen_lines, s.screen_lines);
    EXPECT_EQ(back.divisions, s.divisions);
    EXPECT_EQ(back.language, s.language);
    ASSERT_EQ(articles.size(), s.articles.size());
    for (size_t k = 0; k < articles.size(); ++k) {
      EXPECT_EQ(articles[k].division, s.articles[k].division);
      EXPECT_EQ(articles[k].author, s.articles[k].author);
      EXPECT_EQ(articles[k].subject, s.articles[k].subject);
      EXPECT_EQ(articles[k].date, s.articles[k].date);
      EXPECT_EQ(articles[k].body, s.articles[k].body);
    }
    // head_end must be the first record past the head. That is the total count less the article
    // records, whose number is the bytes beyond LayOutHead(s) divided by the record size.
    EXPECT_EQ(head_end, records.size() -
                            (w.Bytes().size() - LayOutHead(s).Bytes().size()) / Text::kRecordSize);
  }
}

// Each record is the Text's 256 bytes, whatever stands behind its text.
TEST(IssueLayout, ARecordIsItsTextsWholeRecord) {
  MagazineSource s = testing::TestIssue();
  // WithFill sets the bytes behind the text, so the last byte of the first record shows that the
  // layout copies the whole record.
  s.issue_label = WithFill(Text("T1"), 0xAA);
  const std::string bytes = LayOut(s).Bytes();
  ASSERT_EQ(bytes.size() % Text::kRecordSize, 0u);
  EXPECT_EQ(bytes.substr(0, Text::kRecordSize),
            std::string(reinterpret_cast<const char*>(s.issue_label.record()), Text::kRecordSize));
  EXPECT_EQ(bytes[Text::kRecordSize - 1], static_cast<char>(0xAA));
}

// A block as the writer writes one ends at the first "-[ end ]-" past its
// head lines; one that ends sooner, or never, is not such a block.
TEST(IssueLayout, AWrittenBlockEndsAfterItsHeadLines) {
  // WrittenBlockEnd gives the index of the block's closing end marker, or 0 when none fits. A
  // block needs four head lines after its marker, and the first end after them closes it, as index
  // 7 does in the second case. An end among the head lines, or no end at all, makes it no written
  // block.
  const Text m = ArticleMarker(1), e = EndMarker(), x("x");
  struct {
    std::vector<Text> records;
    size_t end;
  } cases[] = {
      {{m, x, x, x, x, e}, 5}, {{m, x, x, x, x, x, x, e, e}, 7},
      {{m, x, x, x, e, e}, 0},  // the date line's end, which the reader takes as the block's
      {{m, e, x, x, x, e}, 0}, {{m, x, x, x, x, x}, 0},
      {{m, x, x}, 0},
  };
  for (const auto& c : cases) {
    const RecordAt at = [&c](size_t i) { return c.records[i]; };
    EXPECT_EQ(WrittenBlockEnd(at, c.records.size(), 0), c.end);
  }
}

}  // namespace
}  // namespace velmora
