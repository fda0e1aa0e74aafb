#include "shell/program.h"

#include <exception>
#include <optional>

#include "base/failure.h"
#include "menus/article_list.h"
#include "menus/division_menu.h"
#include "screen/codes.h"
#include "shell/context.h"
#include "viewer/viewer.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

void WholeScreen(Console& con) { con.SetWindow(1, 1, kScreenCols, kScreenRows); }

void MainLoop(Context& ctx) {
  for (;;) {
    ctx.ChosenDivision = DivisionMenu(ctx);
    if (ctx.ChosenDivision == ctx.mag.ReadLanguageLine(1)) EndProgram(0);
    ctx.ChosenArticle = ArticleListMenu(ctx, ctx.ChosenDivision);
    if (ctx.ChosenArticle != 0) ViewArticle(ctx, ctx.ChosenArticle);
  }
}

// Start-up from the data file's check to the main loop.  `message` is set
// when it ends with a message of its own before taking the screen over.
void Start(Context& ctx, bool& message) {
  Magazine& mag = ctx.mag;
  Console& con = ctx.con;
  const std::filesystem::path data = FindDataFile(ctx.base());
  if (data.empty()) {
    message = true;
    WriteLnCodes(con, kBanner);
    WriteLnCodes(con, kMissingFileMessage);
    EndProgram(0);
  }
  // Before TEMP is touched: two readers would share its work files.
  if (!ctx.dir_lock.TryLock(ctx.base())) {
    message = true;
    WriteLnCodes(con, kBanner);
    WriteLnCodes(con, kBusyMessage);
    EndProgram(kBusyStatus);
  }
  con.platform().display.Acquire();
  ctx.fader.SavePalette();
  WriteCodes(con, kLoadingMessage);
  con.Present();
  MakeWorkDir(ctx.base());
  ctx.handler_installed = true;
  ctx.DivTop = 1;
  ctx.DivSel = 1;
  LoadMagazine(ctx, data);

  ctx.fader.FadeOut();
  con.ClearWindow();
  ctx.fader.HideCursor();
  mag.ShowScreen(con, kTitleSkip, kTitleLines);
  ctx.fader.FadeIn();
  con.GetKey();
  ctx.fader.FadeOut();
  WholeScreen(con);
  con.ClearWindow();
  mag.ShowScreen(con, kMainMenuSkip, kMainMenuLines);
  ctx.fader.FadeIn();
  MainLoop(ctx);
}

// Restores the screen, closes the files and clears the work directory.  With
// `quiet` (the program was told to end by a signal) no fade is waited for.
void ExitHandler(Context& ctx, bool quiet) {
  Console& con = ctx.con;
  con.SetBreakChecks(false);
  if (!quiet) ctx.fader.FadeOut();
  ctx.fader.ShowCursor();
  if (ctx.mag.LangFile.IsOpen()) ctx.mag.LangFile.Close();
  if (ctx.mag.MagFile.IsOpen()) ctx.mag.MagFile.Close();
  ClearWorkDir(ctx.base());
  WholeScreen(con);
  SetColors(con, 7, 0);
  con.ClearWindow();
  WriteLnCodes(con, kBanner);
  if (quiet) {
    con.model().palette = ctx.fader.SavedPalette();
  } else {
    ctx.fader.FadeIn();
  }
}

}  // namespace

void LoadMagazine(Context& ctx, const std::filesystem::path& data) {
  Magazine& mag = ctx.mag;
  // A break or a signal is answered during every long read of the magazine.
  mag.MagFile.SetReadCheck([&con = ctx.con] { con.PollBreak(); });
  mag.MagFile.Open(data);
  mag.MagFile.Read(mag.LineBuf);
  mag.IssueLabel = mag.LineBuf;
  mag.CountArticles();
  mag.MagFile.Seek(0);
  mag.ExtractSection(kLanguageFileName, "language");
  mag.LangFile.Open(mag.WorkFilePath(kLanguageFileName));
  mag.BuildArticleIndex();
  mag.LoadDivisions();
}

RunResult RunProgram(Platform platform, const std::filesystem::path& base_dir) {
  Context ctx(platform, base_dir);
  RunResult result;
  std::optional<FileFailure> failure;
  bool quiet = false;
  bool message = false;
  std::exception_ptr unexpected;
  const int start_row = ctx.con.model().cursor_row;
  try {
    Start(ctx, message);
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
  if (ctx.handler_installed) {
    ctx.handler_installed = false;
    try {
      ExitHandler(ctx, quiet);
      last_row = 1;  // the banner
    } catch (const FileFailure& f) {
      result.status = f.code;
      failure = f;
    } catch (const ProgramEnd&) {
      // A break inside the handler changes nothing: the end is under way.
    }
  } else if (message) {
    last_row = ctx.con.model().cursor_row - 1;
    first_row = std::max(1, std::min(start_row, last_row - 1));
  }
  if (failure) result.report = FailureReport(*failure);
  platform.display.Release(ctx.con.model(), first_row, last_row);
  if (unexpected) std::rethrow_exception(unexpected);
  return result;
}

}  // namespace velmora
