// What the reader makes of single texts: marker texts, visible widths,
// colour codes that do not work, and the fields that it cuts (at the
// reader's own widths, from magazine/layout.h).  Shared by the build (which
// reports at a source line) and the check (at a record).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "magazine/layout.h"
#include "magazine/markers.h"
#include "screen/screen_model.h"

namespace velmora::tool {

struct Finding {
  bool error = false;
  std::string message;
};

// A record text that a reader takes for a marker: "-[ ansis ]-",
// "-[ divisions ]-", "-[ language ]-", "-[ end ]-" or an article's "-[ n ]-".
bool IsMarkerText(const Text& t);

// A text for a message: in quotes, in the source files' notation, long ones
// cut.
std::string Quoted(const Text& t, int max_chars = 40);

// The columns a text takes on the screen.
int VisibleWidth(const Text& t);

// Colour codes that will not work as the writer probably meant: markers
// that start no code and show as text, and a bar whose two following
// characters spell no number (a dark grey code that hides them).
std::vector<Finding> CodeFindings(const Text& t);

std::vector<Finding> LabelFindings(const Text& label);
// A division title longer than the menu keeps.
std::optional<Finding> DivisionTooLong(const Text& title);
// A division title or the quit label as an item of the division menu.
std::vector<Finding> MenuItemFindings(const Text& item);
std::vector<Finding> AuthorFindings(const Text& author);
std::vector<Finding> SubjectFindings(const Text& subject);
std::vector<Finding> DateFindings(const Text& date);
std::vector<Finding> BodyLineFindings(const Text& line);
// `row` is the screen row (1-25) that the line is drawn on.
std::vector<Finding> ScreenLineFindings(const Text& line, int row);

}  // namespace velmora::tool
