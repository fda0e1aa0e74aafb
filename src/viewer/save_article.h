// F2 in the viewer: asks on row 25 for a file name and writes the article
// there as text: a head with the author, the subject and the date, then the
// body lines, colour codes and all.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"
#include "screen/reading.h"
#include "viewer/viewer_state.h"

namespace velmora {

// The prompt, the refused characters and the longest name.
inline constexpr const char* kSavePrompt =
    " `18[`17\x82"
    "crire cet article dans quel fichier`18] ";
inline constexpr const char* kSaveForbidden = "!@#$%^&*()_-=+][;',<>?`\"";
inline constexpr int kSaveNameMax = 11;

// The saved file's six head lines, without their line ends.
std::vector<std::string> SavedHeadLines(const Text& author, const Text& subject, const Text& date);

// Asks for the name and saves; the status bar is drawn again afterwards and
// the page is left as it was.  A name that resolves to the magazine or to a
// work file is refused with a beep and nothing is written.
void SaveArticleAs(Reading& reading, ViewerState& s);

}  // namespace velmora
