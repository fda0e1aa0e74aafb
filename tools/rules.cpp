#include "rules.h"

#include <cctype>

#include "base/cp437.h"
#include "magazine/markers.h"
#include "screen/codes.h"
#include "source_text.h"

namespace velmora::tool {
namespace {

constexpr int kMenuWidth = kDivisionMenuArea.width();

// The two characters after a bar form a number (a sign, digits or a dollar
// and hexadecimal digits, after blanks), as opposed to text that the number
// reading merely turns into 0.
bool SpellsNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool hex = false;
  if (i < s.size() && s[i] == '$') hex = true, ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return false;
  }
  return true;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AddWidthCut(std::vector<Finding>& out, const Text& t, int listed, const char* field) {
  const bool listed_cut = t.size() > listed;
  const bool header_cut = t.size() > kHeaderTextMax;
  if (!listed_cut && !header_cut) return;
  std::string m =
      std::string("the ") + field + " has " + std::to_string(t.size()) + " characters: ";
  if (listed_cut) m += "the article list shows its first " + std::to_string(listed);
  if (listed_cut && header_cut) m += " and ";
  if (header_cut) m += "the viewer's header its first " + std::to_string(kHeaderTextMax);
  out.push_back({false, m});
}

void Append(std::vector<Finding>& out, std::vector<Finding> more) {
  for (Finding& f : more) out.push_back(std::move(f));
}

}  // namespace

bool IsMarkerText(const Text& t) {
  if (t.size() < 7 || t[0] != '-') return false;
  return t == MarkerText("end") || t == MarkerText("ansis") || t == MarkerText("divisions") ||
         t == MarkerText("language") || ArticleNumberOf(t) > 0;
}

std::string Quoted(const Text& t, int max_chars) {
  std::string_view v = t.view();
  const bool cut = static_cast<int>(v.size()) > max_chars;
  if (cut) v = v.substr(0, max_chars);
  return "\"" + Cp437ToSource(v) + (cut ? "\"…" : "\"");
}

int VisibleWidth(const Text& t) {
  return StripCodes(t).size();
}

std::vector<Finding> CodeFindings(const Text& t) {
  int shown = 0, hidden = 0;
  std::string first_shown, first_hidden;
  const int n = t.size();
  for (int i = 0; i < n;) {
    const uint8_t c = t[i];
    if (c != '`' && c != '|') {
      ++i;
      continue;
    }
    const ColorCode code = CodeAt(t, i);
    const Text piece(std::string_view(t.data() + i, std::min(3, n - i)));
    if (code.length == 0) {
      // A backtick not followed by a digit is taken for the character
      // itself, written on purpose.
      const bool meant = c == '|' || (i + 1 < n && t[i + 1] >= '0' && t[i + 1] <= '9');
      if (meant && shown++ == 0) first_shown = Quoted(piece);
      ++i;
      continue;
    }
    if (c == '|' && !SpellsNumber(std::string_view(t.data() + i + 1, code.length - 1))) {
      if (hidden++ == 0) first_hidden = Quoted(piece);
    }
    i += code.length;
  }
  std::vector<Finding> out;
  if (shown > 0) {
    out.push_back({false, Plural(shown, "colour code is not valid and shows",
                                 "colour codes are not valid and show") +
                              " as text (first " + first_shown +
                              "; a code is ` with background 0-7 and foreground 0-9 or A-F, "
                              "or | with a number 0-15)"});
  }
  if (hidden > 0) {
    out.push_back({false, Plural(hidden, "bar is", "bars are") +
                              " followed by characters that spell no number (first " +
                              first_hidden +
                              "): each is read as the code for dark grey and hides the "
                              "characters it takes"});
  }
  return out;
}

std::vector<Finding> LabelFindings(const Text& label) {
  std::vector<Finding> out;
  // Bytes that a screen acts on rather than shows: the reader shows them as
  // symbols in the status bar, which is hardly what the label meant.
  int controls = 0;
  uint8_t first = 0;
  for (int i = 0; i < label.size(); ++i) {
    const uint8_t c = label[i];
    if (c != 7 && c != 8 && c != 10 && c != 13) continue;
    if (controls++ == 0) first = c;
  }
  if (controls > 0) {
    std::string symbol;
    AppendUtf8(symbol, Cp437ToUnicode(first));
    out.push_back({false, "the issue label holds " +
                              Plural(controls, "control byte", "control bytes") + " (first " +
                              Quoted(Text(std::string(1, static_cast<char>(first)))) +
                              "): the status bar shows each as a symbol (\"" + symbol +
                              "\") in a cell of its own"});
  }
  const int w = VisibleWidth(label);
  if (w > kLabelCells) {
    out.push_back({false, "the issue label takes " + std::to_string(w) +
                              " columns; the status bar has room for " +
                              std::to_string(kLabelCells) +
                              " from column 77: the reader shows only the first " +
                              std::to_string(kLabelCells)});
  }
  Append(out, CodeFindings(label));
  return out;
}

std::optional<Finding> DivisionTooLong(const Text& title) {
  if (title.size() <= kDivisionNameMax) return std::nullopt;
  return Finding{false, "the division title has " + std::to_string(title.size()) +
                            " characters: the menu keeps its first " +
                            std::to_string(kDivisionNameMax) +
                            ", and articles must carry the title so cut to be listed"};
}

std::vector<Finding> MenuItemFindings(const Text& item) {
  std::vector<Finding> out;
  const int w = VisibleWidth(item.Cutted(kDivisionNameMax));
  if (w >= kMenuWidth) {
    out.push_back({false, "the menu item takes " + std::to_string(w) +
                              " columns; the division menu is " + std::to_string(kMenuWidth) +
                              " wide: the item wraps onto the next row and spoils the menu"});
  }
  Append(out, CodeFindings(item));
  return out;
}

std::vector<Finding> AuthorFindings(const Text& author) {
  std::vector<Finding> out;
  AddWidthCut(out, author, kAuthorMax, "author");
  Append(out, CodeFindings(author));
  return out;
}

std::vector<Finding> SubjectFindings(const Text& subject) {
  std::vector<Finding> out;
  AddWidthCut(out, subject, kSubjectMax, "subject");
  Append(out, CodeFindings(subject));
  return out;
}

std::vector<Finding> DateFindings(const Text& date) {
  std::vector<Finding> out;
  if (date.size() > kDateMax) {
    out.push_back({false, "the date has " + std::to_string(date.size()) +
                              " characters: the article list shows its first " +
                              std::to_string(kDateMax)});
  }
  Append(out, CodeFindings(date));
  return out;
}

std::vector<Finding> BodyLineFindings(const Text& line) {
  std::vector<Finding> out;
  const int w = VisibleWidth(line);
  if (w >= kScreenCols) {
    out.push_back({false, "the line takes " + std::to_string(w) +
                              " columns; at most 79 fit: it wraps onto a second row and "
                              "shifts the rest of the page"});
  }
  Append(out, CodeFindings(line));
  return out;
}

std::vector<Finding> ScreenLineFindings(const Text& line, int row) {
  std::vector<Finding> out;
  const int w = VisibleWidth(line);
  if (row == 25 && w >= kScreenCols) {
    out.push_back({false, "the line for row 25 takes " + std::to_string(w) +
                              " columns; at most 79 fit: the screen scrolls up by one row"});
  } else if (w > kScreenCols) {
    out.push_back({false, "the line takes " + std::to_string(w) +
                              " columns; the screen is 80 wide: the rest runs onto row " +
                              std::to_string(row + 1)});
  }
  Append(out, CodeFindings(line));
  return out;
}

}  // namespace velmora::tool
