#include "shell/program.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "base/cp437.h"
#include "base/failure.h"
#include "base/printable.h"
#include "menus/article_list.h"
#include "menus/division_menu.h"
#include "os/file.h"
#include "screen/codes.h"
#include "screen/keys.h"
#include "shelf/discovery.h"
#include "shelf/shelf_index.h"
#include "shelf/shelf_screen.h"
#include "shelf/shelf_search.h"
#include "shell/command_line.h"
#include "shell/issue_search.h"
#include "shell/locate.h"
#include "shell/messages.h"
#include "viewer/find_in_article.h"
#include "viewer/viewer.h"
#include "workdir/archive.h"
#include "workdir/workdir.h"

namespace velmora {
namespace {

// The state of one run: what the screens work with, and what only the run
// itself knows of (whether the exit handler is due).  The work directory
// serves the magazine's work files.  One object per run, so tests can run the program many
// times in a process.
struct Run {
  Run(Platform platform, std::filesystem::path base_dir)
      : con(platform), fader(con), mag(std::move(base_dir), &work_dir) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Console con;
  Fader fader;
  WorkDir work_dir;  // made before the magazine, gone after it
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
  con.PutText(std::string_view(PrintableCp437(given)));
  WriteLnCodes(con, kNotFoundSuffix);
  EndProgram(kUsageStatus);
}

// Start-up's scan of the issue, shown a magazine as it is unpacked.
struct ScanWhileWriting final : ByteSink {
  void Bytes(const uint8_t* bytes, size_t size) override { scan.Feed(bytes, size); }
  IssueScanOfBytes scan;
};

// An article to open at once, at a line, instead of the title screen and
// the menus (a result of the search across the shelf).
struct OpenAt {
  int32_t article = 0;
  int32_t line = 0;
  TextMatch match;
};

// From the magazine found to the main loop's end: loading, the title
// screen, the main loop (or only the article `at` names, when given).  The
// display is the run's already.
void OpenIssue(Run& run, const RunOptions& o, Located& where, bool from_shelf,
               const OpenAt* at = nullptr) {
  Magazine& mag = run.mag;
  Console& con = run.con;
  if (!from_shelf) {
    WriteCodes(con, kLoadingMessage);
    con.Present();
  }
  // Without a PATH the work files go beside the magazine when they can;
  // with one, the run keeps them in a directory of its own.
  if (o.path) {
    run.work_dir.OpenPrivate();
  } else {
    run.work_dir.OpenBeside(run.base());
  }
  run.handler_installed = true;
  // A break or a signal is answered during every long read of the magazine.
  mag.SetReadCheck([&con] { con.PollBreak(); });
  if (where.kind == Located::Kind::kMember) {
    // The count and the index are found as the member is written.
    ScanWhileWriting scan;
    const bool whole = UnpackMember(
        where.opened, where.member, run.work_dir, kDataFileName, [&con] { con.PollBreak(); },
        &scan);
    where.opened.Close();
    mag.LoadWorkFile(kDataFileName, whole ? &scan.scan : nullptr);
  } else {
    mag.Load(where.file, std::move(where.opened), !from_shelf && o.layout ? &*o.layout : nullptr);
  }

  run.fader.FadeOut();
  con.UseWholeScreen();
  con.ClearWindow();
  run.fader.HideCursor();
  if (at) {
    run.OpenPlaces(o);
    if (at->article >= 1 && at->article <= mag.ArticleCount)
      ViewArticle(run.reading, at->article, ViewStart{at->line, at->match, nullptr});
    return;
  }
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

// The display taken over, the palette saved, the exit handler due.
void TakeScreen(Run& run, const RunOptions& o) {
  run.con.platform().display.Acquire();
  run.fader.SetInstant(o.no_fades);
  run.fader.SavePalette();
}

// The shelf's look at its issues, through the index when there is one,
// going on a file at a time between the shelf's keys.  Once the look is
// whole, the index forgets what was not seen in it.
class ShelfWork {
 public:
  ShelfWork(Run& run, const RunOptions& o, const std::filesystem::path& root)
      : root_(root),
        index_(o.cache_dir ? OpenShelfIndex(*o.cache_dir) : nullptr),
        look_(root, Options(run, meanwhile)) {}

  ShelfIndex* index() const { return index_.get(); }
  bool done() const { return look_.done(); }
  // What is done between the blocks of a file while it is read (besides
  // answering a break).
  std::function<void()> meanwhile;

  std::vector<ShelfEntry> Walk() {
    std::vector<ShelfEntry> found = look_.Walk();
    Over();
    return found;
  }
  // Reads one more file; false once there was none left.
  bool Next(std::vector<ShelfEntry>& found) {
    const bool read = look_.Step(found);
    Over();
    return read;
  }
  // How many files have been read of those to read, as "read/to read".
  std::string FilesRead() const {
    return std::to_string(look_.files_read()) + "/" + std::to_string(look_.files_to_read());
  }
  // The status row's line while the look goes on (empty once it is over).
  Text Progress() const {
    if (done()) return Text();
    std::string line = index_ ? " indexation : " : " lecture : ";
    line += FilesRead();
    line +=
        " fichiers   Entr\x82"
        "e: lire   /: chercher   Echap: quitter";
    return Text(line);
  }

 private:
  ShelfOptions Options(Run& run, const std::function<void()>& also) {
    ShelfOptions options;
    options.memory = index_.get();
    options.poll = [&con = run.con, &also] {
      con.PollBreak();
      if (also) also();
    };
    return options;
  }
  void Over() {
    if (!done() || forgotten_) return;
    forgotten_ = true;
    if (index_) index_->Forget(root_);
  }

  std::filesystem::path root_;
  std::unique_ptr<ShelfIndex> index_;
  ShelfLook look_;
  bool forgotten_ = false;
};

void RunShelf(Run& run, const RunOptions& o, std::vector<ShelfEntry>& entries, ShelfWork& work);

// Start-up from finding the magazine to the main loop, or to the shelf.
void Start(Run& run, const RunOptions& o, Early& early) {
  Located where = LocateMagazine(o);
  if (where.kind == Located::Kind::kSeveral ||
      (where.kind == Located::Kind::kMissing && o.path && !o.member)) {
    ShelfWork work(run, o, o.base_dir / os::PathOf(*o.path));
    std::vector<ShelfEntry> shelf = work.Walk();
    // The screen is taken with the first issue found: a PATH with none
    // below it is reported as missing, on the screen as it is.
    while (shelf.empty() && work.Next(shelf)) {
    }
    if (!shelf.empty()) {
      TakeScreen(run, o);
      run.handler_installed = true;
      std::stable_sort(shelf.begin(), shelf.end(), ShelfOrder);
      RunShelf(run, o, shelf, work);
      return;
    }
    where.kind = Located::Kind::kMissing;
  }
  if (where.kind == Located::Kind::kMissing) Missing(run, o, early);
  TakeScreen(run, o);
  OpenIssue(run, o, where, false);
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
  run.work_dir.Clear();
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

// One issue from the shelf, in a run of its own on the shelf's screen: its
// own private work directory, removed however the issue is left.  Returns
// what the shelf's status row says of an issue that could not be read
// (empty when it was read and left by its quit item).  A break goes on
// through, the issue cleared first.
Text ReadFromShelf(Run& shelf, const RunOptions& o, const ShelfEntry& e, bool resume,
                   const OpenAt* at = nullptr) {
  Run run(shelf.con.platform(), o.base_dir);
  run.con.model() = shelf.con.model();
  run.fader.SetInstant(o.no_fades);
  run.fader.SetSaved(shelf.fader.SavedPalette());
  RunOptions io = o;
  io.path = e.path.string();
  io.member = e.member.empty() ? std::nullopt : std::optional<std::string>(e.member);
  io.resume = resume;
  // Whichever way the issue ends, its place is kept, its files closed and
  // its work directory removed, and the shelf takes the screen as it is.
  struct Leave {
    Run& run;
    Run& shelf;
    ~Leave() {
      try {
        run.KeepPlace();
      } catch (...) {
        // A place that cannot be kept is no reason to stop here.
      }
      run.mag.CloseFilesQuietly();
      run.work_dir.ClearQuietly();
      shelf.con.model() = run.con.model();
    }
  } leave{run, shelf};
  const auto named = [&e] {
    std::string name = e.path.string();
    if (!e.member.empty()) name += " " + e.member;
    return Text(kNotFoundPrefix) + PrintableCp437(name);
  };
  try {
    Located where = LocateMagazine(io);
    if (where.kind != Located::Kind::kFile && where.kind != Located::Kind::kMember)
      return named() + kNotFoundSuffix;
    OpenIssue(run, io, where, true, at);
    run.fader.FadeOut();
  } catch (const FileFailure& f) {
    // A call cut short by a break: the end is that break's.
    if (f.code == err::kGeneral) run.con.PollBreak();
    std::string report = FailureReport(f);
    while (!report.empty() && report.back() == '\n') report.pop_back();
    return Text(kNotFoundPrefix) + PrintableCp437(report);
  } catch (const ArchiveFault& f) {
    return named() + ArchiveFaultText(f.kind);
  }
  return Text();
}

// The places kept, the last read first.
std::vector<KeptPlace> KeptPlaces(PlaceStore* store) {
  std::vector<KeptPlace> places;
  const std::optional<std::string> text = store ? store->Load() : std::nullopt;
  if (!text || ParsePlaces(*text, places) != PlacesText::kRead) places.clear();
  return places;
}

// The issue read last, of those on the shelf (0: none).  While the look
// may still find issues (`whole` false), only the issue read last of all
// counts: it may be one of those not found yet.
int32_t LastRead(const std::vector<KeptPlace>& places, const std::vector<ShelfEntry>& entries,
                 bool whole) {
  for (const KeptPlace& p : places) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].content_id == p.issue) return static_cast<int32_t>(i + 1);
    if (!whole) break;
  }
  return 0;
}

// The search while the look goes on: the issues on the shelf when it
// began, through the index or the scan, then each issue the look finds
// meanwhile, as it is found (added to `searched`, and to `arrived` for the
// shelf).
class SearchWhileLooking final : public ShelfSource {
 public:
  SearchWhileLooking(std::unique_ptr<ShelfSource> known, ShelfWork& work,
                     std::vector<ShelfEntry>& searched, const ShelfQuery& query,
                     std::vector<ShelfEntry>& arrived)
      : known_(std::move(known)),
        work_(work),
        searched_(searched),
        query_(query),
        arrived_(arrived) {}

  bool Step(const std::function<void(ShelfHit)>& hit) override {
    if (known_) {
      if (known_->Step(hit)) return true;
      done_ = known_->Done();
      known_.reset();  // done with the index before it learns more
      return !work_.done();
    }
    std::vector<ShelfEntry> found;
    const bool more = work_.Next(found) && !work_.done();
    for (ShelfEntry& e : found) {
      searched_.push_back(e);
      arrived_.push_back(std::move(e));
      SearchIssue(searched_.back(), static_cast<int32_t>(searched_.size()), query_, hit);
      ++done_;
    }
    return more;
  }
  int32_t Done() const override { return known_ ? known_->Done() : done_; }
  std::string FilesRead() const override {
    return work_.done() ? std::string() : work_.FilesRead();
  }

 private:
  std::unique_ptr<ShelfSource> known_;
  ShelfWork& work_;
  std::vector<ShelfEntry>& searched_;
  const ShelfQuery& query_;
  std::vector<ShelfEntry>& arrived_;
  int32_t done_ = 0;
};

// "/" on the shelf: the query on the status row, then its results.  The
// look goes on while the search runs, so that every issue is searched.
void Search(Run& run, const RunOptions& o, ShelfScreen& screen,
            const std::vector<ShelfEntry>& entries, ShelfWork& work) {
  const Text typed = AskForWord(run.reading);
  const ShelfQuery query(typed);
  if (!query.empty()) {
    std::vector<ShelfEntry> searched = entries, arrived;
    ShelfIndex* index = work.index();
    SearchShelf(
        run.con, run.fader, searched, query,
        [&]() -> std::unique_ptr<ShelfSource> {
          std::unique_ptr<ShelfSource> source = index ? index->Search(searched, query) : nullptr;
          if (!source) source = ScanShelf(searched, query);
          if (work.done()) return source;
          return std::make_unique<SearchWhileLooking>(std::move(source), work, searched, query,
                                                      arrived);
        },
        [&](const ShelfHit& hit) {
          const OpenAt at{hit.article, hit.line, hit.match.first};
          run.con.Present();
          return ReadFromShelf(run, o, searched[static_cast<size_t>(hit.issue - 1)], false, &at);
        });
    screen.Add(std::move(arrived));
    screen.SetProgress(work.Progress());
    screen.SetCurrent(screen.current());
    screen.SetStatus(Text());
    run.fader.FadeOut();
  }
  screen.Draw();
  run.fader.FadeIn();
}

void RunShelf(Run& run, const RunOptions& o, std::vector<ShelfEntry>& entries, ShelfWork& work) {
  ShelfScreen screen(run.con, Text(PrintableCp437(*o.path)), entries);
  // A file more of the look, between keys.
  const auto look_on = [&work, &screen] {
    std::vector<ShelfEntry> found;
    const bool more = work.Next(found) && !work.done();
    screen.Add(std::move(found));
    screen.SetProgress(work.Progress());
    return more;
  };
  // The same on the shelf's keys: a long file (an archive of many issues)
  // lets the highlight move while it is read.
  const std::function<bool()> look_on_keys = [&work, &screen, &look_on] {
    work.meanwhile = [&screen] { screen.MovesMeanwhile(); };
    const bool more = look_on();
    work.meanwhile = nullptr;
    return more;
  };
  const auto show = [&run, &screen] {
    run.fader.FadeOut();
    run.fader.HideCursor();
    screen.Draw();
    run.fader.FadeIn();
  };
  screen.SetProgress(work.Progress());
  show();
  for (;;) {
    const ShelfScreen::Choice choice = screen.Pick(work.done() ? nullptr : look_on_keys);
    if (choice == ShelfScreen::Choice::kLeave) return;
    bool resume = false;
    if (choice == ShelfScreen::Choice::kResume) {
      // The issue read last may be among those not found yet: the look
      // goes on until it is found (or the look is over), or a key comes.
      const std::vector<KeptPlace> places = KeptPlaces(o.places);
      int32_t last = LastRead(places, entries, work.done());
      while (last == 0 && !places.empty() && !work.done() && !run.con.WaitForKey(0)) {
        look_on();
        screen.Draw();
        last = LastRead(places, entries, work.done());
      }
      if (last == 0) continue;
      screen.SetCurrent(last);
      resume = true;
    }
    if (choice == ShelfScreen::Choice::kSearch) {
      Search(run, o, screen, entries, work);
      continue;
    }
    screen.SetStatus(Text(kLoadingMessage));
    run.con.Present();
    const Text fault = ReadFromShelf(run, o, entries[screen.current() - 1], resume);
    screen.SetStatus(fault);
    show();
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
        run.con.PutText(std::string_view(PrintableCp437(options.path.value_or(""))));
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
  if (run.work_dir.IsPrivate()) run.work_dir.ClearQuietly();
  if (failure) result.report = FailureReport(*failure);
  result.listing = early.listing;
  result.notice = early.notice;
  const std::vector<std::filesystem::path>& tried = run.work_dir.Tried();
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
