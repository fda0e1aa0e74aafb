#!/usr/bin/env bash
# Run in the terminal under test, in the directory of the run: the
# terminal's modes and palette before, the reader on the sample (its writes
# traced), the modes and palette after, then "done".
set -u
here=$(cd "$(dirname "$0")" && pwd)
reader=$1 sample=$2
stty -a > stty.before
bash "$here/palette.sh" palette.before
bash "$here/palette.sh" --sets sets
strace -o trace -e trace=read,write -e signal=none -s 100000 -x "$reader" "$sample"
echo $? > status
stty -a > stty.after
bash "$here/palette.sh" palette.after
touch done
exec sleep 600
