// Writes the seed corpora of the fuzz targets into the directory given as
// the argument (fuzz/corpus): whole runs on the test issue and on malformed
// files for the program target, a few coloured texts for the writer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tool_args.h"
#include "magazine/markers.h"
#include "magazine/writer.h"
#include "program_input.h"
#include "support/fixture.h"

namespace fs = std::filesystem;
using namespace velmora::fuzz;

namespace {

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

std::string Keys(const std::vector<std::string>& pieces) {
  std::string s;
  for (const auto& p : pieces) s += p;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const velmora::ToolArgs args = velmora::ToolArgsOrExit(
      argc, argv,
      "usage: fuzz_seeds CORPUS_DIR [SAMPLE_DATA_FILE]\n"
      "\n"
      "Writes the fuzz targets' seed inputs into CORPUS_DIR/<target>/ (`make\n"
      "fuzz-seeds`: fuzz/corpus), from the tests' issue and, when it is given,\n"
      "the first three articles of the sample's data file.\n",
      {}, 1, 2);
  const fs::path out = args.operands[0];
  const std::string issue = velmora::LayOut(velmora::testing::TestIssue()).Bytes();
  const std::string up = ScriptExtended(72), down = ScriptExtended(80);
  const std::string enter = ScriptKey(13), esc = ScriptKey(27);

  const fs::path program = out / "program";
  // The title screen, a break; fades step by step in both.
  Put(program / "title-break",
      JoinInput(ScriptStepFades() + ScriptKey('x') + ScriptBreak(), issue));
  // Down the menus into an article, every viewer key, back out, quit.
  Put(program / "walk", JoinInput(Keys({ScriptStepFades(),
                                        ScriptKey(' '),
                                        enter,
                                        enter,
                                        down,
                                        down,
                                        ScriptExtended(81),
                                        ScriptExtended(73),
                                        ScriptExtended(79),
                                        ScriptExtended(71),
                                        up,
                                        ScriptExtended(59),
                                        ScriptKey('x'),
                                        ScriptKey(']'),
                                        ScriptKey(']'),
                                        ScriptKey('['),
                                        ScriptExtended(60),
                                        "ab",
                                        enter,
                                        ScriptIdle(240),
                                        esc,
                                        down,
                                        down,
                                        down,
                                        enter}),
                                  issue));
  // A search across the issue, a result opened, the word again both ways,
  // a search in the article, back to the results and the menu, then the
  // way back to the article last read.
  Put(program / "search", JoinInput(Keys({ScriptKey(' '), ScriptKey('/'), "line", enter, down,
                                          enter, ScriptKey('n'), ScriptKey('N'), ScriptKey('/'),
                                          "2", enter, esc, esc, ScriptKey('\''), down, esc}),
                                    issue));
  // The same walk with the mouse: clicks, the wheel, the help field, and
  // clicks off the screen.
  {
    using Kind = velmora::PointerEvent::Kind;
    const auto click = [](uint8_t col, uint8_t row) {
      return velmora::fuzz::ScriptPointer(Kind::kPress, col, row) +
             velmora::fuzz::ScriptPointer(Kind::kRelease, col, row);
    };
    Put(program / "pointer",
        JoinInput(
            Keys({velmora::fuzz::ScriptPointer(Kind::kWheelDown, 40, 13), click(40, 13),
                  click(60, 5), click(30, 20), velmora::fuzz::ScriptPointer(Kind::kWheelDown, 1, 1),
                  velmora::fuzz::ScriptPointer(Kind::kWheelUp, 80, 25), click(1, 10), click(66, 25),
                  click(0, 0), click(1, 1), click(200, 99), esc, click(60, 7)}),
            issue));
  }
  // TEMP already there with a file of the user's; into an article and out.
  Put(program / "temp-before",
      JoinInput(Keys({ScriptTempBefore(), ScriptKey(' '), enter, enter, down, esc, esc}), issue));
  // Hostile names to save under (a link out of the directory, a dangling
  // link, a FIFO, a directory, the magazine's name in another case) with
  // the data file in lower case; then quit.
  std::string saves;
  for (const char* name : {"link", "dangle", "pipe", "dir", "velmora.dat", "temp", "ok"})
    saves += ScriptExtended(60) + name + enter;
  Put(program / "hostile-saves",
      JoinInput(Keys({ScriptPlace(velmora::fuzz::kSaveTraps | velmora::fuzz::kLowerCaseData),
                      ScriptKey(' '), enter, enter, saves, esc, esc, down, down, down, enter}),
                issue));
  // TEMP a link out of the directory; its work files links or FIFOs.
  Put(program / "hostile-temp-link",
      JoinInput(Keys({ScriptPlace(velmora::fuzz::kTempLink), ScriptKey(' '), enter, enter, esc}),
                issue));
  Put(program / "hostile-work-files",
      JoinInput(Keys({ScriptPlace(velmora::fuzz::kLanguageLink | velmora::fuzz::kViewFifo),
                      ScriptKey(' '), enter, enter, esc}),
                issue));
  // The second division's article; a signal to end inside the viewer.
  Put(program / "feature-terminate",
      JoinInput(Keys({ScriptKey(' '), down, enter, enter, ScriptExtended(81), ScriptTerminate()}),
                issue));
  // The sample magazine, cut after its third article to keep the seed small:
  // into an article, help, the next one, back, quit.
  if (args.operands.size() == 2) {
    std::ifstream in(args.operands[1], std::ios::binary);
    std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const velmora::Text fourth = velmora::ArticleMarker(4);
    for (size_t at = 0; at + 256 <= sample.size(); at += 256) {
      if (velmora::Text(std::string_view(sample).substr(
              at + 1, static_cast<uint8_t>(sample[at]))) == fourth) {
        sample.resize(at);
        break;
      }
    }
    Put(program / "sample",
        JoinInput(Keys({ScriptKey(' '), enter, enter, down, ScriptExtended(81), ScriptExtended(59),
                        esc, ScriptKey(']'), ScriptKey('['), esc, down, down, down, down, down,
                        down, down, down, enter}),
                  sample));
  }
  // Malformed files: cut short, a size that is no multiple of 256.
  Put(program / "short", JoinInput(ScriptKey(' '), issue.substr(0, 200)));
  Put(program / "ragged", JoinInput(ScriptKey(' '), issue + "xyz"));

  // Archives (see archive_fuzz.cpp): the format, the damage and where, the
  // members, each with its kind (bits 0-1; its name, bits 2-4), its size
  // byte (the sparse kind's hole and declared size), its length and bytes.
  const fs::path archive = out / "archive";
  const auto member = [](uint8_t kind, uint8_t size, const std::string& bytes) {
    const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
    return std::string{static_cast<char>(kind), static_cast<char>(size),
                       static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} +
           bytes.substr(0, n);
  };
  const auto made = [&](uint8_t format, uint8_t damage, uint16_t where, uint8_t keys,
                        const std::vector<std::string>& members) {
    std::string s{static_cast<char>(format), static_cast<char>(damage),
                  static_cast<char>(where & 0xFF), static_cast<char>(where >> 8),
                  static_cast<char>(members.size() - 1)};
    for (const std::string& m : members) s += m;
    return s + static_cast<char>(keys);
  };
  // Each format whole, into an article and out on a break.
  const char* const format_names[] = {"tar",           "sparse", "zip",    "zip-stored",
                                      "zip-encrypted", "cpio",   "tar-gz", "7zip"};
  for (uint8_t f = 0; f < 8; ++f)
    Put(archive / format_names[f], made(f, 0, 0, 3, {member(0, 0, issue)}));
  // A hole of 200 GB after the magazine; a size of 2^62 declared; a piece
  // past the size declared.
  Put(archive / "sparse-hole", made(1, 0, 0, 1, {member(0, 6, issue)}));
  Put(archive / "sparse-declared", made(1, 0, 0, 1, {member(0, 0x40 | (7 << 3), issue)}));
  Put(archive / "sparse-lying", made(1, 0, 0, 1, {member(0, 0x40 | 5, issue)}));
  // Hostile members beside a good one; two of one name.
  Put(archive / "hostile-names", made(0, 0, 0, 2,
                                      {member(1, 0, ""), member(2 << 2, 0, issue),
                                       member(3 << 2 | 2, 0, ""), member(1 << 2, 0, issue)}));
  Put(archive / "same-name", made(2, 0, 0, 1, {member(0, 0, issue), member(0, 0, issue)}));
  // Damaged: a byte changed in a ZIP's stored member, a tar.gz's trailer;
  // cut short.
  Put(archive / "zip-changed", made(3, 0x41, 700, 1, {member(0, 0, issue)}));
  Put(archive / "tar-gz-cut", made(6, 2, 900, 1, {member(0, 0, issue)}));
  const fs::path codes = out / "codes";
  Put(codes / "codes", std::string("\x50") + "`08[`0Fvelmora`08] `07text|12x|0|");
  Put(codes / "controls", std::string("\x0A") + "ab\r\ncd\bef\a`1Fg\th|9");
  Put(codes / "broken", std::string("\x01") + "`8Z`7G|ab|100`");

  // Keys as terminals send them; the last bytes choose the split (see
  // keys_fuzz.cpp).
  const fs::path keys = out / "keys";
  Put(keys / "arrows", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1b[1;5B\x03\x02");
  Put(keys / "functions", "\x1bOP\x1bOQ\x1b[15~\x1b[24~\x1b[[A\x1b[5~\x1b[6~\x1b[H\x1b[F\x05");
  Put(keys / "text", "abc\r\n\x7f\x08\xc3\xa9\xe2\x96\x91\x1b\x1bx\x1b[?1;2c\x01");
  Put(keys / "mouse",
      std::string("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<65;300;40M\x1b[<35;1;1M\x1b[M !\"\x05"));
  return 0;
}
