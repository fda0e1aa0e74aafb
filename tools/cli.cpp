/*
 * Runs the velmora-mag command line: RunTool takes the first argument as a verb and hands the rest
 * to that verb's function. Each verb parses its own options, vets the input path with
 * InputProblem, does its work and reports on `out` and `err`. The verb's function returns the exit
 * status. Argument mistakes go through Usage, and other failures print "velmora-mag: ..." and
 * return 1, or 2 in check, whose status 2 also means errors. CannotRead reads errno, so it must be
 * called right after the stream operation that failed, before anything else can reset errno. Every
 * written file goes through ReplaceFile, whose nonzero result is an error number given to Reason.
 */
#include "cli.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "art_files.h"
#include "base/file_replacer.h"
#include "base/printable.h"
#include "base/text.h"
#include "build.h"
#include "check.h"
#include "export.h"
#include "preview.h"
#include "reader_view.h"
#include "site.h"
#include "source_check.h"
#include "source_files.h"
#include "unpack.h"
#include "web_page.h"

namespace velmora::tool {
namespace {

// Every verb's argument problems pass through here, and its result is returned unchanged as that
// verb's exit status.
int Usage(std::ostream& err, const std::string& problem) {
  return UsageError(err, problem);
}

// "cannot read FILE: why", after a stream failed to open or read it.
std::string CannotRead(const std::filesystem::path& file) {
  // errno is saved before any other call, since building the message or asking ReadProblemReason
  // may overwrite it. The explanation comes first from ReadProblemReason, then from the saved
  // errno, and last from the generic "a read failed" when errno was 0.
  const int e = errno;
  std::string why = ReadProblemReason(file);
  if (why.empty()) why = e != 0 ? Reason(e) : "a read failed";
  return "cannot read " + file.string() + ": " + why;
}

// A directory that holds a manifest: sources, for check and export.  Any
// other directory is refused as no regular file.
bool IsSourceDir(const std::string& path) {
  // The error_code overloads make a path that cannot be inspected count as no source directory
  // instead of throwing. Such a path then falls through to the data-file checks of the calling
  // verb.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec) &&
         std::filesystem::exists(std::filesystem::path(path) / kManifestName, ec);
}

// unpack FILE DIR: streams the data file into source files under DIR, and takes exactly two
// arguments.
int UnpackVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, "unpack needs FILE DIR");
  // The input is vetted before it is opened, and any non-empty problem text stops the verb with
  // status 1.
  if (const std::string problem = InputProblem(args[0]); !problem.empty()) {
    Say(err, "velmora-mag: " + problem);
    return 1;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    Say(err, "velmora-mag: " + CannotRead(args[0]));
    return 1;
  }
  const std::filesystem::path dir(args[1]);
  std::error_code ec;
  // A DIR that does not exist yet, or is an empty directory, is accepted. Anything holding entries
  // is refused, so unpack never mixes its files with others.
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
    Say(err, "velmora-mag: " + dir.string() + " is not empty; unpack writes into a new directory");
    return 1;
  }
  // The file is read through a window of records; each source is written
  // as soon as it is complete, once every one of them is known to give its
  // records back.
  StreamRecords records(in);
  // The sink records the first path it could not write in `failed` and counts the files it wrote,
  // for the summary line.
  DirectorySink sink(dir);
  const UnpackOutcome r = UnpackTo(records, sink);
  // A read failure is reported first, as a CannotRead message, ahead of write failures and of the
  // outcome. The records were incomplete, so the outcome says nothing reliable.
  if (records.Failed()) {
    Say(err, "velmora-mag: " + CannotRead(args[0]));
    return 1;
  }
  if (!sink.failed.empty()) {
    Say(err, "velmora-mag: cannot write " + sink.failed);
    return 1;
  }
  // `written` false means no set of sources was found that builds back to the same records, so
  // nothing is reported as written.
  if (!r.written) {
    Say(err, "velmora-mag: " + args[0] + ": cannot write sources that give the same records");
    return 1;
  }
  // For example, "old-issue: 23 files". The parenthesis is added only when UnpackTo fell back to
  // the record layout described in the help text.
  Say(out, args[1] + ": " + std::to_string(sink.files()) + " files" +
               (r.records_layout
                    ? " (the file is not in the usual layout: records.txt lists every record)"
                    : ""));
  return 0;
}

// import-ans FILE.ans --screen NAME -o SCREEN_FILE
int ImportAnsVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The three values are filled from the arguments in any order. A repeated option keeps its last
  // value.
  std::string file, screen_name, output;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option given as the last argument has no value. Because it starts with '-', it falls to
    // the final branch and is reported as unexpected.
    if ((args[i] == "--screen" || args[i] == "-o") && i + 1 < args.size()) {
      (args[i] == "-o" ? output : screen_name) = args[i + 1];
      ++i;
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      return Usage(err, "import-ans: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (file.empty() || screen_name.empty() || output.empty())
    return Usage(err, "import-ans needs FILE.ans --screen title|menu|header|help -o SCREEN_FILE");
  // The screen name is matched exactly against kNamedScreens. Its span gives the rows and columns
  // the imported art must fit.
  const NamedScreen* screen = nullptr;
  for (const NamedScreen& s : kNamedScreens) {
    if (screen_name == s.name) screen = &s;
  }
  if (!screen)
    return Usage(
        err, "import-ans: --screen takes title, menu, header or help, not \"" + screen_name + "\"");
  if (const std::string problem = InputProblem(file); !problem.empty()) {
    Say(err, "velmora-mag: " + problem);
    return 1;
  }
  // The whole .ans file is read into memory, since ImportArt works on all its bytes at once.
  const std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) {
    Say(err, "velmora-mag: " + CannotRead(file));
    return 1;
  }
  const ArtImport art = ImportArt(*bytes, screen->span);
  // Informative lines, such as the SAUCE title, author and comments, go to `out`. Everything the
  // screen cannot keep goes to `err` as warnings, and none of it stops the import.
  for (const std::string& a : art.about) Say(out, file + ": " + a);
  for (const std::string& loss : art.losses) Say(err, file + ": warning: " + loss);
  // Art under the parts the reader draws over is reported against the output file and its row, in
  // the build's "FILE:ROW: warning:" form, so an editor can jump to it.
  for (const RowFinding& f : art.drawn_over) {
    Say(err, output + ":" + std::to_string(f.row) + ": warning: " + f.finding.message);
  }
  // The screen source is written whole through ReplaceFile, so a failure leaves any previous
  // SCREEN_FILE as it was.
  if (const int e = ReplaceFile(output, art.source); e != 0) {
    Say(err, "velmora-mag: cannot write " + output + ": " + Reason(e));
    return 1;
  }
  // For example, "title.txt: the title screen, 22 of 25 rows drawn", where 25 is the span's line
  // count.
  Say(out, output + ": the " + screen->name + " screen, " + std::to_string(art.rows) + " of " +
               std::to_string(screen->span.lines) + " rows drawn");
  return 0;
}

// check [--json] FILE|SOURCE_DIR: its statuses follow the report, 0 clean, 1 warnings only and 2
// errors. A file that cannot be read also gives 2.
int CheckVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file;
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return Usage(err, "check: unexpected argument \"" + a + "\"");
    }
  }
  if (file.empty()) return Usage(err, "check needs FILE or SOURCE_DIR");
  // A source directory is recognised before InputProblem runs, since only data files are vetted as
  // regular files. Its report gives the exit status directly.
  if (IsSourceDir(file)) {
    const SourceCheckReport r = CheckSources(DiskSourceFiles(file));
    if (json) {
      WriteSourceJson(out, file, r);
    } else {
      WriteSourceText(out, file, r);
    }
    return r.ExitStatus();
  }
  // Unreadable input returns 2 here rather than 1, matching the check's own status for a file it
  // cannot read.
  if (const std::string problem = InputProblem(file); !problem.empty()) {
    Say(err, "velmora-mag: " + problem);
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Say(err, "velmora-mag: " + CannotRead(file));
    return 2;
  }
  // The problems are printed as the checker gives them back, never all
  // held at once.
  Checker checker;
  // FeedStream hands every whole record to the checker in order. It returns the byte count of a
  // trailing partial record, and that count is given to Finish.
  const int64_t tail = FeedStream(in, checker);
  // bad() separates a real read error from the end-of-file state that normally ends FeedStream's
  // reading.
  if (in.bad()) {
    Say(err, "velmora-mag: error reading " + file);
    return 2;
  }
  // Finish is called once, after the last Feed. Replay is valid only after it.
  const CheckReport r = checker.Finish(tail);
  // `lost` means the temporary file that keeps the problems failed, so the counts and Replay would
  // fall short. The check stops here rather than print an incomplete report.
  if (r.lost) {
    Say(err, "velmora-mag: cannot keep the problems of " + file + " in a temporary file");
    return 2;
  }
  // The writers may call `each` more than once, and each call replays every problem from the
  // checker's temporary file. Replay's false result is not looked at here.
  const ProblemList each = [&](const ProblemSink& put) { checker.Replay(put); };
  if (json) {
    WriteJson(out, file, r, each);
  } else {
    WriteText(out, file, r, each);
  }
  return r.ExitStatus();
}

// The PageSink behind every export: it writes one page whole through ReplaceFile, says why on
// failure, and returns false so the stream can stop.
bool WritePage(const std::filesystem::path& dir, const std::string& name,
               const std::string& content, std::ostream& err) {
  if (const int e = ReplaceFile(dir / name, content); e != 0) {
    Say(err, "velmora-mag: cannot write " + (dir / name).string() + ": " + Reason(e));
    return false;
  }
  return true;
}

// --web: the reader's page with the issue put in (web_page.h).
int WebExport(const std::string& file, const std::string& page_path, std::ostream& out,
              std::ostream& err) {
  // The template is located before the data file is touched, so a missing "make web" build is
  // reported with how to make it.
  const std::filesystem::path tmpl_path = FindWebTemplate();
  if (tmpl_path.empty()) {
    err << "velmora-mag: the reader's web page (velmora-web.html) is not there; \"make web\" "
           "builds it (or set VELMORA_WEB_PAGE to it)\n";
    return 1;
  }
  // The template read, the data file open and its size are all tried before any is checked. The
  // message then names the template if it failed, otherwise the data file.
  const std::optional<std::string> tmpl = ReadWholeFile(tmpl_path);
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!in || ec || !tmpl) {
    Say(err, "velmora-mag: " + CannotRead(tmpl ? std::filesystem::path(file) : tmpl_path));
    return 1;
  }
  std::string label;
  // The label comes from record 0: its first byte is a length, capped at the bytes actually read
  // after it. For a record starting with byte 3 and "V01", n = min(3, 255) = 3 and the label is
  // "V01". For a 2-byte file with a length byte of 5, n = min(5, 1) = 1. An empty file leaves the
  // label empty.
  char record[Text::kRecordSize] = {};
  if (in.read(record, sizeof record) || in.gcount() > 0) {
    const auto n = std::min<std::streamsize>(static_cast<uint8_t>(record[0]), in.gcount() - 1);
    if (n > 0) label.assign(record + 1, static_cast<size_t>(n));
  }
  // A file of at most kWebEmbedLimit bytes is read whole and goes into the page. A larger one
  // passes an empty string, and the page then asks for the data file.
  const bool embed = static_cast<int64_t>(size) <= kWebEmbedLimit;
  std::optional<std::string> bytes;
  if (embed && !(bytes = ReadWholeFile(file))) {
    Say(err, "velmora-mag: " + CannotRead(file));
    return 1;
  }
  // MakeWebPage gives no page when the template lacks what it needs, which is reported as the
  // template not being the reader's page.
  const std::optional<std::string> page =
      MakeWebPage(*tmpl, label, static_cast<int64_t>(size), embed ? *bytes : std::string());
  if (!page) {
    Say(err, "velmora-mag: " + tmpl_path.string() + " is not the reader's web page");
    return 1;
  }
  if (const int e = ReplaceFile(page_path, *page); e != 0) {
    Say(err, "velmora-mag: cannot write " + page_path + ": " + Reason(e));
    return 1;
  }
  // The size is printed in whole kilobytes by integer division, so a 1536-byte page shows as "1
  // KB".
  Say(out, page_path + ": " + std::to_string(page->size() / 1024) + " KB, " +
               (embed ? "the issue inside" : "asks for the issue's file (too large to go inside)"));
  // The Content-Security-Policy sources are printed only when PolicySources finds any in the
  // finished page.
  if (const std::string sources = PolicySources(*page); !sources.empty())
    out << "  a host's Content-Security-Policy must allow: " << sources << "\n";
  return 0;
}

// export FILE with any of --html, --text, --ans and --web, or export --site OUTDIR PATH...
int ExportVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // --site is recognised only as the first argument. Everything after OUTDIR is taken as paths,
  // even text that looks like an option.
  if (!args.empty() && args[0] == "--site") {
    if (args.size() < 3) return Usage(err, "export --site needs OUTDIR and PATH...");
    return ExportSite(args[1], std::vector<std::string>(args.begin() + 2, args.end()), out, err);
  }
  std::string file, html, text, web, ans;
  for (size_t i = 0; i < args.size(); ++i) {
    // Same parsing as import-ans: each output option takes the next argument, the last repetition
    // wins, and a trailing option without a value is an unexpected argument.
    if ((args[i] == "--html" || args[i] == "--text" || args[i] == "--web" || args[i] == "--ans") &&
        i + 1 < args.size()) {
      (args[i] == "--html"   ? html
       : args[i] == "--text" ? text
       : args[i] == "--ans"  ? ans
                             : web) = args[i + 1];
      ++i;
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      return Usage(err, "export: unexpected argument \"" + args[i] + "\"");
    }
  }
  if (file.empty() || (html.empty() && text.empty() && web.empty() && ans.empty())) {
    return Usage(err,
                 "export needs FILE (or SOURCE_DIR) and --html DIR, --text DIR, --ans DIR or --web "
                 "PAGE.html");
  }
  std::error_code ec;
  const bool sources = IsSourceDir(file);
  // --web embeds or points at a data file's bytes, so a source directory must be built to a file
  // first.
  if (sources && !web.empty()) {
    return Usage(err, "export --web takes a data file: build SOURCE_DIR first");
  }
  // A source directory skips InputProblem, since that check is for data files.
  if (const std::string problem = sources ? std::string() : InputProblem(file); !problem.empty()) {
    Say(err, "velmora-mag: " + problem);
    return 1;
  }
  // The web page is written first, and its failure ends the verb with its status. When --web was
  // the only output, the verb ends here successfully.
  if (!web.empty()) {
    if (const int status = WebExport(file, web, out, err); status != 0) return status;
    if (html.empty() && text.empty() && ans.empty()) return 0;
  }
  // A data file is read record by record: once for everything but the
  // bodies, then each body just before its page.  Sources are built in
  // memory first, and give the magazine's name and language.
  FileRecords file_records;
  DataFile built;
  MemoryRecords memory_records(built.records);
  // `records` points at whichever source the views read from: the opened data file, or the records
  // of the build done in memory.
  RecordSource* records = &file_records;
  ExportStyle style;
  if (sources) {
    const DiskSourceFiles files(file);
    BuildResult result = BuildMagazine(files);
    // Only the build's errors are printed, and nothing is exported from a failing build. Its
    // warnings are left to the check verb.
    if (result.diagnostics.HasErrors()) {
      for (const Diagnostic& d : result.diagnostics.items()) {
        if (d.error()) Say(err, Format(d));
      }
      Say(err,
          "velmora-mag: " + file + " does not build (velmora-mag check " + file + " tells all)");
      return 1;
    }
    built = SplitRecords(result.data.Bytes());
    // The title and language for the HTML pages come only from the manifest. A data file leaves
    // the default style.
    style.name = ManifestValue(files, "name");
    style.lang = ManifestValue(files, "lang");
    records = &memory_records;
  } else if (!file_records.Open(file)) {
    Say(err, "velmora-mag: " + CannotRead(file));
    return 1;
  }
  // ViewHeads reads everything but the article bodies. `load` fetches one body from the same
  // records just before its page is made, so bodies are not all held at once.
  ReaderView view = ViewHeads(*records);
  const BodyLoader load = [records](ViewedArticle& a) { LoadBody(*records, a); };
  // Runs one kind of export into `dir`. A failure of create_directories is not reported here,
  // because it surfaces as a failed page write. `written` counts every page handed to the sink,
  // including one whose write failed.
  const auto write_to = [&](const std::filesystem::path& dir, const char* what, auto&& stream) {
    std::filesystem::create_directories(dir, ec);
    size_t written = 0;
    const PageSink sink = [&](const std::string& name, const std::string& content) {
      ++written;
      return WritePage(dir, name, content, err);
    };
    if (!stream(view, load, sink)) return false;
    // After the stream, a read error on the data file is caught even if the stream itself reported
    // success, and it fails that export.
    if (file_records.failed()) {
      Say(err, "velmora-mag: error reading " + file);
      return false;
    }
    Say(out, dir.string() + ": " + std::to_string(written) + " " + what);
    return true;
  };
  // StreamHtml also needs the style, so it is wrapped to the common signature shared by
  // StreamText.
  const auto html_pages = [&style](ReaderView& v, const BodyLoader& l, const PageSink& s) {
    return StreamHtml(v, l, s, style);
  };
  // The exports run in the order html, text, ans. The first failure returns 1 and skips the ones
  // after it.
  if (!html.empty() && !write_to(html, "pages", html_pages)) return 1;
  if (!text.empty() && !write_to(text, "texts", StreamText)) return 1;
  int unwritable = 0;
  // The art files are only the screens, so no body loader is used. StreamAnsi counts in
  // `unwritable` the cells it had to write as blanks.
  const auto art_files = [&unwritable](ReaderView& v, const BodyLoader&, const PageSink& s) {
    return StreamAnsi(v, s, &unwritable);
  };
  if (!ans.empty() && !write_to(ans, "art files", art_files)) return 1;
  // This warning follows the art files' summary line and does not change the status.
  if (unwritable > 0) {
    Say(err, ans + ": warning: " + std::to_string(unwritable) +
                 " cells hold a character that an art file takes for a control (a tab, a line "
                 "end, an escape...): written as blanks");
  }
  return 0;
}

}  // namespace

// The full usage and format reference, kept as one raw string literal so it prints unchanged.
// RunTool writes it to `out` for --help, -h and help.
const char* HelpText() {
  return R"HELP(velmora-mag: makes, checks, unpacks, exports and previews the magazine's issues.

Usage:
  velmora-mag build SOURCE_DIR -o FILE   build a data file from its sources
  velmora-mag build SOURCE_DIR --check-only [--fix-typography]
  velmora-mag check [--json] SOURCE_DIR  every finding at its source line
  velmora-mag check [--json] FILE        find what the reader will stumble on
  velmora-mag unpack FILE DIR            write the sources of a data file
  velmora-mag export FILE --html DIR     one web page per article and screen
  velmora-mag export FILE --text DIR     one UTF-8 text per article
  velmora-mag export FILE --web PAGE     the reader itself, as one web page
  velmora-mag export FILE --ans DIR      each screen as an .ans art file
  velmora-mag export --site OUTDIR PATH...  the issues as a static web site
  velmora-mag import-ans FILE.ans --screen title|menu|header|help -o SCREEN_FILE
                                         a screen file made of ANSI art
  velmora-mag preview SOURCE_DIR [--screen NAME | --article N]
                                         the issue in the terminal, drawn
                                         again at each change of a file
  velmora-mag --help                     this text
The manual page, velmora-mag(1), holds the same reference at more length.

build
  Reads SOURCE_DIR (the format below), converts every text to code page 437
  and writes FILE, then says what it wrote in one line ("FILE: 16 articles,
  6 divisions, 1319 records; 0 warning(s)").  --check-only builds in memory
  and writes nothing.  --fix-typography first replaces, in the source files
  themselves (each written anew through a temporary file and a rename), the
  typographic characters that code page 437 lacks: ' for ’ ‘, " for “ ” „,
  - for — – ‑ −, ... for …, oe for œ, a blank for thin and narrow blanks.
  Messages are "FILE:LINE:COLUMN: error|warning|note: message" (the column
  in characters; no column for a whole line, no line for a whole file).
  Errors (nothing is written): a character that code page 437 lacks (with
  what to write instead; each character once a file, with the count of the
  others), malformed UTF-8, a line over 255 bytes, a line equal to a marker
  text ("-[ end ]-", "-[ 3 ]-"), a screen file longer than its screen, more
  than 199 divisions, a division title over 60 characters, more than 5000
  articles, no language line, an unknown or repeated manifest key ("did you
  mean"), a malformed article header, a file that cannot be read (and why).
  Warnings, for what the reader will show otherwise than meant: a bar not
  followed by two digits, a code that shows as text, a tab, an escape (ANSI
  art: see import-ans), another control character, art in the parts of the
  screens that the reader draws over, an author, subject or date that the
  article list cuts, lines of 80 columns or more, an article whose division
  matches no title.  Notes: a subject or author of 21 to 45 characters,
  which the list shows whole and the viewer's header cuts to 20.
  Exit status: 0 built (warnings or not), 1 errors, 2 bad usage.

check
  On SOURCE_DIR: builds in memory, runs the check below on the records and
  tells every finding, the build's and the check's, at its source file,
  line and column.  On FILE: reads it once, follows it as the reader does
  and tells each problem at its record ("FILE:record N: warning: ..."), with
  what the reader will do there.  Both end with a summary line.  --json
  prints one JSON object; each of its "problems" has "file", "line",
  "column" (null where none), "record" (null for sources), "severity"
  ("error", "warning" or "note"), "code" (stable: "bar-code", "tab",
  "escape", "control-character", "drawn-over", "not-cp437", "list-cut",
  "header-cut", "unknown-key", ...) and "message".
  Exit status: 0 clean (notes allowed), 1 warnings only, 2 errors (or a
  file that cannot be read).

unpack
  Writes into DIR (new or empty) the sources whose build gives back the
  same texts in the same records.  A file laid out as build lays one out
  gives the plain sources below; any other file (sections elsewhere or
  missing, records outside the sections, odd article numbers, a size that
  is no multiple of 256...) gives the record layout described at the end.
  Exit status: 0 written, 1 failure, 2 bad usage.

export
  FILE is a data file or a SOURCE_DIR (built in memory first).
  --html DIR writes index.html (the issue, the divisions with their
  articles, links to the screens), screen-title.html, screen-header.html,
  screen-menu.html (with the division menu and the first division's article
  list drawn in their windows, as the reader shows them), screen-help.html
  and article-NNNN.html for each article the reader counts: each drawn as
  the reader draws it, 80 columns in the VGA colours and code page 437
  glyphs, with links from article to article.  From SOURCE_DIR the pages
  take the manifest's "name" for their titles and its "lang" for their
  lang attribute and the export's own words (French for "fr", English
  otherwise).
  --text DIR writes article-NNNN.txt for each article: the head lines of a
  saved article ("  [Auteur] ...", "  [Sujet] ...", "  [Date] ...") and the
  body lines, without colour codes, in UTF-8.
  --web PAGE.html (a data file only) writes one self-contained page that runs the reader on
  the issue in a web browser, offline, from a file or a web server (it
  needs "make web" first, which builds the reader for browsers).  An issue
  of up to 8 MB goes inside the page; for a larger one the page asks for
  the issue's data file and reads it where it lies.  It prints the sources
  that a web host's Content-Security-Policy must allow for the page (the
  SHA-256 of its inline script and style, WebAssembly, its icon), which
  the page also shows where its script is blocked.
  --ans DIR writes title.ans, header.ans, menu.ans and help.ans: each
  screen as the reader draws it, in SGR colour escapes and code page 437
  with CR LF, then ^Z and a SAUCE record (80 columns, the screen's rows,
  font "IBM VGA"), for an ANSI-art editor; import-ans gives the same cells
  back.  The options may be given together.
  --site OUTDIR PATH... writes a static web site of the issues that the
  PATHs name, found as the reader's shelf finds them (data files, folders
  of issues, archives of one or several): OUTDIR/index.html lists
  every issue and its articles as plain links; each issue has a folder
  (its label and a digest of its data file, the same at every export) with
  the reader's page (index.html), the data file, which that page reads by
  HTTP ranges, contents.html and one page per article, each linking to the
  reader at that article (index.html#a=N&l=LINE); the reader itself and
  the pages' stylesheet are written once, in _velmora/ under names that
  carry a digest of them.  It needs "make web" first.
  Exit status: 0 written, 1 failure, 2 bad usage.

import-ans
  Makes SCREEN_FILE (a screen file of the source format) of an .ans file
  saved by an ANSI-art editor.  Its SAUCE record, when there is one, gives
  the art's width, the iCE flag (blink bit = bright background), the font
  and the size of the art (what follows is not drawn); its title, author
  and comment lines are printed.  The escapes drawn: SGR 0, 1, 5, 7, 22,
  25, 27, 30-37, 39, 40-47, 49 (90-97 and 100-107 as the bright colours),
  the cursor up, down, forward, back and to a place, its place saved and
  restored (ESC[s ESC[u, ESC 7 ESC 8), erasing the screen and the line,
  CR, LF (a lone LF as CR LF), backspace, tab; ^Z ends the art.  A
  character in the last column waits: the next one goes to the next row,
  and a CR LF after a full row adds no empty row.  Each row is written with
  the fewest colour codes (a blank needs only its background), trailing
  blanks on black and empty rows at the end left out.
  Warnings name what the screen cannot keep: a bright background (drawn on
  its dark colour), blinking (drawn steady), art past column 80, in column
  80 of row 25 (it would scroll the screen) or below the screen's last row,
  a bar (written as the box line "│", since a bar starts a colour code), a
  row that changes colour too often for 255 bytes, a font that is not code
  page 437's, an escape of no known kind; and, as
  "SCREEN_FILE:ROW: warning:", art in the parts that the reader draws over.
  Exit status: 0 written (warnings or not), 1 failure, 2 bad usage.

preview
  Builds SOURCE_DIR in memory and shows it in the terminal through the
  reader's own drawing: the four screens (the main menu with the division
  menu and the first division's list drawn in from the manifest) and each
  article in the viewer.  Whenever a file of SOURCE_DIR changes (inotify on
  Linux, a comparison of the files ten times a second elsewhere), it is
  built and drawn again at once; a build with errors shows them until they
  are mended.  --screen title|header|menu|help or --article N: what it
  shows first.  Keys: ] or Right the next screen or article, [ or Left the
  one before (Page Down and Up too, on the screens), Enter on from the
  title and the menu, F1 or ? the help, Up, Down, Page Up, Page Down, Home
  and End move an article's page, Escape back to the main menu and, there,
  out; Ctrl-C ends it.  It needs a terminal (on Windows, the console).
  Exit status: 0 ended by its user, 1 failure, 2 bad usage.

Files
  FILE, for check, unpack and export, must be a regular file (or a link to
  one); a directory that is no SOURCE_DIR, a device or a pipe is refused.
  Every file the tool writes is written whole under a temporary name beside
  it and then renamed into place: a failure leaves the previous file as it
  was, and a link standing at the name is replaced, never written through.

THE SOURCE FORMAT
  A source directory holds plain UTF-8 text files.  A line ends at a line
  feed (a carriage return before it is dropped); the line end of a file's
  last line does not add an empty line.

  magazine.txt, the manifest: one "key: value" a line; the value is all
  after the first ": ", kept as it stands, trailing blanks included ("key:"
  alone gives an empty value).  Lines starting with # and empty lines are
  ignored.  Paths are relative to the source directory.
    label: V01                    the issue label (record 0); the status
                                  bar shows 3 characters
    name: My Magazine             the magazine's name, for the HTML export
                                  (not in the data file)
    lang: en                      its language, for the HTML export
    title: screens/title.txt      title screen, at most 25 lines
    header: screens/header.txt    article header, at most 6 lines
    menu: screens/menu.txt        main menu screen, at most 25 lines
    help: screens/help.txt        help screen, at most 25 lines
    division: News                repeated, in menu order (at most 199, each
                                  at most 60 characters)
    language: Quit                repeated, in order; the first is the quit
                                  item's text; at least one; the reader
                                  uses no other
    article: articles/01-a.txt    repeated; the order numbers the articles
  A screen file gives one row a line, drawn from column 1 after the screen
  is cleared to black; rows missing at its end are empty.  A line without
  a colour code at its start goes on in the colours the line before left.
  Keep lines within 79 columns: a character in column 80 runs on into the
  next row (on row 25 it scrolls the whole screen up).

  Where the reader draws over the screens (leave these blank, labels and
  frames outside them):
    screen      columns  rows    what the reader draws there
    main menu   48-76    4-7     the division menu: cleared to black, four
                                 items centred, the chosen one white on blue
    main menu   5-76     20-23   the article list: cleared to black; author
                                 from column 5, subject from 20, date from 67
                                 (a caption goes on row 19)
    header      49-68    4       the article's subject, light grey on black
    header      49-68    5       the article's author, light grey on black
  The header screen is rows 1-6 of the viewer; the page is rows 7-24 and
  the status bar row 25.

  An article file: four header lines in any order, an empty line, then the
  body: every following line is one body line, empty lines included.
    division: News                the division title it is filed under
                                  (letters a-z compared as capitals)
    author: Ann                   (the article list shows 15 characters)
    subject: Hello                (the list 45, the viewer's header 20)
    date: 01/02/24                (the list 8)

    First body line.
  Each body line starts afresh in light grey on black; the page is 80
  columns wide, so keep body lines within 79 columns.

  Texts: each character is the code page 437 glyph it looks like (box and
  block characters included).  A line holds at most 255 bytes in code page
  437 and must not equal a marker text.  Control pictures stand for the
  bytes 0 to 31: U+2400 "␀" is byte 0, U+2407 "␇" byte 7 (a beep),
  U+2408 "␈" byte 8 (backspace), U+240A "␊" byte 10 (line feed), U+240D
  "␍" byte 13 (carriage return), and so on; unpack writes those five so.

  Colour codes, as the reader reads them; they take no column and stay in
  force until the next code:
    `BF   a backtick, a background 0-7 and a foreground 0-9 or A-F
          (capitals): "`1F" white on blue, "`07" light grey on black
    |NN   a bar and the two characters after it, read as a number: 1-15
          that foreground on black, 0 dark grey; "|14" yellow, "|02" green
  The number after a bar is read as the reader reads numbers: blanks first,
  then a sign, digits, or "$" and hexadecimal digits; characters that spell
  no number read as 0.  So a bar always takes two characters:
    "| 1.9"   "| 1" is blue: the text shows ".9" in blue
    "|+1"     blue;  "|$F" white;  "|-1" and "|16" are no code and show
    "|ab"     dark grey, and "ab" vanishes;  "a | b" loses " b"
    "end|"    a bar at the end of a line sets dark grey
  To show a bar, write "│" (a box line).  Black on black is "`00".
  Colours: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
  7 light grey, 8 dark grey, 9 light blue, 10 light green, 11 light cyan,
  12 light red, 13 light magenta, 14 yellow, 15 white; backgrounds 0-7.
  Codes count in every length limit (the 255 bytes of a line; the 15, 45,
  8 and 20 characters of the fields), not in the visible width.

  What the producer cannot change: the reader's own texts (the status bar,
  the save prompt, the head lines of a saved article, the messages) are in
  French whatever the issue's language; the quit item is the only language
  line used; the layout of the menus, the list and the viewer is fixed.

  The data file is laid out as: record 0 the label; "-[ ansis ]-" and the
  81 screen lines (title, header, menu, help); "-[ divisions ]-", the
  titles, "-[ end ]-"; "-[ language ]-", the language lines, "-[ end ]-";
  empty records up to record 131; from record 132 each article as
  "-[ n ]-", division, author, subject, date, body lines, "-[ end ]-".

THE RECORD LAYOUT (written by unpack for files laid out otherwise)
  magazine.txt holds "layout: records" and "records: records.txt"; no other
  key.  records.txt lists every record of the file in order, one "kind:
  value" a line (# lines and empty lines ignored):
    text: ...                 one record holding this text (any text)
    marker: end               one record "-[ end ]-" (ansis, 7, ...)
    empty: 43                 so many empty records
    lines: screens/title.txt  one record for each line of that file
    article: articles/01.txt  an article file's division, author, subject
                              and date lines, then its body lines (the
                              marker and "-[ end ]-" stand around it)
    tail: 0d0a1a              the bytes of a last, partial record, in
                              hexadecimal; last of all
  Texts are written as in the plain sources, control pictures included.

Example:
  velmora-mag check my-issue
  velmora-mag build my-issue -o VELMORA.DAT
  velmora-mag unpack OLD.DAT old-issue && velmora-mag build old-issue -o NEW.DAT
  velmora-mag export my-issue --html site --text texts
  velmora-mag import-ans title.ans --screen title -o my-issue/screens/title.txt
  velmora-mag preview my-issue --screen menu
)HELP";
}

// Each verb receives only the arguments after it. No arguments, or an unknown verb, is a usage
// error, and a help request returns 0 without running any verb.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "no verb given");
  const std::string& verb = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (verb == "--help" || verb == "-h" || verb == "help") {
    out << HelpText();
    return 0;
  }
  if (verb == "build") return BuildVerb(rest, out, err);
  if (verb == "check") return CheckVerb(rest, out, err);
  if (verb == "export") return ExportVerb(rest, out, err);
  if (verb == "unpack") return UnpackVerb(rest, out, err);
  if (verb == "import-ans") return ImportAnsVerb(rest, out, err);
  if (verb == "preview") return PreviewVerb(rest, out, err);
  return Usage(err, "unknown verb \"" + verb + "\"");
}

}  // namespace velmora::tool
