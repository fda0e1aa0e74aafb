/*
 * Generates a benchmark magazine of a given shape and writes it as VELMORA.DAT. It fills a
 * MagazineSource with 81 screen lines, the divisions and synthetic articles, then lays it out with
 * LayOut and writes the result. The expected record count is used twice: it gives the file's size,
 * so an existing file of that size is reused, and it checks the layout afterwards.
 */
#include "issues.h"

#include <stdexcept>
#include <vector>

#include "magazine/writer.h"

namespace velmora::bench {
namespace {

// The records the layout gives: label, screens, divisions, language, up to
// record 132, then each article's marker, four head lines, body and end.
int64_t RecordsOf(const IssueShape& s) {
  // For kCapacity this is 132 + 5000 × (6 + 100) = 530,132 records; for kSmall it is 132 + 4 × 36
  // = 276.
  return 132 + static_cast<int64_t>(s.articles) * (6 + s.body_lines);
}

}  // namespace

int64_t MakeIssue(const std::filesystem::path& dir, const IssueShape& shape) {
  std::filesystem::create_directories(dir);
  const auto file = dir / "VELMORA.DAT";
  const int64_t want = RecordsOf(shape) * Text::kRecordSize;
  std::error_code ec;
  // With an error_code, file_size returns static_cast<uintmax_t>(-1) on failure, so a missing file
  // never matches and is written anew.
  if (std::filesystem::file_size(file, ec) == static_cast<uintmax_t>(want)) return want;

  MagazineSource s;
  s.issue_label = "`1Fbench`17 capacity";
  // The first screen line carries kTitleFirstLine, which is how Probe recognises the title screen
  // being drawn.
  for (int i = 1; i <= 81; ++i) {
    if (i == 1)
      s.screen_lines.push_back(Text(std::string("`0F") + kTitleFirstLine));
    else
      s.screen_lines.push_back(Text("`0" + std::string(1, "123456789ABCDEF"[i % 15]) +
                                    "screen line " + std::to_string(i) + " " +
                                    std::string(60, static_cast<char>(0xB0 + i % 3))));
  }
  for (int d = 1; d <= shape.divisions; ++d)
    s.divisions.push_back(Text("division " + std::to_string(d)));
  s.language = {"quitter"};
  for (int a = 1; a <= shape.articles; ++a) {
    ArticleSource art;
    // Articles go round-robin over the divisions: with 20 divisions, article 21 lands in division
    // 1 again.
    art.division = s.divisions[(a - 1) % shape.divisions];
    art.author = Text("author " + std::to_string(a % 97));
    art.subject = Text("subject of article " + std::to_string(a));
    art.date = "12/12/93";
    for (int l = 1; l <= shape.body_lines; ++l) {
      // Lines of about 70 visible characters, a few colour codes in each.
      art.body.push_back(Text("`07line " + std::to_string(l) + " of article " + std::to_string(a) +
                              ": `0Fsome words`07 and more words " +
                              "to fill the line, |12as|07 a reader would see it"));
    }
    s.articles.push_back(std::move(art));
  }
  const MagazineWriter w = LayOut(s);
  // A different count would make the size check above reuse or rewrite files wrongly, so the
  // mismatch is fatal.
  if (w.RecordCount() != RecordsOf(shape)) throw std::logic_error("unexpected layout");
  if (!w.WriteTo(file)) throw std::runtime_error("cannot write " + file.string());
  return want;
}

}  // namespace velmora::bench
