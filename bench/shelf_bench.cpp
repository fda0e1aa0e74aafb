// The shelf's figures on a generated shelf of 1,000 issues (about 300 MB,
// half in folders, half in ZIP archives, some archives holding two): the
// index made from nothing beside reading every issue once (`cat`, `bsdtar
// -xOf`) and its peak memory, the shelf opened with the index current, an
// indexed search's first screenful, the scan beside `grep -c -i -F` over
// the same bytes, and the reader's memory while it reads an issue from the
// shelf.  Prints a table; a figure is no test.
//
// velmora_bench_shelf DATA: the shelf goes in DATA/shelf (made once, then
// reused), the index in a scratch folder made new for each figure.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "magazine/writer.h"
#include "platform/headless/headless.h"
#include "screen/keys.h"
#include "shelf/discovery.h"
#include "shelf/shelf_index.h"
#include "shelf/shelf_search.h"
#include "shell/program.h"
#include "support/archives.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kIssues = 1000;
constexpr const char* kWord = "phenix";  // in about one line of 200

double Since(SteadyClock::time_point t0) {
  return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// A reproducible stream of words.
struct Words {
  uint64_t state;
  std::string Next() {
    static const char* const kSyllables[] = {"ka",  "lo",  "mi", "ra", "te",  "vu", "sen", "dor",
                                             "pla", "qui", "ne", "bo", "tri", "fa", "gel", "zu"};
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int n = 1 + static_cast<int>((state >> 33) % 3);
    std::string w;
    for (int i = 0; i < n; ++i) w += kSyllables[(state >> (40 + 4 * i)) % 16];
    return w;
  }
};

// Issue `n`: twelve articles of a hundred lines, about 300 kB.
std::string IssueBytes(int n) {
  MagazineSource s = testing::TestIssue();
  s.issue_label = Text("N" + std::to_string(1000 + n));
  s.screen_lines[0] = Text("Issue number " + std::to_string(n));
  Words words{static_cast<uint64_t>(n) * 7919 + 1};
  std::vector<ArticleSource> articles;
  for (int a = 0; a < 12; ++a) {
    ArticleSource art = s.articles[static_cast<size_t>(a % 3)];
    art.subject = Text("subject " + words.Next() + " " + std::to_string(a + 1));
    art.body.clear();
    for (int l = 0; l < 95; ++l) {
      std::string line;
      while (line.size() < 60) line += words.Next() + " ";
      if ((n * 131 + a * 17 + l) % 200 == 0) line += kWord;
      art.body.push_back(Text(line));
    }
    articles.push_back(std::move(art));
  }
  s.articles = std::move(articles);
  return LayOut(s).Bytes();
}

// The shelf, made once: issues 0..499 in folders (ten to a folder of
// folders), 500..999 in ZIPs, every tenth ZIP holding two.
void MakeShelf(const fs::path& shelf) {
  if (fs::exists(shelf / "made")) return;
  fs::remove_all(shelf);
  std::fprintf(stderr, "making the shelf of %d issues in %s\n", kIssues, shelf.c_str());
  for (int n = 0; n < kIssues / 2; ++n) {
    const fs::path dir = shelf / ("f" + std::to_string(n / 10)) / ("issue" + std::to_string(n));
    fs::create_directories(dir);
    std::ofstream(dir / "VELMORA.DAT", std::ios::binary) << IssueBytes(n);
  }
  fs::create_directories(shelf / "zips");
  for (int n = kIssues / 2; n < kIssues;) {
    std::vector<testing::Member> members;
    const int count = (n % 20 == 0 && n + 1 < kIssues) ? 2 : 1;
    for (int k = 0; k < count; ++k)
      members.emplace_back(std::to_string(k + 1) + "/VELMORA.DAT", IssueBytes(n + k));
    if (!testing::WriteArchive(shelf / "zips" / ("issue" + std::to_string(n) + ".zip"), "zip",
                               members))
      throw std::runtime_error("cannot write an archive");
    n += count;
  }
  std::ofstream(shelf / "made") << "yes\n";
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

// Processor time of this process so far.
double OwnCpu() {
  struct rusage use {};
  ::getrusage(RUSAGE_SELF, &use);
  return Seconds(use.ru_utime) + Seconds(use.ru_stime);
}

// Processor time of the children waited for so far.
double ChildrenCpu() {
  struct rusage use {};
  ::getrusage(RUSAGE_CHILDREN, &use);
  return Seconds(use.ru_utime) + Seconds(use.ru_stime);
}

// A shell command's wall time; `cpu` gets the
// processor time of it and its children.
double Timed(const std::string& command, double* cpu = nullptr) {
  const double cpu0 = ChildrenCpu();
  const auto t0 = SteadyClock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  const double wall = Since(t0);
  if (cpu) *cpu = ChildrenCpu() - cpu0;
  return wall;
}

struct ChildUse {
  double wall, cpu;
  long peak_kb;
};

// `work` in a child process: its wall and processor time, its peak
// resident memory (kB).
ChildUse InChild(const std::function<void()>& work) {
  const auto t0 = SteadyClock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  struct rusage use {};
  ::wait4(pid, &status, 0, &use);
  return {Since(t0), Seconds(use.ru_utime) + Seconds(use.ru_stime), use.ru_maxrss};
}

std::vector<ShelfEntry> LookWith(ShelfIndex* index, const fs::path& shelf) {
  struct Memory final : ShelfMemory {
    explicit Memory(ShelfIndex& i) : index(i) {}
    bool Recall(const fs::path& f, const ShelfStamp& s, std::vector<ShelfEntry>& e) override {
      return index.Recall(f, s, e);
    }
    ByteSink* Reading(const ShelfEntry& e) override { return index.Reading(e); }
    void Read(const ShelfEntry& e) override { index.Read(e); }
    void Learn(const fs::path& f, const ShelfStamp& s, const std::vector<ShelfEntry>& e) override {
      index.Learn(f, s, e);
    }
    ShelfIndex& index;
  } memory(*index);
  ShelfOptions o;
  o.memory = &memory;
  std::vector<ShelfEntry> entries = FindIssues(shelf, o);
  index->Forget(shelf);
  return entries;
}

void Row(const std::string& figure, const std::string& measured, const std::string& goal,
         bool met) {
  std::printf("| %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), goal.c_str(),
              met ? "met" : "missed");
  std::fflush(stdout);
}

// The reader on the shelf, headless, with `keys`; peak memory of the child.
long ReaderPeak(const fs::path& data, const fs::path& cache, bool read_an_issue) {
  return InChild([&] {
           Headless h;
           h.Idle(1);
           if (read_an_issue) {
             // The first issue, its title, its main menu, the first division's
             // list, its first article,
             // a few pages down, back to the shelf.
             h.Enter().Key('x').Enter().Enter();
             for (int i = 0; i < 10; ++i) h.Extended(scan::kPageDown);
             h.Escape();
           }
           h.Break();
           RunOptions o;
           o.base_dir = data;
           o.path = "shelf";
           o.no_fades = true;
           o.cache_dir = cache;
           (void)RunProgram(h.platform(), o);
         })
      .peak_kb;
}

// The program to the shelf's first screen and out at once, the times of
// `runs` runs, shortest first; with `fresh`, the index in `cache` made new
// for each.
std::vector<double> FirstScreens(const fs::path& data, const fs::path& cache, bool fresh,
                                 int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (fresh) fs::remove_all(cache);
    Headless h;
    h.Snapshot("first").Escape();
    RunOptions o;
    o.base_dir = data;
    o.path = "shelf";
    o.no_fades = true;
    o.cache_dir = cache;
    const auto t0 = SteadyClock::now();
    (void)RunProgram(h.platform(), o);
    times.push_back(Since(t0));
  }
  std::sort(times.begin(), times.end());
  return times;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  using namespace velmora;
  // "index": only the index's figures (for profiling it).
  const bool index_only = argc == 3 && std::string(argv[2]) == "index";
  if (argc != 2 && !index_only) {
    std::fprintf(stderr, "usage: velmora_bench_shelf DATA [index]\n");
    return 2;
  }
  const fs::path data = fs::absolute(argv[1]);
  const fs::path shelf = data / "shelf";
  MakeShelf(shelf);
  const fs::path scratch = data / "shelf-cache";
  fs::remove_all(scratch);

  // Every issue read once, the page cache warm (a first pass unmeasured).
  const std::string read_all = "cd '" + shelf.string() +
                               "' && find . -name VELMORA.DAT -exec cat {} + >/dev/null && "
                               "for z in zips/*.zip; do bsdtar -xOf \"$z\"; done >/dev/null";
  (void)Timed(read_all);
  double read_cpu = 0;
  const double read_once = Timed(read_all, &read_cpu);
  const ChildUse indexing = InChild([&] {
    std::unique_ptr<ShelfIndex> index = OpenShelfIndex(scratch / "fresh");
    if (index) (void)LookWith(index.get(), shelf);
  });
  // The same look without an index: what the index itself adds is the
  // difference.
  const ChildUse looking = InChild([&] { (void)FindIssues(shelf); });
  int64_t bytes = 0;
  for (const auto& f : fs::recursive_directory_iterator(shelf))
    if (f.is_regular_file()) bytes += static_cast<int64_t>(f.file_size());
  const int64_t db = fs::exists(scratch / "fresh" / kShelfIndexName)
                         ? static_cast<int64_t>(fs::file_size(scratch / "fresh" / kShelfIndexName))
                         : 0;

  std::printf("Shelf: %d issues, %.0f MB on disk; index %.0f MB\n\n", kIssues, bytes / 1e6,
              db / 1e6);
  std::printf("| figure | measured | goal | |\n|---|---|---|---|\n");
  Row("shelf: index from nothing / reading every issue once, wall time",
      Fmt("%.2f s", indexing.wall) + " / " + Fmt("%.2f s", read_once) + " (" +
          Fmt("%.1f x", indexing.wall / read_once) + ")",
      "at most 2 x", indexing.wall <= 2 * read_once);
  Row("shelf: the same, processor time",
      Fmt("%.2f s", indexing.cpu) + " / " + Fmt("%.2f s", read_cpu) + " (" +
          Fmt("%.1f x", indexing.cpu / read_cpu) + ")",
      "at most 2 x", indexing.cpu <= 2 * read_cpu);
  Row("shelf: peak memory while indexing", Fmt("%.1f MB", indexing.peak_kb / 1024.0), "under 64 MB",
      indexing.peak_kb < 64 * 1024);
  std::printf(
      "| shelf: the same look without an index (no goal: what reading and knowing the "
      "issues costs), wall / processor time | %.2f s / %.2f s | | |\n",
      looking.wall, looking.cpu);
  if (index_only) return 0;

  // The shelf opened with the index current: the program to its first
  // screen (and out again at once), seven runs: their spread says how much
  // the machine's load moves it.  Then with an index made new: the shelf
  // is there with its first issue, the others read behind it.
  const std::vector<double> opens = FirstScreens(data, scratch / "fresh", false, 7);
  const double open_median = opens[opens.size() / 2];
  Row("shelf: opened with the index current, to the first screen (and out), median of 7 "
      "(best to worst)",
      Fmt("%.0f ms", open_median * 1000) + " (" + Fmt("%.0f", opens.front() * 1000) + " to " +
          Fmt("%.0f ms", opens.back() * 1000) + ")",
      "under 300 ms", open_median < 0.3);
  const double empty_s = FirstScreens(data, scratch / "empty", true, 3).front();
  Row("shelf: opened with an empty index, to the first screen (and out)",
      Fmt("%.0f ms", empty_s * 1000), "under 300 ms", empty_s < 0.3);

  // Searches.
  std::unique_ptr<ShelfIndex> index = OpenShelfIndex(scratch / "fresh");
  const std::vector<ShelfEntry> entries = LookWith(index.get(), shelf);
  const ShelfQuery query{Text(kWord)};
  double first_screen = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = SteadyClock::now();
    std::unique_ptr<ShelfSource> source = index->Search(entries, query);
    ShelfResults results;
    while (source && static_cast<int>(results.hits().size()) < 20 &&
           source->Step([&results](ShelfHit h) { results.Add(std::move(h)); })) {
    }
    first_screen = std::min(first_screen, Since(t0));
  }
  Row("shelf: indexed search, first screenful of results", Fmt("%.1f ms", first_screen * 1000),
      "under 50 ms", first_screen < 0.05);
  int indexed_hits = 0;
  const auto all0 = SteadyClock::now();
  if (std::unique_ptr<ShelfSource> source = index->Search(entries, query)) {
    while (source->Step([&indexed_hits](ShelfHit) { ++indexed_hits; })) {
    }
  }
  const double all_s = Since(all0);

  const double scan_cpu0 = OwnCpu();
  const auto t0 = SteadyClock::now();
  std::unique_ptr<ShelfSource> scan = ScanShelf(entries, query);
  int hits = 0;
  while (scan->Step([&hits](ShelfHit) { ++hits; })) {
  }
  const double scan_s = Since(t0);
  const double scan_cpu = OwnCpu() - scan_cpu0;
  // grep on the issues' bytes as they come out of their files and
  // archives, and on the same bytes laid end to end in one file; its count
  // goes through a pipe (grep stops at the first match when it writes to
  // /dev/null).
  const double grep_s =
      Timed("cd '" + shelf.string() +
            "' && { find . -name VELMORA.DAT -exec cat {} + && "
            "for z in zips/*.zip; do bsdtar -xOf \"$z\"; done; } | grep -c -i -F " +
            kWord + " | cat >/dev/null");
  const fs::path joined = data / "shelf-bytes.dat";
  if (!fs::exists(joined))
    (void)Timed("cd '" + shelf.string() +
                "' && { find . -name VELMORA.DAT -exec cat {} + && "
                "for z in zips/*.zip; do bsdtar -xOf \"$z\"; done; } > '" +
                joined.string() + "'");
  (void)Timed("cat '" + joined.string() + "' >/dev/null");
  double grep_cpu = 0;
  const double grep_one_s =
      Timed(std::string("grep -c -i -F ") + kWord + " '" + joined.string() + "' | cat >/dev/null",
            &grep_cpu);
  std::printf(
      "| shelf: indexed search, every result (no goal; the scan's lines: %d) | %.1f ms, %d "
      "lines | | |\n",
      hits, all_s * 1000, indexed_hits);
  Row("shelf: scan search (" + std::to_string(hits) +
          " lines) / grep -c -i -F on the unpacked bytes, one file",
      Fmt("%.2f s", scan_s) + " / " + Fmt("%.2f s", grep_one_s) + " (" +
          Fmt("%.2f x", scan_s / grep_one_s) + ")",
      "at most 1.5 x", scan_s <= 1.5 * grep_one_s);
  Row("shelf: the same, processor time",
      Fmt("%.2f s", scan_cpu) + " / " + Fmt("%.2f s", grep_cpu) + " (" +
          Fmt("%.2f x", scan_cpu / grep_cpu) + ")",
      "at most 1.5 x", scan_cpu <= 1.5 * grep_cpu);
  Row("shelf: the same scan / grep fed by cat and bsdtar -xOf",
      Fmt("%.2f s", scan_s) + " / " + Fmt("%.2f s", grep_s) + " (" +
          Fmt("%.2f x", scan_s / grep_s) + ")",
      "at most 1.5 x", scan_s <= 1.5 * grep_s);

  // The children are forked from here: what this process holds (the index
  // and its pages) would count as theirs.
  index.reset();
  const long shelf_kb = ReaderPeak(data, scratch / "fresh", false);
  const long reading_kb = ReaderPeak(data, scratch / "fresh", true);
  Row("shelf: reader's peak memory reading an issue, beyond the shelf's own",
      Fmt("%.1f MB", (reading_kb - shelf_kb) / 1024.0) + " (shelf " +
          Fmt("%.1f MB", shelf_kb / 1024.0) + ")",
      "under 8 MB", reading_kb - shelf_kb < 8 * 1024);
  return 0;
}
