#!/bin/sh
# Every program the build makes reads its command line as a tool does:
# --help prints its usage on standard output with status 0; an unknown
# option, and too few operands, are named on standard error with status 2.
# None of them writes anything then: each runs in an empty directory that
# must stay empty (a program that took `--bogus` for its data directory
# would fill it).
# Usage: arguments_test.sh PROGRAM:MIN_OPERANDS...
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-args-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# run PROGRAM ARG...: status, standard output and error in $scratch, run
# in the empty $scratch/cwd.
run() {
  rm -rf "$scratch/cwd" && mkdir "$scratch/cwd"
  status=0
  (cd "$scratch/cwd" && "$@" </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
  left=$(ls -A "$scratch/cwd")
  [ -z "$left" ] || fail "$* wrote into its directory: $left"
}

for entry in "$@"; do
  program=${entry%:*} min=${entry##*:}
  name=$(basename "$program")
  run "$program" --help
  [ "$status" = 0 ] || fail "$name --help: status $status"
  grep -qi "usage" "$scratch/out" && grep -q "$name" "$scratch/out" ||
    fail "$name --help: no usage on standard output"
  for bad in --bogus -x; do
    run "$program" "$bad" somewhere
    [ "$status" = 2 ] || fail "$name $bad: status $status"
    grep -q -- "$bad" "$scratch/err" || fail "$name $bad: not named: $(cat "$scratch/err")"
    [ ! -s "$scratch/out" ] || fail "$name $bad: wrote on standard output"
  done
  if [ "$min" -gt 0 ]; then
    run "$program"
    [ "$status" = 2 ] || fail "$name without operands: status $status"
    grep -qi "usage" "$scratch/err" || fail "$name without operands: no usage"
  fi
done
[ "$failed" = 0 ] && echo "arguments: ok ($#)"
exit "$failed"
