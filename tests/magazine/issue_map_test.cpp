// The layout written beside an issue: its text's round trip, what the text
// must hold, and a magazine started from it, which reads only what it shows
// and drops a layout that is not its file's.
#include "magazine/issue_map.h"

#include <gtest/gtest.h>

#include <cstring>

#include "magazine/byte_source.h"
#include "magazine/magazine.h"
#include "support/fixture.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

using testing::ScratchDir;
using testing::TestIssue;

ArticleSource Article(const char* division, int body_lines) {
  ArticleSource a{division, "author", "subject", "date", {}};
  for (int i = 0; i < body_lines; ++i) a.body.push_back(Text("body line " + std::to_string(i)));
  return a;
}

// Markers 1, 3, 2, 3, 5 after the usual head: the index, the count and the
// first blocks all differ; long bodies make the file a few hundred KB.
MagazineWriter Issue(const char* label = "T1") {
  MagazineSource s = TestIssue();
  s.articles.clear();
  s.issue_label = label;
  MagazineWriter w = LayOut(s);
  for (const int n : {1, 3, 2, 3, 5}) w.Article(n, Article("news", 300));
  return w;
}

IssueMap MapOfBytes(const std::string& bytes) {
  IssueScanOfBytes scan;
  scan.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return MapOf(scan.scan(), FingerprintOfBytes(bytes));
}

TEST(IssueMap, ItsTextGivesItBack) {
  const IssueMap l = MapOfBytes(Issue().Bytes());
  EXPECT_EQ(l.count, 3);
  EXPECT_NE(l.index, std::vector<int32_t>(l.first.begin(), l.first.begin() + 3));
  const std::optional<IssueMap> back = ParseMap(MapText(l));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, l);

  // An index that is every first block is written once.
  const IssueMap plain = MapOfBytes(LayOut(TestIssue()).Bytes());
  EXPECT_NE(MapText(plain).find("\nfirst =\n"), std::string::npos);
  EXPECT_EQ(ParseMap(MapText(plain)), plain);
}

TEST(IssueMap, ATextThatIsNoLayoutOfItsFileIsRefused) {
  const std::string good = MapText(MapOfBytes(Issue().Bytes()));
  // The text with the line that starts with `word` put as `line`.
  const auto with = [&good](const std::string& word, const std::string& line) {
    std::string t = good;
    const size_t at = t.find("\n" + word + " ") + 1;
    EXPECT_NE(at, 0u) << word;
    return t.replace(at, t.find('\n', at) - at, line);
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"another version", "velmora-layout 2" + good.substr(good.find('\n'))},
      {"no whole records", with("size", "size 300")},
      {"a section past the end", with("language", "language 8400000 2 1")},
      {"an end marker past the end", with("size", "size 512")},
      {"screens closed before their last line", with("ansis", "ansis 1 80 1")},
      {"an index entry past the end", with("index", "index 132 99999999")},
      {"a word that is no number", with("count", "count three")},
      {"a line missing", with("count", "")},
      {"a line more", good + "more 1\n"},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a count past the tables", with("count", "count 5001")},
  };
  EXPECT_TRUE(ParseMap(good));
  for (const auto& c : cases) EXPECT_FALSE(ParseMap(c.text)) << c.what << "\n" << c.text;
}

// The data file served from memory, counting the bytes read.
class CountingSource : public ByteSource {
 public:
  CountingSource(const std::string& bytes, int64_t* read) : bytes_(bytes), read_(read) {}
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  int64_t ReadAt(int64_t offset, uint8_t* out, int64_t len) override {
    const int64_t n = std::max<int64_t>(0, std::min(len, Size() - offset));
    std::memcpy(out, bytes_.data() + offset, static_cast<size_t>(n));
    *read_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  int64_t* read_;
};

class GivenMap : public ::testing::Test {
 protected:
  void TearDown() override {
    mag.CloseFilesQuietly();
    work.Clear();
    ClearByteSources();
  }
  // Loads `bytes` with `given`; the bytes read.
  int64_t Load(const std::string& bytes, const IssueMap* given) {
    served = bytes;
    read = 0;
    ProvideByteSource(dir / "VELMORA.DAT",
                      [this] { return std::make_unique<CountingSource>(served, &read); });
    work.OpenBeside(dir.path());
    mag.Load(dir / "VELMORA.DAT", {}, given);
    return read;
  }
  void ExpectAsScanned(const std::string& bytes) {
    ScratchDir ref_dir;
    testing::WriteIssue(ref_dir.path(), MagazineWriter().RawBytes(bytes));
    testing::Loaded ref(ref_dir.path());
    EXPECT_EQ(mag.ArticleCount, ref.mag.ArticleCount);
    EXPECT_EQ(mag.ArticleStart, ref.mag.ArticleStart);
    EXPECT_EQ(mag.Divisions, ref.mag.Divisions);
    for (int32_t n = 1; n <= 6; ++n) EXPECT_EQ(mag.BlockOf(n), ref.mag.BlockOf(n)) << n;
    for (int32_t n = 1; n <= mag.ArticleCount; ++n) {
      EXPECT_EQ(mag.ReadListedHead(n).division, ref.mag.ReadListedHead(n).division);
    }
    ref.mag.CloseFilesQuietly();
  }

  ScratchDir dir;
  WorkDir work;
  Magazine mag{dir.path(), &work};
  std::string served;
  int64_t read = 0;
};

TEST_F(GivenMap, StandsForThePassAndReadsOnlyWhatStartUpShows) {
  const std::string bytes = Issue().Bytes();
  const IssueMap l = MapOfBytes(bytes);
  const int64_t n = Load(bytes, &l);
  ASSERT_GT(bytes.size(), 300'000u);
  EXPECT_LT(n, 200'000);  // the head's chunk and the last record's
  EXPECT_EQ(mag.Fingerprint(), l.id);
  ExpectAsScanned(bytes);
  // A far article opens where the layout says, without the records before it.
  read = 0;
  RecordFile page(2);
  mag.CreateWorkFile(page, "VIEWFILE.DAT");
  EXPECT_EQ(mag.CopyArticle(5, page).author, "author");
  EXPECT_LT(read, 200'000);
  page.Close();
}

TEST_F(GivenMap, OneThatIsNotTheFilesIsDroppedForThePass) {
  const std::string bytes = Issue().Bytes();
  const IssueMap good = MapOfBytes(bytes);
  struct Case {
    const char* what;
    std::string file;
    IssueMap layout;
  };
  std::vector<Case> cases;
  // Another issue of the same size, and this one cut short.
  cases.push_back({"another file", Issue("T2").Bytes(), good});
  cases.push_back({"a truncated file", bytes.substr(0, bytes.size() - 256 * 40), good});
  // The same size and fingerprint, markers elsewhere.
  IssueMap moved = good;
  moved.spans[static_cast<size_t>(Section::kDivisions)].start += 1;
  cases.push_back({"a section marker moved", bytes, moved});
  IssueMap longer = good;
  longer.spans[static_cast<size_t>(Section::kLanguage)].lines += 1;
  cases.push_back({"an end marker among the lines", bytes, longer});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t n = Load(c.file, &c.layout);
    EXPECT_GE(n, static_cast<int64_t>(c.file.size()));  // the whole pass
    ExpectAsScanned(c.file);
    TearDown();
  }
}

TEST_F(GivenMap, AnArticleMarkerNotWhereItSaysMakesThePassWhenListed) {
  const std::string bytes = Issue().Bytes();
  IssueMap l = MapOfBytes(bytes);
  l.index[1] += 1;  // article 2's head a record off: the list would show a body line
  Load(bytes, &l);
  EXPECT_EQ(mag.ReadListedHead(2).division, "news");
  ExpectAsScanned(bytes);
}

}  // namespace
}  // namespace velmora
