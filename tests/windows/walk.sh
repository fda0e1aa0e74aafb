#!/usr/bin/env bash
# A walk of the whole program, velmora.exe in Wine's console, driven through
# tmux as a user would: the title, the division menu, an article list, an
# article (and, meanwhile, a second reader kept out of TEMP by the lock),
# F2 to save it under a name outside ASCII, then Ctrl-C, which must end the
# program with status 255 and leave no TEMP behind.  Then names outside
# ASCII on the command line (a folder, a file) of both programs, the screen
# centred in a larger console, the notice in a smaller one, and the tool's
# messages shown as characters on the console.  The sample magazine is
# built with velmora-mag.exe, under Wine too.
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
# Typed in Wine's console as a user types it; the prompt takes it in
# capitals, as the original did, but for the accented letters.
saved="$dir/RéSUMé.TXT"
T send-keys -t walk "résumé.txt" Enter
for ((i = 0; i < 60; i++)); do [ -s "$saved" ] && break; sleep 0.5; done
[ -s "$saved" ] || fail "F2 saved nothing under the name typed: $(ls "$dir")"
grep -q "Sujet" "$saved" || fail "F2 saved no article"
# UTF-8 with its mark and CR LF, as Windows' editors and `type` read it.
[ "$(head -c 3 "$saved" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the saved article has no byte-order mark"
[ "$(grep -c $'\r$' "$saved")" = "$(wc -l < "$saved")" ] || fail "the saved article's lines do not end in CR LF"
echo "walk: F2 saved the article as résumé.txt typed ($(wc -c < "$saved") bytes, UTF-8 with a mark, CR LF)"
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

# ---- Names outside ASCII, and consoles of other sizes.
mkdir -p "$dir/Œuvres"
cp "$dir/VELMORA.DAT" "$dir/Œuvres/VELMORA.DAT"
cp "$dir/VELMORA.DAT" "$dir/€uro.dat"
for name in 'Œuvres\VELMORA.DAT' '€uro.dat'; do
  said=$(cd "$dir" && "$WINE" "$build/velmora-mag.exe" check "$name") || fail "velmora-mag.exe check $name failed: $said"
  [[ $said == "$name: 0 error(s)"* ]] || fail "velmora-mag.exe check $name said: $said"
done
echo "walk: velmora-mag.exe checked Œuvres\VELMORA.DAT and €uro.dat"

# Starts velmora.exe with `args` in a console of cols x rows (window `name`).
start() {
  local name=$1 cols=$2 rows=$3 args=$4
  rm -f "$dir/status-$name"
  T new-session -d -x "$cols" -y "$rows" -s "$name" \
    "cd '$dir' && '$WINE' '$build/velmora.exe' $args; echo \$? > '$dir/status-$name'; sleep 600"
}
# Ctrl-C ends it with status 255.
stop() {
  local name=$1 i
  T send-keys -t "$name" C-c
  for ((i = 0; i < 120; i++)); do [ -s "$dir/status-$name" ] && break; sleep 0.5; done
  [ "$(cat "$dir/status-$name" 2>/dev/null)" = 255 ] || fail "$name did not end with status 255"
  T kill-session -t "$name"
}
# The line (from 1) that shows `text`, and the blanks before it.
line_of() { T capture-pane -p -t "$1" | grep -nF -- "$2" | head -1 | cut -d: -f1; }
indent_of() { T capture-pane -p -t "$1" | grep -F -- "$2" | head -1 | sed 's/[^ ].*//' | tr -d '\n' | wc -c; }

prompt="appuyez sur une touche"
start plain 80 25 "'€uro.dat'"
wait_for "$prompt" plain
line80=$(line_of plain "$prompt")
indent80=$(indent_of plain "$prompt")
stop plain
echo "walk: €uro.dat opened from the command line"

# 100x31: ten columns on each side, three rows above and below.
start large 100 31 "'Œuvres'"
wait_for "$prompt" large
[ "$(line_of large "$prompt")" = $((line80 + 3)) ] || fail "the screen is not centred down the larger console"
[ "$(indent_of large "$prompt")" = $((indent80 + 10)) ] || fail "the screen is not centred across the larger console"
[ -z "$(T capture-pane -p -t large | head -3 | tr -d ' \n')" ] || fail "the rows above the screen are not blank"
stop large
echo "walk: the folder Œuvres opened from the command line, the screen centred in a 100x31 console"

start small 70 20 ""
wait_for "Terminal trop petit (70x20) : il faut au moins 80x25" small
stop small
echo "walk: a 70x20 console shows the notice, and Ctrl-C still ends the program"

# The tool's messages reach the console as characters (not as UTF-8 bytes
# shown through the console's code page).
T new-session -d -x 80 -y 10 -s says \
  "cd '$dir' && '$WINE' '$build/velmora-mag.exe' check 'nul€.dat'; sleep 600"
wait_for "cannot read nul€.dat" says
T kill-session -t says
echo "walk: velmora-mag.exe's message shows € on the console"
