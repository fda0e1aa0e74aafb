#include "shell/program.h"

#include <exception>
#include <optional>

#include "base/failure.h"
#include "menus/article_list.h"
#include "menus/division_menu.h"
#include "screen/codes.h"
#include "shell/messages.h"
#include "viewer/viewer.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

// The state of one run: what the screens work with, and what only the run
// itself knows of (whether the exit handler is due, the directory's lock).
// One object per run, so tests can run the program many times in a process.
struct Run {
  Run(Platform platform, std::filesystem::path base_dir)
      : con(platform), fader(con), mag(std::move(base_dir)) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Console con;
  Fader fader;
  Magazine mag;
  Reading reading{con, fader, mag};
  bool handler_installed = false;
  DirLock dir_lock;  // held from start-up until the run is over

  const std::filesystem::path& base() const { return mag.base(); }
};

// From the division menu to the article list to the viewer, until the quit
// item (or a division that carries the quit label's text) is picked.
void MainLoop(Run& run) {
  DivisionMenu divisions;  // keeps its position from one pass to the next
  for (;;) {
    const std::optional<Text> division = divisions.Pick(run.reading);
    if (!division || *division == run.mag.ReadLanguageLine(1)) return;
    const int32_t article = ArticleListMenu(run.reading, *division);
    if (article != 0) ViewArticle(run.reading, article);
  }
}

// Start-up from the data file's check to the main loop.  `message` is set
// when it ends with a message of its own before taking the screen over.
void Start(Run& run, bool& message) {
  Magazine& mag = run.mag;
  Console& con = run.con;
  const std::filesystem::path data = FindDataFile(run.base());
  if (data.empty()) {
    message = true;
    WriteLnCodes(con, kBanner);
    WriteLnCodes(con, kMissingFileMessage);
    EndProgram(0);
  }
  // Before TEMP is touched: two readers would share its work files.
  if (!run.dir_lock.TryLock(run.base())) {
    message = true;
    WriteLnCodes(con, kBanner);
    WriteLnCodes(con, kBusyMessage);
    EndProgram(kBusyStatus);
  }
  con.platform().display.Acquire();
  run.fader.SavePalette();
  WriteCodes(con, kLoadingMessage);
  con.Present();
  MakeWorkDir(run.base());
  run.handler_installed = true;
  // A break or a signal is answered during every long read of the magazine.
  mag.SetReadCheck([&con] { con.PollBreak(); });
  mag.Load(data);

  run.fader.FadeOut();
  con.ClearWindow();
  run.fader.HideCursor();
  ShowScreen(run.reading, kTitleScreen);
  run.fader.FadeIn();
  con.GetKey();
  run.fader.FadeOut();
  con.UseWholeScreen();
  con.ClearWindow();
  ShowScreen(run.reading, kMainMenuScreen);
  run.fader.FadeIn();
  MainLoop(run);
}

// Restores the screen, closes the files and clears the work directory.  With
// `quiet` (the program was told to end by a signal) no fade is waited for.
void ExitHandler(Run& run, bool quiet) {
  Console& con = run.con;
  con.SetBreakChecks(false);
  if (!quiet) run.fader.FadeOut();
  run.fader.ShowCursor();
  run.mag.CloseFiles();
  ClearWorkDir(run.base());
  con.UseWholeScreen();
  SetColors(con, kNormalColors);
  con.ClearWindow();
  WriteLnCodes(con, kBanner);
  if (quiet) {
    con.model().palette = run.fader.SavedPalette();
  } else {
    run.fader.FadeIn();
  }
}

}  // namespace

RunResult RunProgram(Platform platform, const std::filesystem::path& base_dir) {
  Run run(platform, base_dir);
  RunResult result;
  std::optional<FileFailure> failure;
  bool quiet = false;
  bool message = false;
  std::exception_ptr unexpected;
  const int start_row = run.con.model().cursor_row;
  try {
    Start(run, message);
  } catch (const ProgramEnd& end) {
    result.status = end.status;
    quiet = end.quiet;
  } catch (const FileFailure& f) {
    result.status = f.code;
    failure = f;
  } catch (...) {
    // A fault of the program itself: the work directory is still cleared
    // and the screen restored before the fault goes on to the caller.
    unexpected = std::current_exception();
    quiet = true;
  }
  int first_row = 1, last_row = 0;
  if (run.handler_installed) {
    run.handler_installed = false;
    try {
      ExitHandler(run, quiet);
      last_row = 1;  // the banner
    } catch (const FileFailure& f) {
      result.status = f.code;
      failure = f;
    } catch (const ProgramEnd&) {
      // A break inside the handler changes nothing: the end is under way.
    }
  } else if (message) {
    last_row = run.con.model().cursor_row - 1;
    first_row = std::max(1, std::min(start_row, last_row - 1));
  }
  if (failure) result.report = FailureReport(*failure);
  platform.display.Release(run.con.model(), first_row, last_row);
  if (unexpected) std::rethrow_exception(unexpected);
  return result;
}

}  // namespace velmora
