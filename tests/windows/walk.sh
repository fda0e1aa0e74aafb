#!/usr/bin/env bash
# A walk of the whole program, velmora.exe in Wine's console, driven through
# tmux as a user would: the title, the division menu, an article list, an
# article (and, meanwhile, a second reader kept out of TEMP by the lock),
# F2 to save it, then Ctrl-C, which must end the program with status 255 and
# leave no TEMP behind.  The sample magazine is built with
# velmora-mag.exe, under Wine too.
# Usage: tests/windows/walk.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: walk.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
. "$here/wine_env.sh"
command -v tmux >/dev/null || { echo "walk: tmux is missing"; exit 1; }

dir="$build/walk"
rm -rf "$dir"
mkdir -p "$dir"
(cd "$source_dir" && "$WINE" "$build/velmora-mag.exe" build examples/sample -o "$dir/VELMORA.DAT")

sock="velmora-winwalk-$$"
T() { tmux -L "$sock" "$@"; }
cleanup() { T kill-server 2>/dev/null || true; }
trap cleanup EXIT

fail() {
  echo "walk: $*"
  echo "---- the screen:"
  T capture-pane -p -t walk 2>/dev/null || true
  exit 1
}

# Waits (generously: Wine starts slowly on a busy machine) until the screen
# shows `text`.
wait_for() {
  local text=$1 target=${2:-walk} i
  for ((i = 0; i < 240; i++)); do
    T capture-pane -p -t "$target" 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.5
  done
  fail "\"$text\" never came"
}

T new-session -d -x 80 -y 25 -s walk \
  "cd '$dir' && '$WINE' '$build/velmora.exe'; echo \$? > '$dir/status'; sleep 600"

wait_for "appuyez sur une touche"
echo "walk: title"
T send-keys -t walk x
wait_for "rubriques"
echo "walk: division menu"
T send-keys -t walk Enter
wait_for "Allumez"
echo "walk: article list"
T send-keys -t walk Enter
wait_for "vous lisez"
echo "walk: article"
[ -d "$dir/TEMP" ] || fail "no TEMP while an article is open"
# A second reader, another process, in the same directory: the directory's
# lock is held, so it works in a private directory of its own (in Wine's
# temporary directory), leaves the first one's TEMP alone, and removes its
# own when Ctrl-C ends it.
lang_before=$(md5sum < "$dir/TEMP/LANGUAGE.DAT")
private_dirs() { ls "$WINEPREFIX"/drive_c/users/*/Temp 2>/dev/null | grep -cE '^velmora-[0-9a-f]{8}$' || true; }
dirs_before=$(private_dirs)
T new-window -t walk -n second \
  "cd '$dir' && '$WINE' '$build/velmora.exe'; echo \$? > '$dir/status2'; sleep 600"
wait_for "appuyez sur une touche" walk:second
[ "$(private_dirs)" = $((dirs_before + 1)) ] || fail "the second reader has no private work directory"
T send-keys -t walk:second C-c
for ((i = 0; i < 120; i++)); do [ -s "$dir/status2" ] && break; sleep 0.5; done
[ "$(cat "$dir/status2" 2>/dev/null)" = 255 ] || fail "the second reader did not end with status 255"
[ "$(private_dirs)" = "$dirs_before" ] || fail "the second reader left its private work directory"
[ "$(md5sum < "$dir/TEMP/LANGUAGE.DAT")" = "$lang_before" ] || fail "the second reader changed TEMP"
T kill-window -t walk:second
echo "walk: a second reader worked in a private directory and left TEMP alone"
T send-keys -t walk F2
wait_for "dans quel fichier"
T send-keys -t walk "SAVED.TXT" Enter
for ((i = 0; i < 60; i++)); do [ -s "$dir/SAVED.TXT" ] && break; sleep 0.5; done
grep -q "Sujet" "$dir/SAVED.TXT" || fail "F2 saved no article"
echo "walk: F2 saved the article ($(wc -c < "$dir/SAVED.TXT") bytes)"
wait_for "aide [f1]"
T send-keys -t walk C-c
for ((i = 0; i < 120; i++)); do [ -s "$dir/status" ] && break; sleep 0.5; done
[ -s "$dir/status" ] || fail "Ctrl-C did not end the program"
status=$(cat "$dir/status")
[ "$status" = 255 ] || fail "Ctrl-C ended with status $status, not 255"
[ ! -e "$dir/TEMP" ] || fail "TEMP was left behind"
# The console given back: the program's buffer gone, its last words shown.
wait_for "[velmora version 2.0b]"
echo "walk: Ctrl-C ended the program with status 255 and TEMP removed"
