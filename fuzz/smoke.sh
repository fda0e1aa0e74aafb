#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on a copy of its seed corpus.
# Usage: fuzz/smoke.sh BUILD_DIR SECONDS_PER_TARGET [TARGET...]
# A crash, a failed check, a leak or an input that runs longer than 10 s
# fails the run; the input is left in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$bin" _fuzz)"); done
fi
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for t in "${targets[@]}"; do
  bin="$build/fuzz/${t}_fuzz"
  work="$build/fuzz-corpus/$t"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/$t-")
  [ -f "$here/$t.dict" ] && args+=(-dict="$here/$t.dict")
  # A target's own libFuzzer options, one a line (program: a smaller
  # -max_len than its largest seed would give).
  [ -f "$here/$t.options" ] && while read -r opt; do args+=("$opt"); done < "$here/$t.options"
  seeds=()
  [ -d "$here/corpus/$t" ] && seeds=("$here/corpus/$t")
  echo "== fuzz $t for ${seconds}s"
  if "$bin" "${args[@]}" "$work" "${seeds[@]}" > "$build/fuzz-$t.log" 2>&1; then
    grep -E 'stat::number_of_executed_units|DONE' "$build/fuzz-$t.log" | tail -2 || true
    echo "== fuzz $t: no finding"
  else
    status=1
    tail -40 "$build/fuzz-$t.log"
    echo "== fuzz $t: FAILED (input in $artifacts/)"
  fi
done
exit $status
