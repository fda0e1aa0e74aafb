#!/bin/sh
# A new user's first minute: from `git clone` to the reader's title screen
# drawn by `make run`, timed RUNS times (default 3) in fresh clones of this
# repository's committed HEAD in a scratch folder, without ccache (as on a
# fresh machine).  `make run` runs in a tmux session of 80x25; the title is
# known when its text is on the screen (tmux's own copy of what the program
# wrote, looked at every 50 ms), not by waiting a fixed time.  Prints each
# run's seconds, the machine's load beside it, and the best, the median and
# the spread.  The packages must be installed (`make run` would install
# them first, as root).
#
#   bench/first_run.sh [RUNS]      (make bench-first-run)
#
# REV=COMMIT times that commit instead of HEAD.
# NICE=-20 runs the clone and the build at that priority (the tmux
# session's scheduling group too, where the kernel groups processes by
# session): on a machine shared with other work, the figure comes closer to
# that of the same machine alone.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
case $runs in '' | *[!0-9]*) echo "usage: bench/first_run.sh [RUNS]" >&2; exit 2 ;; esac
command -v tmux >/dev/null 2>&1 || { echo "first_run.sh: tmux is needed" >&2; exit 1; }
# The title screen of the sample issue says this.
title_text="appuyez sur une touche"
limit=600

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-first-run-XXXXXX")
socket="velmora-first-run-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

now() { date +%s.%N; }
# Whole seconds since $1.
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%d", b - a }'; }

times=""
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  cd "$scratch"
  t0=$(now)
  tmux -L "$socket" -f /dev/null new-session -d -s first -x 80 -y 25 \
    "cd '$scratch' && CCACHE_DISABLE=1 nice -n ${NICE:-0} sh -c \
'git clone -q \"$repo\" run$i && cd run$i && git checkout -q ${REV:-HEAD} && make run'; \
echo \$? >'$scratch/status$i'; sleep $limit"
  if [ -n "${NICE:-}" ] && [ -w /proc/self/autogroup ]; then
    echo "$NICE" >"/proc/$(tmux -L "$socket" display -p -t first '#{pane_pid}')/autogroup" || true
  fi
  while :; do
    if tmux -L "$socket" capture-pane -p -t first 2>/dev/null | grep -q "$title_text"; then
      break
    fi
    if [ -f "$scratch/status$i" ]; then
      echo "run $i: make run ended before the title (status $(cat "$scratch/status$i")):" >&2
      tmux -L "$socket" capture-pane -p -t first >&2
      exit 1
    fi
    if [ "$(elapsed "$t0")" -gt "$limit" ]; then
      echo "run $i: no title screen after $limit s" >&2
      exit 1
    fi
    sleep 0.05
  done
  t1=$(now)
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  printf 'run %d: %.1f s from git clone to the title screen (load %s before, %s after)\n' \
    "$i" "$seconds" "$load_before" "$load_after"
  times="$times $seconds"
  # Ctrl-C ends the reader; the session goes with its scratch clone.
  tmux -L "$socket" send-keys -t first C-c
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch/run$i"
done

echo "$times" | tr ' ' '\n' | grep . | sort -n | awk '
  { t[NR] = $1 }
  END {
    printf "first run: best %.1f s, median %.1f s, worst %.1f s (%d runs, nproc %s)\n",
      t[1], t[int((NR + 1) / 2)], t[NR], NR, "'"$(nproc)"'"
  }'
