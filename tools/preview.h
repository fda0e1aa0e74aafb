// `velmora-mag preview SOURCE_DIR [--screen NAME | --article N]`: the issue
// built in memory and shown in the terminal as the reader draws it, built
// and drawn again whenever one of its files changes.
//
// The frame is a pure function of the built issue, where the producer is
// and the time (PreviewFrame); the keys move that place (PreviewKey).  The
// loop around them owns the screen, the keys and the watch on the files.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "export.h"
#include "reader_view.h"
#include "screen/backend.h"
#include "source_files.h"

namespace velmora::tool {

// The issue as its sources build now: the reader's view, or the build's
// errors when it does not build.
struct PreviewIssue {
  ReaderView view;  // bodies included
  std::vector<std::string> errors;
};
PreviewIssue BuildPreview(const SourceFiles& files);

// What is on view: the four screens (title, header, main menu, help, in
// the order of the file), then the articles; `top` is the page's first row
// in an article.
struct PreviewPlace {
  int view = 0;
  int top = 0;
  friend bool operator==(const PreviewPlace&, const PreviewPlace&) = default;
};
inline constexpr int kPreviewScreens = 4;
inline constexpr int kPreviewMenu = 2;
inline constexpr int kPreviewHelp = 3;

// The whole screen for the place: a screen as the reader shows it (the
// main menu with its division menu and first list drawn in), an article as
// the viewer shows it (header, page, status bar), or the build's errors.
Rows PreviewFrame(const PreviewIssue& issue, const PreviewPlace& place, TimeOfDay now);

// The reader's keys on the preview: "]" and "[" (or Right and Left) the
// next and previous screen or article, Enter on from the title and the
// menu, F1 or "?" the help, the arrows, Page Up and Down, Home and End
// move the page, Escape back to the main menu and from there out.
// `extended`: `key` is a scan code.  The place is kept inside the issue.
struct PreviewMove {
  PreviewPlace place;
  bool quit = false;
};
PreviewMove PreviewKey(const PreviewIssue& issue, PreviewPlace place, uint8_t key, bool extended);
// The place brought inside an issue that has changed.
PreviewPlace KeepInside(const PreviewIssue& issue, PreviewPlace place);

int PreviewVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velmora::tool
