#!/bin/sh
# Fails when a file of src/ or tools/ includes a file of a folder that
# stands above its own, or beside it, in the layer order of src/layers.txt
# (which says the rule).
# Usage: layers_test.sh SOURCE_DIR
set -eu
cd "$1"
find src tools \( -name '*.h' -o -name '*.cpp' \) | sort | xargs awk '
  FNR == NR {
    if ($0 ~ /^#/ || NF == 0) next
    ++line
    for (i = 1; i <= NF; ++i) level[$i] = line
    next
  }
  FNR == 1 {
    n = split(FILENAME, part, "/")
    own = part[1] == "tools" ? "tools" : part[2]
    if (!(own in level)) { print FILENAME ": its folder is in no layer"; bad = 1 }
    entry = FILENAME ~ /main\.cpp$/
  }
  /^[ \t]*#[ \t]*include[ \t]*"[^"\/]+\// {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/\/.*/, "", target)
    if (entry || !(target in level) || target == own) next
    if (level[target] <= level[own]) {
      print FILENAME ":" FNR ": " own "/ includes " target "/, which stands " \
        (level[target] < level[own] ? "above" : "beside") " it: " $0
      bad = 1
    }
  }
  END { exit bad }
' src/layers.txt
