/*
 * Tests FindIssues, which takes a shelf path (a folder, an archive or one data file) and returns
 * one ShelfEntry per issue it finds. The helpers build issue bytes from the test issue with a
 * chosen label and article count, write them to disk, and print each entry as one line, so a whole
 * result compares in a single check. The tests cover nesting depth, archives, links, order, a
 * damaged member, names that are not UTF-8, the content id, and a ShelfMemory that lets an
 * unchanged file be recalled instead of read.
 */
#include "shelf/discovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "magazine/writer.h"
#include "support/archives.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::Member;
using testing::ScratchDir;
using testing::WriteArchive;

// The test issue under another label, its title screen's first line
// naming it.
std::string IssueBytes(const std::string& label, int articles = 4) {
  MagazineSource s = testing::TestIssue();
  s.issue_label = label;
  // Row 0 holds only a colour code and spaces, so the title comes from row 1. In the first test,
  // label B2 gives the name "Issue B2".
  s.screen_lines[0] = Text("`0F  ");
  s.screen_lines[1] = Text("`0E  Issue " + label + "  ");
  // The entry's article count reflects this size: A1 made with 2 articles prints "... Issue A1 2".
  s.articles.resize(articles);
  return LayOut(s).Bytes();
}

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, so it is flushed and closed when this statement ends, before any
  // FindIssues call reads the file.
  std::ofstream(file, std::ios::binary) << bytes;
}

// What a shelf lists, one line an issue: label, path below the root,
// member, name, count, whole.
std::vector<std::string> Lines(const fs::path& root, const std::vector<ShelfEntry>& found) {
  std::vector<std::string> out;
  for (const ShelfEntry& e : found) {
    // A folder issue prints its folder and an empty member, as in "a []". An archive issue prints
    // the archive and the member inside it. Any entry that is not whole gets " damaged" at the
    // end.
    out.push_back(e.label + " " + e.path.lexically_relative(root).string() + " [" + e.member +
                  "] " + e.name + " " + std::to_string(e.articles) + (e.whole ? "" : " damaged"));
  }
  return out;
}

TEST(Discovery, FindsFoldersAndArchivesMixedNestedAndOrdered) {
  ScratchDir s, outside;
  const fs::path root = s / "shelf";
  Put(root / "b" / "VELMORA.DAT", IssueBytes("B2"));
  Put(root / "a" / "velmora.dat", IssueBytes("A1", 2));
  Put(root / "1" / "2" / "3" / "VELMORA.DAT", IssueBytes("D3"));              // three levels down
  Put(root / "1" / "2" / "3" / "4" / "x" / "VELMORA.DAT", IssueBytes("Z9"));  // too deep
  Put(root / "notes.txt", "not an issue");
  fs::create_directories(root / "empty");
  // The members are written with 03 before 01 and include a text file. The expected list has C1
  // before C3, and the text file is absent.
  ASSERT_TRUE(
      WriteArchive(root / "year.zip", "zip",
                   {Member("03/VELMORA.DAT", IssueBytes("C3")),
                    Member("01/VELMORA.DAT", IssueBytes("C1", 1)), Member("readme.txt", "hello")}));
  ASSERT_TRUE(WriteArchive(root / "1" / "old.tar.gz", "tar.gz",
                           {Member("VELMORA.DAT", IssueBytes("A1", 3))}));
  // A link out of the shelf is not followed; one inside adds nothing twice.
  Put(outside / "far" / "VELMORA.DAT", IssueBytes("OUT"));
  fs::create_directory_symlink(outside / "far", root / "far");
  fs::create_directory_symlink(root / "b", root / "b-again");

  const std::vector<ShelfEntry> found = FindIssues(root);
  // OUT is missing and B2 appears once, so neither link adds an entry.
  EXPECT_EQ(Lines(root, found), (std::vector<std::string>{
                                    "A1 1/old.tar.gz [VELMORA.DAT] Issue A1 3",
                                    "A1 a [] Issue A1 2",
                                    "B2 b [] Issue B2 4",
                                    "C1 year.zip [01/VELMORA.DAT] Issue C1 1",
                                    "C3 year.zip [03/VELMORA.DAT] Issue C3 4",
                                    "D3 1/2/3 [] Issue D3 4",
                                }));
  // found[3] is C1, the second member written to year.zip. Its member_index is 1, so the index
  // counts archive order from zero, not list order.
  EXPECT_EQ(found[3].member_index, 1);
}

TEST(Discovery, EmptyShelfAndDamagedIssueAmongGoodOnes) {
  ScratchDir s;
  EXPECT_TRUE(FindIssues(s.path()).empty());
  // A missing path gives an empty list, just as an empty folder does.
  EXPECT_TRUE(FindIssues(s / "missing").empty());

  Put(s / "good" / "VELMORA.DAT", IssueBytes("G1"));
  std::string zip;
  // A stored (uncompressed) member keeps its bytes in place, so flipping the middle byte damages
  // the data its CRC covers.
  ASSERT_TRUE(WriteArchive(s / "bad.zip", "zip-stored", {Member("VELMORA.DAT", IssueBytes("X1"))}));
  {
    std::ifstream in(s / "bad.zip", std::ios::binary);
    zip.assign(std::istreambuf_iterator<char>(in), {});
  }
  zip[zip.size() / 2] ^= 0x55;  // the stored member's CRC no longer holds
  Put(s / "bad.zip", zip);
  const std::vector<ShelfEntry> found = FindIssues(s.path());
  ASSERT_EQ(found.size(), 2u);
  // The damaged issue is still listed: it is not whole, but its member name is kept.
  EXPECT_FALSE(found[1].whole);
  EXPECT_EQ(found[1].member, "VELMORA.DAT");
  EXPECT_TRUE(found[0].whole);
  EXPECT_EQ(found[0].label, "G1");
}

TEST(Discovery, NamesInUtf8AndInOtherBytesAndTheFolderNameWithoutATitle) {
  ScratchDir s;
  MagazineSource plain = testing::TestIssue();
  // All 25 screen lines are art, so there is no title, and the name falls back to the folder's
  // name.
  for (int i = 0; i < 25; ++i) plain.screen_lines[i] = Text("`0F \xc4\xc4 ");  // art only
  plain.issue_label = "N1";
  Put(s / "caf\xc3\xa9" / "VELMORA.DAT", LayOut(plain).Bytes());
  plain.issue_label = "N2";
  Put(s / "caf\xe9" / "VELMORA.DAT", LayOut(plain).Bytes());
  const std::vector<ShelfEntry> found = FindIssues(s.path());
  ASSERT_EQ(found.size(), 2u);
  // The UTF-8 é becomes the code page 437 byte 0x82.
  EXPECT_EQ(found[0].name, "caf\x82");  // in code page 437
  // The lone byte 0xe9 is not valid UTF-8, so the name shows '?', while the path keeps the raw
  // byte.
  EXPECT_EQ(found[1].name, "caf?");
  EXPECT_EQ(found[1].path, s / "caf\xe9");
}

TEST(Discovery, AnArchiveOrADataFileAsThePath) {
  ScratchDir s;
  ASSERT_TRUE(WriteArchive(
      s / "two.7z", "7zip",
      {Member("VELMORA.DAT", IssueBytes("T1")), Member("VELMORA.DAT", IssueBytes("T2"))}));
  const std::vector<ShelfEntry> found = FindIssues(s / "two.7z");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].member, "VELMORA.DAT");
  // Two members with the same name are told apart by a "#2" suffix on the second one.
  EXPECT_EQ(found[1].member, "VELMORA.DAT#2");

  Put(s / "one" / "VELMORA.DAT", IssueBytes("O1"));
  ASSERT_EQ(FindIssues(s / "one" / "VELMORA.DAT").size(), 1u);
  ASSERT_EQ(FindIssues(s / "one").size(), 1u);
  // Whether the data file or its folder is given, the entry's path is the folder.
  EXPECT_EQ(FindIssues(s / "one")[0].path, s / "one");
}

TEST(Discovery, TheContentIdIsTheKeptPlacesOne) {
  ScratchDir s;
  Put(s / "i" / "VELMORA.DAT", IssueBytes("K1"));
  ASSERT_TRUE(WriteArchive(s / "i.zip", "zip", {Member("VELMORA.DAT", IssueBytes("K1"))}));
  const std::vector<ShelfEntry> found = FindIssues(s.path());
  ASSERT_EQ(found.size(), 2u);
  testing::Loaded loaded(s / "i");
  // The same bytes in a folder and in a zip give one content id, equal to the loaded issue's
  // fingerprint.
  EXPECT_EQ(found[0].content_id, loaded.mag.Fingerprint());
  EXPECT_EQ(found[1].content_id, loaded.mag.Fingerprint());
}

// A memory that recalls what it learnt, and counts the issues read.
class Notebook final : public ShelfMemory {
 public:
  bool Recall(const fs::path& file, const ShelfStamp& stamp,
              std::vector<ShelfEntry>& entries) override {
    const auto it = known.find(file);
    // A recall succeeds only when the stored stamp equals the file's current one; otherwise the
    // file is read again.
    if (it == known.end() || !(it->second.first == stamp)) return false;
    entries = it->second.second;
    return true;
  }
  void Read(const ShelfEntry&) override { ++read; }
  void Learn(const fs::path& file, const ShelfStamp& stamp,
             const std::vector<ShelfEntry>& entries) override {
    known[file] = {stamp, entries};
  }
  std::map<fs::path, std::pair<ShelfStamp, std::vector<ShelfEntry>>> known;
  int read = 0;
};

TEST(Discovery, AFileUnchangedIsNotReadAgain) {
  ScratchDir s;
  Put(s / "a" / "VELMORA.DAT", IssueBytes("A1"));
  ASSERT_TRUE(WriteArchive(
      s / "b.zip", "zip",
      {Member("1/VELMORA.DAT", IssueBytes("B1")), Member("2/VELMORA.DAT", IssueBytes("B2"))}));
  Notebook book;
  ShelfOptions o;
  o.memory = &book;
  const std::vector<ShelfEntry> first = FindIssues(s.path(), o);
  // Three issues are read: one from the folder and two from the zip.
  EXPECT_EQ(book.read, 3);
  EXPECT_EQ(Lines(s.path(), FindIssues(s.path(), o)), Lines(s.path(), first));
  // The second look recalls every file, so the count stays at 3 and the lines match.
  EXPECT_EQ(book.read, 3);
  // Rewriting the file changes its stamp, so only this issue is read again, and the count becomes
  // 4.
  Put(s / "a" / "VELMORA.DAT", IssueBytes("A2"));
  const std::vector<ShelfEntry> changed = FindIssues(s.path(), o);
  EXPECT_EQ(book.read, 4);
  EXPECT_EQ(changed[0].label, "A2");
}

}  // namespace
}  // namespace velmora
