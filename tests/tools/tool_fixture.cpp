/*
 * Helpers for the tool tests. SmallSources holds a small issue in memory, and WriteTree puts such
 * sources on disk for the command-line tests. RunCli runs the tool with its output captured, and
 * RecordTexts turns built bytes into a list of record texts that can be compared.
 */
#include "tools/tool_fixture.h"

#include <fstream>
#include <sstream>

#include "base/text.h"
#include "cli.h"

namespace velmora::tool::testing {

// A manifest with two divisions and three articles. Article 01 names its division in lowercase.
// Article 02 lists its headers in another order, has a blank after the author and has a body
// without a final newline. Article 03 has no body, and the help screen is empty.
MemorySourceFiles SmallSources() {
  MemorySourceFiles s;
  s.files["magazine.txt"] =
      "# a small issue\n"
      "label: S1\n"
      "title: screens/title.txt\n"
      "header: screens/header.txt\n"
      "menu: screens/menu.txt\n"
      "help: screens/help.txt\n"
      "\n"
      "division: News\n"
      "division: `0BLetters \n"
      "language: Quit\n"
      "language: second language line\n"
      "article: articles/01-first.txt\n"
      "article: articles/02-letter.txt\n"
      "article: articles/03-empty.txt\n";
  s.files["screens/title.txt"] = "`1F╔══ Title ══╗\n\n  café\n";
  s.files["screens/header.txt"] = "header row 1\n";
  s.files["screens/menu.txt"] = "menu row 1\nmenu row 2\n";
  s.files["screens/help.txt"] = "";
  s.files["articles/01-first.txt"] =
      "division: news\n"
      "author: Ann\n"
      "subject: First things\n"
      "date: 01/02/24\n"
      "\n"
      "Line one.\n"
      "\n"
      "|14Line three, yellow.\n";
  s.files["articles/02-letter.txt"] =
      "subject: A letter\n"
      "date: 02/02/24\n"
      "author: Bob \n"
      "division: `0BLetters \n"
      "\n"
      "Dear editor,";
  s.files["articles/03-empty.txt"] =
      "division: News\n"
      "author: Cy\n"
      "subject: Nothing to say\n"
      "date: 03/02/24\n"
      "\n";
  return s;
}

// Each record's first byte is the length of the text that follows it. Bytes short of a whole
// record are kept under a "tail:" mark, so byte strings that differ only there still compare
// unequal.
std::vector<std::string> RecordTexts(const std::string& bytes) {
  std::vector<std::string> texts;
  size_t i = 0;
  for (; i + Text::kRecordSize <= bytes.size(); i += Text::kRecordSize) {
    const auto n = static_cast<unsigned char>(bytes[i]);
    texts.push_back(bytes.substr(i + 1, n));
  }
  if (i < bytes.size()) texts.push_back("tail:" + bytes.substr(i));
  return texts;
}

// Each file's directories are created first, and binary mode writes the content byte for byte.
void WriteTree(const std::filesystem::path& dir, const MemorySourceFiles& files) {
  for (const auto& [rel, content] : files.files) {
    const std::filesystem::path p = dir / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
}

// out or err may be null, and that stream's text is then dropped.
int RunCli(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::ostringstream o, e;
  const int status = RunTool(args, o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return status;
}

}  // namespace velmora::tool::testing
