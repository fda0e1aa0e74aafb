#!/usr/bin/env bash
# The Windows build's tests, under Wine: the core's tests (velmora_tests.exe),
# then a walk of the whole program in Wine's console (walk.sh).
# Usage: tests/windows/run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"

echo "== the core's tests under Wine"
start=$(date +%s)
# Each test makes its scratch directories under Wine's temporary directory.
(cd "$build" && timeout 600 "$WINE" ./velmora_tests.exe --gtest_brief=1)
echo "== core tests: $(( $(date +%s) - start )) s"

echo "== the walk in Wine's console"
"$here/walk.sh" "$build"
