#include "shell/program.h"

#include <exception>
#include <optional>

#include "base/cp437.h"
#include "base/failure.h"
#include "menus/article_list.h"
#include "menus/division_menu.h"
#include "screen/codes.h"
#include "shell/command_line.h"
#include "shell/context.h"
#include "shell/locate.h"
#include "viewer/viewer.h"
#include "workdir/archive.h"
#include "workdir/workdir.h"

namespace velmora {
// LoadMagazine's steps once the data file is open as MagFile.
void LoadOpenMagazine(Context& ctx);

namespace {

void WholeScreen(Console& con) {
  con.SetWindow(1, 1, kScreenCols, kScreenRows);
}

void MainLoop(Context& ctx) {
  for (;;) {
    ctx.ChosenDivision = DivisionMenu(ctx);
    if (ctx.ChosenDivision == ctx.mag.ReadLanguageLine(1)) EndProgram(0);
    ctx.ChosenArticle = ArticleListMenu(ctx, ctx.ChosenDivision);
    if (ctx.ChosenArticle != 0) ViewArticle(ctx, ctx.ChosenArticle);
  }
}

// What start-up leaves for the caller when it ends before the screen is
// taken over.
struct Early {
  bool message = false;  // lines written on the unchanged screen
  std::string listing, notice;
};

// A name from the command line as the screen can show it: its characters
// in code page 437, "?" for those it lacks and for control characters.
std::string ScreenName(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    char32_t cp = 0;
    int n = DecodeUtf8(name, cp);
    if (n <= 0) n = static_cast<int>(name.size());
    name.remove_prefix(static_cast<size_t>(n));
    const std::optional<uint8_t> b = cp < 0x20 || cp == 0x7F ? std::nullopt : UnicodeToCp437(cp);
    out += b ? static_cast<char>(*b) : '?';
  }
  return out;
}

// The magazine named nothing that can be read: the banner and one line,
// from where the cursor stands, on the screen as it is.
[[noreturn]] void Missing(Context& ctx, const RunOptions& o, Early& early) {
  Console& con = ctx.con;
  early.message = true;
  WriteLnCodes(con, kBanner);
  if (!o.path) {
    WriteLnCodes(con, kMissingFileMessage);
    EndProgram(0);
  }
  std::string given = *o.path;
  if (o.member) given += " " + *o.member;
  WriteCodes(con, kNotFoundPrefix);
  con.PutText(std::string_view(ScreenName(given)));
  WriteLnCodes(con, kNotFoundSuffix);
  EndProgram(kUsageStatus);
}

// Start-up from the data file's check to the main loop.
void Start(Context& ctx, const RunOptions& o, Early& early) {
  Magazine& mag = ctx.mag;
  Console& con = ctx.con;
  const Located where = LocateMagazine(o);
  if (where.kind == Located::Kind::kMissing) Missing(ctx, o, early);
  if (where.kind == Located::Kind::kSeveral) {
    for (const std::string& name : where.names) early.listing += Printable(name) + "\n";
    early.notice = "velmora: " + Printable(*o.path) +
                   " holds several magazines (above); name one of them after it\n";
    EndProgram(kUsageStatus);
  }
  con.platform().display.Acquire();
  ctx.fader.SetInstant(o.no_fades);
  ctx.fader.SavePalette();
  WriteCodes(con, kLoadingMessage);
  con.Present();
  // Without a PATH the work files go beside the magazine when they can;
  // with one, the run keeps them in a directory of its own.
  if (o.path) {
    mag.work_dir.OpenPrivate();
  } else {
    mag.work_dir.OpenBeside(ctx.base());
  }
  ctx.handler_installed = true;
  ctx.DivTop = 1;
  ctx.DivSel = 1;
  if (where.kind == Located::Kind::kMember) {
    UnpackMember(where.file, where.member, mag.work_dir, kDataFileName,
                 [&con] { con.PollBreak(); });
    mag.OpenWorkFile(mag.MagFile, kDataFileName);
    mag.DataPath = mag.WorkFilePath(kDataFileName);
    LoadOpenMagazine(ctx);
  } else {
    LoadMagazine(ctx, where.file);
  }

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
  ctx.mag.work_dir.Clear();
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
  ctx.mag.MagFile.Open(data);
  ctx.mag.DataPath = data;
  LoadOpenMagazine(ctx);
}

void LoadOpenMagazine(Context& ctx) {
  Magazine& mag = ctx.mag;
  // A break or a signal is answered during every long read of the magazine.
  mag.MagFile.SetReadCheck([&con = ctx.con] { con.PollBreak(); });
  mag.MagFile.Read(mag.LineBuf);
  mag.IssueLabel = mag.LineBuf;
  mag.CountArticles();
  mag.MagFile.Seek(0);
  mag.ExtractSection(kLanguageFileName, "language");
  mag.OpenWorkFile(mag.LangFile, kLanguageFileName);
  mag.BuildArticleIndex();
  mag.LoadDivisions();
}

RunResult RunProgram(Platform platform, const std::filesystem::path& base_dir) {
  RunOptions options;
  options.base_dir = base_dir;
  return RunProgram(platform, options);
}

RunResult RunProgram(Platform platform, const RunOptions& options) {
  Context ctx(platform, options.base_dir);
  RunResult result;
  std::optional<FileFailure> failure;
  bool quiet = false;
  Early early;
  std::exception_ptr unexpected;
  const int start_row = ctx.con.model().cursor_row;
  try {
    Start(ctx, options, early);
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
  } else if (early.message) {
    last_row = ctx.con.model().cursor_row - 1;
    first_row = std::max(1, std::min(start_row, last_row - 1));
  }
  // A private work directory goes at every end, the handler's or not.
  if (ctx.mag.work_dir.IsPrivate()) ctx.mag.work_dir.ClearQuietly();
  if (failure) result.report = FailureReport(*failure);
  result.listing = early.listing;
  result.notice = early.notice;
  platform.display.Release(ctx.con.model(), first_row, last_row);
  if (unexpected) std::rethrow_exception(unexpected);
  return result;
}

}  // namespace velmora
