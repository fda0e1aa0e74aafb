// Writes the benchmark magazine at the format's capacity (issues.h) for the
// web benchmarks (web_bench.mjs), which cannot make one themselves.
//
//   velmora_bench_issue DIR      (writes DIR/VELMORA.DAT unless it is there)
#include <cstdio>

#include "base/tool_args.h"
#include "issues.h"

int main(int argc, char** argv) {
  const velmora::ToolArgs args =
      velmora::ToolArgsOrExit(argc, argv,
                              "usage: velmora_bench_issue DIR\n"
                              "\n"
                              "Writes the benchmark magazine at the format's capacity (136 MB) as\n"
                              "DIR/VELMORA.DAT unless it is there, and prints its size in bytes.\n",
                              {}, 1, 1);
  std::printf("%lld\n", static_cast<long long>(velmora::bench::MakeIssue(
                            args.operands[0], velmora::bench::kCapacity)));
  return 0;
}
