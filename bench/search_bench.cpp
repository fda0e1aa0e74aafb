/*
 * Measures word search on the capacity magazine against grep on the same file. It also times the
 * first screenful of results, the search within the last article and the write of a kept place
 * among many others. One Open serves every in-process figure, and the timed runs alternate with
 * their baseline. Peak memory comes from a fresh copy of this program, started in --rss-search
 * mode, which runs SearchRssChild and prints VmHWM.
 */
#include "search_bench.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "bench_common.h"
#include "issues.h"
#include "platform/headless/headless.h"
#include "reading/reading.h"
#include "shell/issue_search.h"
#include "shell/places.h"
#include "viewer/find_in_article.h"
#include "viewer/page.h"
#include "viewer/viewer.h"
#include "workdir/workdir.h"

namespace fs = std::filesystem;

namespace velmora::bench {
namespace {

// Found only in the last article ("... of article 5000: ..."), and in
// every line of the first.
constexpr const char* kLastOnly = "article 5000:";
// Every body line of every generated article holds this phrase, so the first article already fills
// a screen of results.
constexpr const char* kEverywhere = "some words";

// `LC_ALL=C grep -c -i -F WORD FILE > /dev/null`; -1 when it fails.
double GrepSeconds(const char* word, const fs::path& file) {
  // LC_ALL is set only in the forked child. grep -c exits with 1 when nothing matches, which
  // returns -1 here, so the word must occur in the file.
  const auto t0 = SteadyClock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::setenv("LC_ALL", "C", 1);
    ::execlp("grep", "grep", "-c", "-i", "-F", word, file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Since(t0);
}

// Step is called until it reports the end, so the time covers the entire issue and not just the
// first hits.
double WholeSearch(Open& o, const char* word, size_t* hits = nullptr) {
  const auto t0 = SteadyClock::now();
  IssueSearch search(o.mag, Text(word));
  while (search.Step()) {
  }
  if (hits) *hits = search.hits().size();
  return Since(t0);
}

// From the Enter that starts the search to its first row on the screen.
double FirstScreenful(Open& o) {
  // The reset makes each of the five runs record its own first listing instead of reusing an
  // earlier one.
  o.p.listed_.reset();
  // The keys are scripted before the clock starts: the word, Enter to run the search, and Escape
  // so SearchIssue returns.
  o.p.Keys(kEverywhere).Enter().Escape();
  const auto t0 = SteadyClock::now();
  SearchIssue(o.reading, {});
  if (!o.p.listed_) throw std::runtime_error("no results shown");
  return std::chrono::duration<double>(*o.p.listed_ - t0).count();
}

// From the line after the first to a word on the last line of article n.
double InArticle(Open& o, int32_t n) {
  ViewerState s;
  OpenArticle(o.reading, s, n);
  const TextMatcher word{Text("line " + std::to_string(kCapacity.body_lines) + " of")};
  const auto t0 = SteadyClock::now();
  const std::optional<FoundLine> found =
      FindLine(word, 1, LineCount(s), FindDirection::kForward,
               [&s](int32_t line) { return ReadViewLine(s, line); });
  if (!found) throw std::runtime_error("the word is not in the article");
  ShowLine(o.reading, s, found->line, found->match);
  const double t = Since(t0);
  s.WorkFile.Close();
  return t;
}

int64_t SearchRss(const fs::path& dir) {
  return NumberFromChild({"--rss-search", dir.string()});
}

}  // namespace

int SearchRssChild(const fs::path& dir) {
  {
    Open o(dir);
    WholeSearch(o, kLastOnly);
  }
  std::printf("%lld\n", static_cast<long long>(PeakRssKb()));
  return 0;
}

std::vector<SearchRow> SearchRows(const fs::path& dir, const fs::path& scratch) {
  std::vector<SearchRow> rows;
  const fs::path file = dir / "VELMORA.DAT";
  Open o(dir);
  // Side by side, in turns, the best of five each.
  GrepSeconds(kLastOnly, file);
  double grep = 1e9, ours = 1e9;
  size_t hits = 0;
  // grep and the search run in turns, so cache or load drift affects both alike; each keeps its
  // best of five.
  for (int i = 0; i < 5; ++i) {
    grep = std::min(grep, GrepSeconds(kLastOnly, file));
    ours = std::min(ours, WholeSearch(o, kLastOnly, &hits));
  }
  rows.push_back(
      {std::string("`LC_ALL=C grep -c -i -F '") + kLastOnly + "' FILE`", Ms(grep), "", ""});
  rows.push_back(
      {"search across the issue for a word of the last article only (" + std::to_string(hits) +
           " lines)",
       Ms(ours), "at most 1.5 x grep (" + Ms(1.5 * grep) + ")",
       grep > 0 && ours <= 1.5 * grep ? "met" : Fmt("missed: %.2f x grep", ours / grep)});
  const double first = BestOf(5, [&] { return FirstScreenful(o); });
  rows.push_back({"first screenful of results for a word of the first article", Ms(first),
                  "under 100 ms", first < 0.1 ? "met" : "missed"});
  // The run happens in a child process, so the memory used by the timings above does not raise the
  // high-water mark.
  const int64_t rss = SearchRss(dir);
  rows.push_back({"peak resident memory, a whole search across the issue",
                  Fmt("%.1f MB", rss / 1024.0), "under 8 MB",
                  rss > 0 && rss < 8192 ? "met" : "missed"});
  const double within = BestOf(5, [&] { return InArticle(o, kCapacity.articles); });
  rows.push_back({"search within the longest article (" + std::to_string(kCapacity.body_lines) +
                      " lines), its last line",
                  Ms(within), "under 10 ms", within < 0.01 ? "met" : "missed"});

  // The kept place of the 1,000th issue read, with 999 others in the file.
  const fs::path state = scratch / "state";
  std::error_code ec;
  fs::remove_all(state, ec);
  PlaceFile store(state / "velmora");
  // This fills the store with issues 1 to kMaxKeptIssues − 1. The book below uses number 1 << 30,
  // which none of them equals, so each write keeps a place among a full set of others.
  for (uint64_t i = 1; i < kMaxKeptIssues; ++i) PlaceBook(&store, i).Keep(KeptPlace{});
  PlaceBook book(&store, 1u << 30);
  const double write = BestOf(20, [&] {
    const auto t0 = SteadyClock::now();
    book.Keep(KeptPlace{0, 1, 1, 5000, 17});
    return Since(t0);
  });
  // Removed again so no state stays in the scratch directory.
  fs::remove_all(state, ec);
  rows.push_back({"writing the kept place as an article is left (1,000 issues kept)",
                  Fmt("%.3f ms", write * 1000), "under 1 ms", write < 0.001 ? "met" : "missed"});
  return rows;
}

}  // namespace velmora::bench
