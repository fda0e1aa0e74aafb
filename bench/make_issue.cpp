// Writes the benchmark magazine at the format's capacity (issues.h) for the
// web benchmarks (web_bench.mjs), which cannot make one themselves.
//
//   velmora_bench_issue DIR      (writes DIR/VELMORA.DAT unless it is there)
#include <cstdio>

#include "issues.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: velmora_bench_issue DIR\n", stderr);
    return 2;
  }
  std::printf("%lld\n", static_cast<long long>(
                            velmora::bench::MakeIssue(argv[1], velmora::bench::kCapacity)));
  return 0;
}
