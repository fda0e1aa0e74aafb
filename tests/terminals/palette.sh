#!/usr/bin/env bash
# Run in a terminal: writes to FILE what the terminal answers for its 16
# palette entries (nothing where it does not answer); with --sets, writes
# "takes" or "ignores": whether a palette set takes effect (entry 0 set,
# asked again, then given back as it was).
set -u
mode=answers
if [ "${1:-}" = --sets ]; then mode=sets; shift; fi
out=$1
saved=$(stty -g)
# The terminal may still be drawing what the program before wrote: its
# answer to the device attributes, after up to 30 seconds, says it has read
# all of it (the time it took is noted in FILE.idle).
stty raw -echo min 1 time 0
start=$(date +%s%N)
printf '\033[c' > /dev/tty
IFS= read -r -s -d c -t 30 _ < /dev/tty
echo $((($(date +%s%N) - start) / 1000000)) ms > "$out.idle"
# Raw, and a read that ends after two seconds without a byte.
stty raw -echo min 0 time 20
ask() { printf "$1" > /dev/tty; cat; }
if [ $mode = answers ]; then
  q=""
  for n in $(seq 0 15); do q+="\\033]4;$n;?\\007"; done
  ask "$q\\033[c" | sed 's/\x1b\[?[0-9;]*c//' > "$out"
else
  before=$(ask '\033]4;0;?\007\033[c' | grep -ao 'rgb:[0-9a-fA-F/]*' | head -1)
  after=$(ask '\033]4;0;rgb:12/34/56\007\033]4;0;?\007\033[c' | grep -ao 'rgb:[0-9a-fA-F/]*' | head -1)
  case "$after" in
    rgb:12/34/56 | rgb:1212/3434/5656) echo takes > "$out" ;;
    *) echo ignores > "$out" ;;
  esac
  printf '\033]104;0\007' > /dev/tty
  [ -n "$before" ] && printf '\033]4;0;%s\007' "$before" > /dev/tty
fi
stty "$saved"
