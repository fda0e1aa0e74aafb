// F2 in the viewer: asks on row 25 for a file name and writes the article
// there as text: a head with the author, the subject and the date, then the
// body lines, colour codes and all, in UTF-8 with LF line ends.
//
// A save never costs the user anything: the new file takes its name only
// once it is whole (a link of that name is replaced, not followed), and a
// name that cannot be written (a directory, a pipe, a missing folder, no
// permission, a full disk) or that would replace or shadow the magazine or
// the reader's work files, or that is only blanks, is refused with a beep,
// nothing written, the viewer as it was.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "magazine/magazine.h"
#include "reading/reading.h"
#include "viewer/viewer_state.h"

namespace velmora {

// The prompt, the refused characters and the longest name.
inline constexpr const char* kSavePrompt =
    " `18[`17\x82"
    "crire cet article dans quel fichier`18] ";
inline constexpr const char* kSaveForbidden = "!@#$%^&*()_-=+][;',<>?`\"";
inline constexpr int kSaveNameMax = 11;

// The saved file's six head lines, without their line ends (code page 437).
std::vector<std::string> SavedHeadLines(const Text& author, const Text& subject, const Text& date);

// Where a saved article goes, and the files that it must never replace or
// shadow, wherever they really are.
struct SavePlaces {
  std::filesystem::path save_dir;   // typed names are relative to it
  std::filesystem::path data_file;  // the magazine being read
  std::filesystem::path work_dir;   // the reader's work directory
};
SavePlaces SavePlacesOf(const Magazine& mag);

// The file a typed name (code page 437) stands for, converted to UTF-8 for
// the file system; empty when the name is refused: it is only blanks, it
// lies in the work directory, or it names (in any case) the magazine,
// "VELMORA.DAT" or "TEMP" in the magazine's directory or in the save
// directory, where the next start would take it for the magazine or for its
// work directory.
std::filesystem::path SaveTarget(const SavePlaces& places, const Text& name);

// Asks for the name and saves; the status bar is drawn again afterwards and
// the page is left as it was.
void SaveArticleAs(Reading& reading, ViewerState& s);

}  // namespace velmora
