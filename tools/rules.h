// What the reader makes of single texts: marker texts, visible widths,
// colour codes that do not work, the fields that it cuts (at the reader's
// own widths, from magazine/layout.h), and the parts of the screens that it
// draws over.  Shared by the build (which reports at a source line and
// column) and the check (at a record).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "diagnostics.h"
#include "magazine/layout.h"
#include "magazine/markers.h"
#include "screen/screen_model.h"

namespace velmora::tool {

struct Finding {
  Severity severity = Severity::kWarning;
  std::string code;  // stable, for editors and scripts
  std::string message;
  int at = -1;  // the byte of the text it points at, or -1 for the whole text
};

// A record text that a reader takes for a marker: "-[ ansis ]-",
// "-[ divisions ]-", "-[ language ]-", "-[ end ]-" or an article's "-[ n ]-".
bool IsMarkerText(const Text& t);

// A text for a message: in quotes, in the source files' notation, long ones
// cut.
std::string Quoted(const Text& t, int max_chars = 40);

// The columns a text takes on the screen.
int VisibleWidth(const Text& t);

// Colour codes that will not work as the writer probably meant: a backtick
// or bar that starts no code and shows as text, and a bar that is not
// followed by two digits, whose code takes whatever follows it (a blank and
// a digit, a sign, "$" and hexadecimal digits, letters) and hides it.  One
// finding a kind, at the first, with the count of the others.
std::vector<Finding> CodeFindings(const Text& t);

std::vector<Finding> LabelFindings(const Text& label);
// A division title longer than the menu keeps.
std::optional<Finding> DivisionTooLong(const Text& title);
// A division title or the quit label as an item of the division menu.
std::vector<Finding> MenuItemFindings(const Text& item);
// Cut by the article list: a warning; an author or subject that the list
// shows whole but the viewer's header cuts: a note.
std::vector<Finding> AuthorFindings(const Text& author);
std::vector<Finding> SubjectFindings(const Text& subject);
std::vector<Finding> DateFindings(const Text& date);
std::vector<Finding> BodyLineFindings(const Text& line);
// `row` is the screen row (1-25) that the line is drawn on.
std::vector<Finding> ScreenLineFindings(const Text& line, int row);

// What shows in the parts of a screen that the reader draws over (the
// division menu's and the article list's windows on the main menu screen,
// the subject and author fields on the header screen): the first cell of
// each row's part that is not a blank on black.  `lines` are the screen's
// lines from its first row; `row` is where each finding stands.
struct RowFinding {
  int row;
  Finding finding;
};
std::vector<RowFinding> DrawnOverFindings(const std::vector<Text>& lines, ScreenSpan screen);

// The name of a colour 0-15, as the manual gives them.
const char* ColourName(int colour);

}  // namespace velmora::tool
