#include "shell/program.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "base/cp437.h"
#include "base/failure.h"
#include "base/printable.h"
#include "menus/article_list.h"
#include "menus/division_menu.h"
#include "screen/codes.h"
#include "screen/keys.h"
#include "shell/command_line.h"
#include "shell/issue_search.h"
#include "shell/locate.h"
#include "shell/messages.h"
#include "viewer/viewer.h"
#include "workdir/archive.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

// The state of one run: what the screens work with, and what only the run
// itself knows of (whether the exit handler is due).  The work directory is
// the magazine's.  One object per run, so tests can run the program many
// times in a process.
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
  DivisionMenu divisions;  // keeps its position from one pass to the next
  // The reader's place in this issue, kept between runs when `book` is.
  ReaderPlace place;
  std::optional<PlaceBook> book;

  const std::filesystem::path& base() const { return mag.base(); }

  // Reads this issue's kept place: the division menu goes where it was.
  void OpenPlaces(const RunOptions& o) {
    if (o.places == nullptr) return;
    book.emplace(o.places, mag.Fingerprint());
    reading.place = &place;
    place.keep = [this, follow = o.follow] {
      KeepPlace();
      if (follow) follow(place.article, place.line, true);
    };
    if (o.follow)
      place.moved = [this, follow = o.follow] { follow(place.article, place.line, false); };
    if (const std::optional<KeptPlace>& kept = book->Kept()) {
      divisions.SetPos(ListPos{kept->division_top, kept->division}, mag.DivisionCount);
      if (kept->article >= 1 && kept->article <= mag.ArticleCount) {
        place.article = kept->article;
        place.line = kept->line;
      }
    }
  }
  void KeepPlace() {
    if (!book) return;
    // The quit item is where a reader leaves from, not where to come back
    // to: the division above it is kept instead.
    ListPos at = divisions.pos();
    if (at.cur == mag.DivisionCount && at.cur > 1) {
      --at.cur;
      at.top = std::min(at.top, at.cur);
    }
    book->Keep(KeptPlace{0, at.top, at.cur, place.article, place.line});
  }
  // The article last read, at its line, from a black screen; false when
  // none is kept.
  bool Resume() {
    if (place.article < 1 || place.article > mag.ArticleCount) return false;
    fader.FadeOut();
    con.UseWholeScreen();
    con.ClearWindow();
    ViewArticle(reading, place.article, ViewStart{place.line, TextMatch(), nullptr});
    return true;
  }
};

// From the division menu to the article list to the viewer, until the quit
// item (or a division that carries the quit label's text) is picked.
void MainLoop(Run& run) {
  DivisionMenu& divisions = run.divisions;
  Reading& reading = run.reading;
  const auto search = [&divisions, &reading](uint8_t key) {
    if (key != key::kFind) return false;
    SearchIssue(reading, [&divisions, &reading] { divisions.Draw(reading); });
    return true;
  };
  divisions.other_keys = [&run, search](uint8_t key) {
    return key == key::kResume ? run.Resume() : search(key);
  };
  for (;;) {
    const std::optional<Text> division = divisions.Pick(reading);
    if (!division || *division == run.mag.ReadLanguageLine(1)) return;
    const int32_t article = ArticleListMenu(reading, *division, search);
    if (article != 0) ViewArticle(reading, article);
  }
}

// What start-up leaves for the caller when it ends before the screen is
// taken over.
struct Early {
  bool message = false;  // lines written on the unchanged screen
  std::string listing, notice;
};

// A name from the command line as the screen can show it: its characters
// in code page 437, "?" for those it lacks and for those Printable masks.
std::string ScreenName(std::string_view name) {
  const std::string masked = Printable(name);
  std::string_view rest = masked;
  std::string out;
  while (!rest.empty()) {
    char32_t cp = 0;
    const int n = DecodeUtf8(rest, cp);  // well-formed: Printable's result
    rest.remove_prefix(static_cast<size_t>(n));
    const std::optional<uint8_t> b = UnicodeToCp437(cp);
    out += b ? static_cast<char>(*b) : '?';
  }
  return out;
}

// The magazine named nothing that can be read: the banner and one line,
// from where the cursor stands, on the screen as it is.
[[noreturn]] void Missing(Run& run, const RunOptions& o, Early& early) {
  Console& con = run.con;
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

// Start-up's scan of the issue, shown a magazine as it is unpacked.
struct ScanWhileWriting final : ByteSink {
  void Bytes(const uint8_t* bytes, size_t size) override { scan.Feed(bytes, size); }
  IssueScanOfBytes scan;
};

// Start-up from finding the magazine to the main loop.
void Start(Run& run, const RunOptions& o, Early& early) {
  Magazine& mag = run.mag;
  Console& con = run.con;
  Located where = LocateMagazine(o);
  if (where.kind == Located::Kind::kMissing) Missing(run, o, early);
  if (where.kind == Located::Kind::kSeveral) {
    for (const std::string& name : where.names) early.listing += Printable(name) + "\n";
    early.notice = "velmora: " + Printable(*o.path) +
                   " holds several magazines (above); name one of them after it\n";
    EndProgram(kUsageStatus);
  }
  con.platform().display.Acquire();
  run.fader.SetInstant(o.no_fades);
  run.fader.SavePalette();
  WriteCodes(con, kLoadingMessage);
  con.Present();
  // Without a PATH the work files go beside the magazine when they can;
  // with one, the run keeps them in a directory of its own.
  if (o.path) {
    mag.work_dir.OpenPrivate();
  } else {
    mag.work_dir.OpenBeside(run.base());
  }
  run.handler_installed = true;
  // A break or a signal is answered during every long read of the magazine.
  mag.SetReadCheck([&con] { con.PollBreak(); });
  if (where.kind == Located::Kind::kMember) {
    // The count and the index are found as the member is written.
    ScanWhileWriting scan;
    const bool whole = UnpackMember(
        where.opened, where.member, mag.work_dir, kDataFileName, [&con] { con.PollBreak(); },
        &scan);
    where.opened.Close();
    mag.LoadWorkFile(kDataFileName, whole ? &scan.scan : nullptr);
  } else {
    mag.Load(where.file, std::move(where.opened));
  }

  run.fader.FadeOut();
  con.ClearWindow();
  run.fader.HideCursor();
  run.OpenPlaces(o);
  // A place asked for opens at once, over the title screen.
  if (o.open_at && o.open_at->article >= 1 && o.open_at->article <= mag.ArticleCount) {
    run.place.article = o.open_at->article;
    run.place.line = std::max(1, o.open_at->line);
    run.Resume();
    MainLoop(run);
    return;
  }
  ShowScreen(run.reading, kTitleScreen);
  run.fader.FadeIn();
  con.GetAnyKey();
  // The viewer, when asked to resume, draws the main menu screen as it
  // ends.
  if (!o.resume || !run.Resume()) {
    run.fader.FadeOut();
    con.UseWholeScreen();
    con.ClearWindow();
    ShowScreen(run.reading, kMainMenuScreen);
    run.fader.FadeIn();
  }
  MainLoop(run);
}

// Restores the screen, closes the files and clears the work directory.  With
// `quiet` (the program was told to end by a signal) no fade is waited for.
void ExitHandler(Run& run, bool quiet) {
  Console& con = run.con;
  con.SetBreakChecks(false);
  run.KeepPlace();
  if (!quiet) run.fader.FadeOut();
  run.fader.ShowCursor();
  run.mag.CloseFiles();
  run.mag.work_dir.Clear();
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
  RunOptions options;
  options.base_dir = base_dir;
  return RunProgram(platform, options);
}

RunResult RunProgram(Platform platform, const RunOptions& options) {
  Run run(platform, options.base_dir);
  RunResult result;
  std::optional<FileFailure> failure;
  std::optional<ArchiveFault> archive_fault;
  bool quiet = false;
  Early early;
  std::exception_ptr unexpected;
  const int start_row = run.con.model().cursor_row;
  try {
    Start(run, options, early);
  } catch (const ProgramEnd& end) {
    result.status = end.status;
    quiet = end.quiet;
  } catch (const FileFailure& f) {
    result.status = f.code;
    failure = f;
    // A call cut short by a break or a signal to end (the file layer no
    // longer retries it then): the end is that break's.
    if (f.code == err::kGeneral) {
      try {
        run.con.PollBreak();
      } catch (const ProgramEnd& end) {
        result.status = end.status;
        quiet = end.quiet;
        failure.reset();
      }
    }
  } catch (const ArchiveFault& f) {
    result.status = kUsageStatus;
    archive_fault = f;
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
      if (archive_fault) {
        // What was wrong with the archive, under the banner, as a PATH that
        // names no magazine is reported.
        WriteCodes(run.con, kNotFoundPrefix);
        run.con.PutText(std::string_view(ScreenName(options.path.value_or(""))));
        WriteLnCodes(run.con, ArchiveFaultText(archive_fault->kind));
        last_row = 2;
      }
    } catch (const FileFailure& f) {
      result.status = f.code;
      failure = f;
    } catch (const ProgramEnd&) {
      // A break inside the handler changes nothing: the end is under way.
    }
  } else if (early.message) {
    last_row = run.con.model().cursor_row - 1;
    first_row = std::max(1, std::min(start_row, last_row - 1));
  }
  // A private work directory goes at every end, the handler's or not.
  if (run.mag.work_dir.IsPrivate()) run.mag.work_dir.ClearQuietly();
  if (failure) result.report = FailureReport(*failure);
  result.listing = early.listing;
  result.notice = early.notice;
  const std::vector<std::filesystem::path>& tried = run.mag.work_dir.Tried();
  if (failure && failure->place.subsystem == workdir_place::kMakeDir.subsystem &&
      failure->place.operation == workdir_place::kMakeDir.operation && !tried.empty()) {
    result.notice += "velmora: no work directory could be made in " + Printable(tried[0].string());
    for (size_t i = 1; i < tried.size(); ++i)
      result.notice += " nor in " + Printable(tried[i].string());
    result.notice += "\n";
  }
  platform.display.Release(run.con.model(), first_row, last_row);
  if (unexpected) std::rethrow_exception(unexpected);
  return result;
}

}  // namespace velmora
