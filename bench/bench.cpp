// The reader's figures on a magazine at the format's capacity: start-up,
// opening an article, memory, bytes sent to the terminal, idle processor
// time and fade timing.  Prints a table; a figure is no test, and nothing
// here fails when a goal is missed.
//
//   velmora_bench DATA_DIR          (`make bench`: build/bench-data)
//   velmora_bench --zip DATA_DIR    (the ZIP's two start-up times only)
//   velmora_bench --rss DIR N       (internal: the peak memory of one run)
//   velmora_bench --rss-archive F   (internal: the same, from an archive)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/tool_args.h"
#include "bench_common.h"
#include "issues.h"
#include "platform/headless/headless.h"
#include "reading/reading.h"
#include "search_bench.h"
#include "shell/program.h"
#include "terminal_bench.h"
#include "viewer/viewer.h"
#include "workdir/workdir.h"

namespace fs = std::filesystem;

namespace velmora::bench {
namespace {

// `PROGRAM ARG... > /dev/null`, timed from the fork to the end of the
// child; -1 when it fails.
double CommandSeconds(const std::vector<const char*>& argv) {
  // t0 is taken before the fork, so the figure includes starting the child and exec'ing the
  // command, not only its run.
  const auto t0 = SteadyClock::now();
  const pid_t pid = ::fork();
  // In the child, standard output goes to /dev/null. argv becomes the null-terminated char* array
  // execvp needs, and execvp searches PATH. If exec fails, _exit(127) makes the parent return -1.
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<char*> args;
    for (const char* a : argv) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by signal, an exec failure (127) or any nonzero status all give -1; callers tell success
  // apart by a positive result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Since(t0);
}

// `cat FILE > /dev/null`.
double CatSeconds(const fs::path& file) {
  // This is the baseline for start-up: the goal below is at most 1.5 × this read.
  return CommandSeconds({"cat", file.c_str()});
}

// From the program's start to the title screen standing in the screen (the
// fades cost no time on the headless back end).
double StartupSeconds(const fs::path& dir) {
  // Probe stamps the moment the title line is first presented. RunProgram runs the whole program
  // headless, but only the span up to that stamp is returned. A run that never draws the title
  // throws.
  Probe p;
  const auto t0 = SteadyClock::now();
  RunProgram(p.platform(), dir);
  if (!p.title_) throw std::runtime_error("no title screen");
  return std::chrono::duration<double>(*p.title_ - t0).count();
}

// The same with the magazine given on the command line (an archive).
double StartupSecondsOfPath(const fs::path& path) {
  Probe p;
  RunOptions o;
  // The base directory is the archive's own directory and the path is the archive file, so the
  // program opens the magazine from the named archive.
  o.base_dir = path.parent_path();
  o.path = path.string();
  const auto t0 = SteadyClock::now();
  RunProgram(p.platform(), o);
  if (!p.title_) throw std::runtime_error("no title screen from " + path.string());
  return std::chrono::duration<double>(*p.title_ - t0).count();
}

// `bsdtar -xOf ARCHIVE > /dev/null`.
double BsdtarSeconds(const fs::path& archive) {
  // The archive is extracted to standard output and thrown away; the ZIP start-up goal is at most
  // 1.2 × this.
  return CommandSeconds({"bsdtar", "-xOf", archive.c_str()});
}

// Makes ARCHIVE (a ZIP of `dir`/VELMORA.DAT) with bsdtar unless it is there.
bool MakeZip(const fs::path& dir, const fs::path& archive) {
  if (fs::exists(archive)) return true;
  // The shell first changes to the magazine's directory, which is why callers pass an absolute
  // archive path. The ZIP is written under .tmp and moved into place only after bsdtar succeeds,
  // so an interrupted run leaves no partial capacity.zip for the exists check to accept.
  const std::string cmd = "cd '" + dir.string() + "' && bsdtar --format zip -cf '" +
                          archive.string() + ".tmp' VELMORA.DAT && mv '" + archive.string() +
                          ".tmp' '" + archive.string() + "'";
  return std::system(cmd.c_str()) == 0;
}

// The child's part of the archive's memory figure: the program from its
// start to the title screen, the magazine out of `archive`.
int RssArchiveChild(const fs::path& archive) {
  // The time is discarded. Running in a fresh process keeps earlier work in the parent out of the
  // high-water mark.
  StartupSecondsOfPath(archive);
  std::printf("%lld\n", static_cast<long long>(PeakRssKb()));
  return 0;
}

// The child's part of the memory figure: load the magazine, open article n.
int RssChild(const fs::path& dir, int32_t n) {
  {
    // Open lives in a block, so its destructor closes the files and clears the work directory
    // before the figure is printed.
    Open o(dir);
    o.View(n);
  }
  std::printf("%lld\n", static_cast<long long>(PeakRssKb()));
  return 0;
}

// Peak resident memory of a fresh process that loads the magazine in `dir`
// and opens article n (n 0: starts the program on the archive `dir`), in kB.
int64_t PeakRssOfRun(const fs::path& dir, int32_t n) {
  // Both cases rerun this program in an internal mode and read back the number it prints, or -1.
  // Case n 0 passes `dir` as the archive file.
  if (n == 0) return NumberFromChild({"--rss-archive", dir.string()});
  return NumberFromChild({"--rss", dir.string(), std::to_string(n)});
}

// The magazine tool run as its user runs it: seconds and peak resident
// memory (kB) of the child, or nothing when it fails.
struct ToolRun {
  // Both fields stay -1 until RunTool fills them from a finished child.
  double seconds = -1;
  int64_t peak_kb = -1;
};
std::optional<ToolRun> RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string tool = VELMORA_TOOL;
  argv.push_back(tool.data());
  // The arguments are copied so data() yields the non-const char* that execv takes. The copies
  // stay alive past the fork.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto t0 = SteadyClock::now();
  // Both standard output and standard error go to /dev/null. execv does no PATH search, so
  // VELMORA_TOOL must be a path.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 also returns the child's resource usage. On Linux ru_maxrss is in kilobytes, matching
  // peak_kb.
  if (::wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  const double seconds = Since(t0);
  // check: 0 clean, 1 warnings only.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
  return ToolRun{seconds, usage.ru_maxrss};
}

// One line of the printed table; figures with no goal leave goal and verdict empty.
struct Row {
  std::string figure, measured, goal, verdict;
};

}  // namespace

// `velmora_bench --zip DATA`: only the ZIP's two times, each run seven
// times in turn, for work on that figure alone (DATA made by a full run).
int ZipOnly(const fs::path& data) {
  const fs::path zip = fs::absolute(data / "capacity.zip");
  // capacity.zip is made by a full run; without it this mode exits with status 2.
  if (!fs::exists(zip)) return 2;
  std::vector<double> unzip, from_zip;
  // The two measurements alternate each round so drift hits both alike. After sorting, index 0 is
  // the best of seven and index 3 the median.
  for (int i = 0; i < 7; ++i) {
    unzip.push_back(BsdtarSeconds(zip));
    from_zip.push_back(StartupSecondsOfPath(zip));
  }
  std::sort(unzip.begin(), unzip.end());
  std::sort(from_zip.begin(), from_zip.end());
  // The ratios compare best with best and median with median.
  std::printf(
      "bsdtar -xOf: best %s, median %s\nstart-up from the ZIP: best %s, median %s\n"
      "ratio: best %.2f, median %.2f\n",
      Ms(unzip[0]).c_str(), Ms(unzip[3]).c_str(), Ms(from_zip[0]).c_str(), Ms(from_zip[3]).c_str(),
      from_zip[0] / unzip[0], from_zip[3] / unzip[3]);
  return 0;
}

// The sample issue's scrolling figures alone (`velmora_bench --scroll`).
int ScrollOnly() {
  const auto rich = MeasureRichestArticle(fs::path(VELMORA_SAMPLE).parent_path());
  // Status 2 when the sample could not be measured.
  if (!rich) return 2;
  std::printf(
      "article %d: a Down that scrolls %lld bytes drawn again, %lld as a scroll; "
      "a Page Down %lld, %lld\n",
      rich->article, static_cast<long long>(rich->repainted.scroll_down),
      static_cast<long long>(rich->scrolled.scroll_down),
      static_cast<long long>(rich->repainted.page_down),
      static_cast<long long>(rich->scrolled.page_down));
  return 0;
}

// The internal modes --rss, --rss-archive and --rss-search are accepted below but left out of the
// usage text.
constexpr const char* kUsage =
    "usage: velmora_bench DATA_DIR\n"
    "       velmora_bench --zip DATA_DIR\n"
    "       velmora_bench --scroll\n"
    "       velmora_bench --search DATA_DIR\n"
    "\n"
    "Generates the benchmark magazines in DATA_DIR (once: a small one and one at\n"
    "the format's capacity, 136 MB) and prints the reader's and the magazine\n"
    "tool's figures; with --zip, only the two start-up times from a ZIP; with\n"
    "--scroll, only the bytes of a scrolling Down and a Page Down on the sample;\n"
    "with --search, only the search's figures.\n";

int Main(int argc, char** argv) {
  const ToolArgs args = ToolArgsOrExit(
      argc, argv, kUsage,
      {"--zip", "--rss", "--rss-archive", "--scroll", "--search", "--rss-search"}, 0, 2);
  const std::string mode = args.options.empty() ? "" : args.options[0];
  // --rss takes DIR and N, --scroll takes nothing, and every other mode, including no option,
  // takes one operand. For example `--rss DIR 4` passes, while `--zip` without DIR exits with
  // status 2.
  const size_t operands = mode == "--rss" ? 2 : mode == "--scroll" ? 0 : 1;
  if (args.options.size() > 1 || args.operands.size() != operands) {
    std::fprintf(stderr, "velmora_bench: wrong arguments\n%s", kUsage);
    return 2;
  }
  // Single-figure and internal modes return here, before any magazine is generated, so a child
  // does only its one measurement.
  if (mode == "--scroll") return ScrollOnly();
  if (mode == "--rss") return RssChild(args.operands[0], std::atoi(args.operands[1].c_str()));
  if (mode == "--rss-archive") return RssArchiveChild(args.operands[0]);
  if (mode == "--zip") return ZipOnly(args.operands[0]);
  if (mode == "--rss-search") return SearchRssChild(args.operands[0]);
  if (mode == "--search") {
    // Only the search's figures, for work on them alone.
    MakeIssue(fs::path(args.operands[0]) / "capacity", kCapacity);
    for (const SearchRow& r : SearchRows(fs::path(args.operands[0]) / "capacity", args.operands[0]))
      std::printf("| %s | %s | %s | %s |\n", r.figure.c_str(), r.measured.c_str(), r.goal.c_str(),
                  r.verdict.c_str());
    return 0;
  }
  const fs::path data = args.operands[0];
  const fs::path cap = data / "capacity", small = data / "small";
  std::fprintf(stderr, "bench: generating the magazines in %s (once)...\n", data.c_str());
  // MakeIssue skips a file whose size is already right, which makes the generation happen once.
  // The returned size labels the read row in MB.
  const int64_t cap_bytes = MakeIssue(cap, kCapacity);
  MakeIssue(small, kSmall);
  const fs::path cap_file = cap / "VELMORA.DAT";
  // The sample issue, whose lines carry colour codes.
  const fs::path sample = data / "sample";
  {
    std::error_code ec;
    // Failures are ignored through the error_code. The copy overwrites, so the sample always
    // matches VELMORA_SAMPLE.
    fs::create_directories(sample, ec);
    fs::copy_file(VELMORA_SAMPLE, sample / "VELMORA.DAT", fs::copy_options::overwrite_existing, ec);
  }

  std::vector<Row> rows;
  CatSeconds(cap_file);  // warms the page cache
  const double cat = BestOf(5, [&] { return CatSeconds(cap_file); });
  rows.push_back(
      {"reading the file once (`cat FILE > /dev/null`), " + Fmt("%.0f MB", cap_bytes / 1e6),
       Ms(cat), "", ""});

  std::fprintf(stderr, "bench: start-up...\n");
  // Best of three against 1.5 × the read. For example, with a read of 100 ms the goal is 150 ms,
  // and a start-up of 170 ms prints "missed: 1.70 x the read".
  const double startup = BestOf(3, [&] { return StartupSeconds(cap); });
  rows.push_back({"start-up to the title screen drawn (fades excluded)", Ms(startup),
                  "at most 1.5 x the read (" + Ms(1.5 * cat) + ")",
                  startup <= 1.5 * cat ? "met" : Fmt("missed: %.2f x the read", startup / cat)});

  std::fprintf(stderr, "bench: the capacity magazine from a ZIP archive...\n");
  // It is absolute because MakeZip's shell changes directory before writing the archive.
  const fs::path zip = fs::absolute(data / "capacity.zip");
  // unzip is -1 when the archive cannot be made or any bsdtar run fails, since BestOf keeps the
  // minimum. The ZIP rows appear only when it is positive.
  const double unzip = MakeZip(cap, zip) ? BestOf(3, [&] { return BsdtarSeconds(zip); }) : -1;
  if (unzip > 0) {
    const double from_zip = BestOf(3, [&] { return StartupSecondsOfPath(zip); });
    rows.push_back({"unpacking it from a ZIP (`bsdtar -xOf ARCHIVE > /dev/null`), " +
                        Fmt("%.0f MB", fs::file_size(zip) / 1e6),
                    Ms(unzip), "", ""});
    rows.push_back(
        {"start-up from the ZIP to the title screen drawn (fades excluded)", Ms(from_zip),
         "at most 1.2 x the unpacking (" + Ms(1.2 * unzip) + ")",
         from_zip <= 1.2 * unzip ? "met" : Fmt("missed: %.2f x the unpacking", from_zip / unzip)});
    // n 0 selects the archive mode, so `zip` is passed where a directory would go.
    const int64_t rss_zip = PeakRssOfRun(zip, 0);
    // rss_zip > 0 keeps an unknown figure (-1) from counting as met.
    rows.push_back({"peak resident memory, start-up from the ZIP", Fmt("%.1f MB", rss_zip / 1024.0),
                    "under 8 MB", rss_zip > 0 && rss_zip < 8192 ? "met" : "missed"});
  } else {
    rows.push_back({"the capacity magazine from a ZIP", "(not measured: no bsdtar)", "", ""});
  }

  std::fprintf(stderr, "bench: opening articles...\n");
  // Both start at 1e9 so the first run replaces them. Within one Open, article 1 and the last
  // article alternate five times, each keeping its best.
  double first = 1e9, last = 1e9;
  {
    Open o(cap);
    for (int i = 0; i < 5; ++i) {
      first = std::min(first, o.View(1));
      last = std::min(last, o.View(kCapacity.articles));
    }
  }
  rows.push_back({"opening the first article", Ms(first), "", ""});
  // The goal holds when the last article opens in at most twice the time of the first.
  rows.push_back({"opening the last article", Ms(last),
                  "at most 2 x the first (" + Ms(2 * first) + ")",
                  last <= 2 * first ? "met" : Fmt("missed: %.2f x the first", last / first)});

  std::fprintf(stderr, "bench: finding a word...\n");
  // The data directory doubles as the scratch directory for the kept-place figure.
  for (const SearchRow& r : SearchRows(cap, data))
    rows.push_back({r.figure, r.measured, r.goal, r.verdict});

  std::fprintf(stderr, "bench: memory...\n");
  // Each figure comes from its own child process, with the last article of that magazine open.
  const int64_t rss_small = PeakRssOfRun(small, kSmall.articles);
  const int64_t rss_cap = PeakRssOfRun(cap, kCapacity.articles);
  // The capacity row is met only if both magazines stay under 8 MB and differ by less than 1 MB.
  // For example, 5000 kB against 6500 kB is a 1500 kB gap, so it misses even though both are under
  // 8 MB.
  const bool rss_ok = rss_cap < 8192 && rss_small < 8192 && rss_cap - rss_small < 1024;
  rows.push_back({"peak resident memory, small magazine, last article open",
                  Fmt("%.1f MB", rss_small / 1024.0), "under 8 MB",
                  rss_small < 8192 ? "met" : "missed"});
  rows.push_back({"peak resident memory, capacity magazine, last article open",
                  Fmt("%.1f MB", rss_cap / 1024.0), "under 8 MB, as the small one",
                  rss_ok ? "met" : "missed"});

  std::fprintf(stderr, "bench: the magazine tool on the capacity magazine...\n");
  {
    const fs::path out = data / "tool-out";
    const std::string file = cap_file.string();
    struct Verb {
      const char* name;
      std::vector<std::string> args;
    };
    // The order matters: unpack writes the sources that build reads.
    const Verb verbs[] = {
        {"check", {"check", file}},
        {"check --json", {"check", "--json", file}},
        {"unpack", {"unpack", file, (out / "sources").string()}},
        {"build", {"build", (out / "sources").string(), "-o", (out / "built.dat").string()}},
        {"export --html", {"export", file, "--html", (out / "html").string()}},
        {"export --text", {"export", file, "--text", (out / "text").string()}},
    };
    std::error_code ec;
    // Clearing first keeps stale sources from a previous run away from build; the second removal
    // drops the outputs afterwards.
    fs::remove_all(out, ec);
    for (const Verb& v : verbs) {
      const auto run = RunTool(v.args);
      // A failed verb gets a "(failed)" row and the loop goes on; a failed unpack usually leaves
      // build without sources.
      if (!run) {
        rows.push_back({std::string("velmora-mag ") + v.name, "(failed)", "", ""});
        continue;
      }
      rows.push_back({std::string("velmora-mag ") + v.name + ": time, peak resident memory",
                      Fmt("%.2f s, ", run->seconds) + Fmt("%.1f MB", run->peak_kb / 1024.0),
                      "under 32 MB", run->peak_kb < 32 * 1024 ? "met" : "missed"});
    }
    fs::remove_all(out, ec);
  }

  std::fprintf(stderr, "bench: bytes to the terminal...\n");
  // MeasureWireBytes is called again below for the fade rows, so the sample's rows sit between the
  // two groups in the table.
  if (const auto wire = MeasureWireBytes(cap)) {
    rows.push_back({"bytes sent for a Down", Fmt("%.0f", wire->down), "", ""});
    rows.push_back({"bytes sent for a Down that scrolls the page", Fmt("%.0f", wire->scroll_down),
                    "under 1 KB", wire->scroll_down < 1024 ? "met" : "missed"});
    rows.push_back({"bytes sent for a Page Down", Fmt("%.0f", wire->page_down), "", ""});
  }
  if (const auto rich = MeasureRichestArticle(sample)) {
    const std::string which =
        "the sample's richest article (" + std::to_string(rich->article) + ")";
    rows.push_back({"bytes sent for a Down that scrolls the page, " + which + ", rows drawn again",
                    Fmt("%.0f", rich->repainted.scroll_down), "", ""});
    rows.push_back({"bytes sent for a Down that scrolls the page, " + which + ", as a scroll",
                    Fmt("%.0f", rich->scrolled.scroll_down), "at most 256",
                    rich->scrolled.scroll_down <= 256 ? "met" : "missed"});
    rows.push_back(
        {"bytes sent for a Page Down, " + which + ", before / now",
         Fmt("%.0f", rich->repainted.page_down) + " / " + Fmt("%.0f", rich->scrolled.page_down),
         "no worse", rich->scrolled.page_down <= rich->repainted.page_down ? "met" : "missed"});
  } else {
    rows.push_back({"bytes sent on the sample issue", "(not measured)", "", ""});
  }
  if (const auto wire = MeasureWireBytes(cap)) {
    rows.push_back({"bytes sent for a whole fade of a full screen, 24-bit colour",
                    Fmt("%.0f", wire->fade_true), "", ""});
    rows.push_back({"bytes sent for a whole fade of a full screen, 256 colours",
                    Fmt("%.0f", wire->fade_256), "", ""});
    rows.push_back({"bytes sent for a whole fade through the palette (OSC 4)",
                    Fmt("%.0f", wire->fade_osc), "under 32 KB",
                    wire->fade_osc < 32 * 1024 ? "met" : "missed"});
    rows.push_back({"bytes sent for a whole fade through the Linux console's palette",
                    Fmt("%.0f", wire->fade_linux), "under 32 KB",
                    wire->fade_linux < 32 * 1024 ? "met" : "missed"});
  } else {
    rows.push_back({"bytes sent to the terminal", "(not measured)", "", ""});
  }

  std::fprintf(stderr, "bench: fade timing...\n");
  // Two passes: cell by cell in 24-bit colour, then through the palette; each gets a timing row
  // and a bytes row.
  for (const bool through_palette : {false, true}) {
    const char* how = through_palette ? "through the palette" : "cell by cell, 24-bit colour";
    if (const auto fade = MeasureFade(through_palette)) {
      // This is the relative error against 0.914 s. For example, 0.970 s gives 0.056 / 0.914 ≈
      // +6.1%, a miss, while 0.950 s gives ≈ +3.9%, which is met.
      const double off = (fade->seconds - 0.914) / 0.914;
      rows.push_back({std::string("one fade, 64 frames, on a pseudo-terminal, ") + how,
                      Fmt("%.3f s", fade->seconds), "0.914 s within 5%",
                      std::abs(off) <= 0.05 ? "met" : Fmt("missed: %+.1f%%", off * 100)});
      rows.push_back({std::string("bytes the back end wrote for that fade, ") + how,
                      Fmt("%.0f", static_cast<double>(fade->bytes)), "", ""});
    } else {
      rows.push_back({std::string("one fade ") + how, "(not measured)", "", ""});
    }
  }

  std::fprintf(stderr, "bench: the real program, idle in the viewer (about 15 s)...\n");
  // Runs the built program VELMORA_PROGRAM on the capacity magazine and leaves it idle in the
  // viewer.
  const auto real = MeasureRealRun(cap, VELMORA_PROGRAM);
  // There are three outcomes: no result gives "(not measured)", a result outside the viewer gives
  // one row, and a result in the viewer gives three rows.
  if (real && !real->in_viewer) {
    rows.push_back({"the real program", "(did not reach the viewer)", "", ""});
  } else if (real) {
    rows.push_back({"processor time of the idle viewer over 5 s",
                    Fmt("%.2f%% of a core", real->idle_cpu_percent), "under 1%",
                    real->idle_cpu_percent >= 0 && real->idle_cpu_percent < 1 ? "met" : "missed"});
    rows.push_back({"peak resident memory of build/velmora, capacity magazine, in an article",
                    Fmt("%.1f MB", real->peak_rss_kb / 1024.0), "under 8 MB",
                    real->peak_rss_kb > 0 && real->peak_rss_kb < 8192 ? "met" : "missed"});
    // Ctrl-C must end the program with exit status 255. Fmt takes a double, so the status prints
    // through %.0f.
    rows.push_back({"exit status of build/velmora after Ctrl-C", Fmt("%.0f", real->status), "255",
                    real->status == 255 ? "met" : "missed"});
  } else {
    rows.push_back({"the real program", "(not measured)", "", ""});
  }

  // The table goes to standard output and the progress lines to standard error, so the table alone
  // can be redirected to a file.
  std::printf("| figure | measured | goal | |\n|---|---|---|---|\n");
  for (const Row& r : rows)
    std::printf("| %s | %s | %s | %s |\n", r.figure.c_str(), r.measured.c_str(), r.goal.c_str(),
                r.verdict.c_str());
  return 0;
}

}  // namespace velmora::bench

int main(int argc, char** argv) {
  return velmora::bench::Main(argc, argv);
}
