#!/bin/sh
# The largest functions of src/ and tools/, by lines from the line of their
# name to their closing brace (Universal Ctags' "end" field); lambdas count
# with the function that holds them.  Usage: tools/dev/largest_functions.sh [N]
set -eu
cd "$(dirname "$0")/../.."
n=${1:-10}
find src tools -name '*.cpp' -o -name '*.h' | sort |
  xargs ctags --sort=no --fields=+ne --kinds-c++=f --language-force=C++ -o - 2>/dev/null |
  awk -F'\t' '{
    line = ""; end = ""; scope = "";
    for (i = 4; i <= NF; i++) {
      if ($i ~ /^line:/) line = substr($i, 6);
      else if ($i ~ /^end:/) end = substr($i, 5);
      else if ($i ~ /^(class|struct|namespace):/) { scope = $i; sub(/^[a-z]+:/, "", scope) }
    }
    if (line == "" || end == "") next;
    name = $1;
    if (scope != "" && scope !~ /^velmora/ || scope ~ /::[A-Za-z_0-9]+$/ && scope !~ /(^|::)(velmora|tool|testing|__anon[0-9a-f]+)$/) {
      k = split(scope, parts, "::"); name = parts[k] "::" name
    }
    printf "%5d  %s  %s:%s\n", end - line + 1, name, $2, line
  }' | sort -rn | head -n "$n"
