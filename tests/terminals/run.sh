#!/usr/bin/env bash
# `make test-terminals`: the reader in real terminals under a virtual X
# server.  Each terminal runs tests/terminals/session.sh, which notes the
# terminal's modes and palette before and after the reader; keys are typed
# with xdotool as a person would: any key past the title screen, Enter
# into the first division and its first article, Down, ? (the help) and
# Escape, F2 and a file name (the file must be written), F1 and Escape, then
# Ctrl-C.  Checked for each terminal: the exit status (255), the saved file,
# `?` read, `stty -a` the same before and after, the palette's answers the
# same before and after, and the palette path taken exactly where the
# terminal's palette sets take effect; whether F1 arrived is reported (some
# terminals keep it).  A terminal that is not installed is skipped with a
# message.  A failed terminal is tried once more (TERMINALS_RETRY=0: not).
# Usage: tests/terminals/run.sh BUILD_DIR [TERMINAL...]
set -u
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
reader=$build/velmora
sample=$build/sample
display=${TERMINALS_DISPLAY:-:31}
export DISPLAY=$display
unset COLORTERM

Xvfb $display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

terminals=("$@")
[ ${#terminals[@]} -eq 0 ] &&
  terminals=(xterm urxvt st konsole kitty alacritty xfce4-terminal lxterminal mlterm zutty screen tmux)
# kitty, alacritty and zutty draw with OpenGL: Mesa's software renderer.
export LIBGL_ALWAYS_SOFTWARE=1

# The command that starts terminal $1 running "$2..." in a window of its own.
launch() {
  local t=$1
  shift
  case $t in
    xterm) exec xterm -geometry 100x30 -e "$@" ;;
    urxvt) exec urxvt -geometry 100x30 -e "$@" ;;
    st) exec stterm -g 100x30 -e "$@" ;;
    konsole) exec dbus-run-session -- konsole --separate --nofork -e "$@" ;;
    kitty) exec kitty --config NONE -o initial_window_width=100c -o initial_window_height=30c "$@" ;;
    alacritty) exec alacritty -o window.dimensions.columns=100 -o window.dimensions.lines=30 -e "$@" ;;
    xfce4-terminal) exec dbus-run-session -- xfce4-terminal --disable-server --geometry 100x30 -x "$@" ;;
    lxterminal) exec dbus-run-session -- lxterminal --no-remote --geometry=100x30 -e "$(printf '%q ' "$@")" ;;
    mlterm) exec mlterm -g 100x30 -e "$@" ;;
    zutty) exec zutty -font DejaVuSansMono -geometry 100x30 -e "$@" ;;
    screen) exec xterm -geometry 100x30 -e screen -c /dev/null "$@" ;;
    tmux) exec xterm -geometry 100x30 -e tmux -f /dev/null -L i21-terminals new-session "$@" ;;
  esac
}
binary_of() {
  case $1 in
    st) echo stterm ;;
    screen | tmux) echo "$1" ;;
    *) echo "$1" ;;
  esac
}

key() { xdotool key --delay 60 "$@"; sleep 0.4; }

failures=0
report=()
# One run of terminal $t: sets ok, why, line.
try_terminal() {
  dir=$(mktemp -d "/tmp/i21-terminals-$t-XXXXXX")
  (cd "$dir" && launch "$t" bash "$here/session.sh" "$reader" "$sample" >/dev/null 2>&1) &
  term_pid=$!
  ok=1
  why=""
  # The reader is up once the title screen is drawn: its trace grows.
  # A terminal under load can take many seconds to start.
  for _ in $(seq 600); do [ -s "$dir/trace" ] && break; sleep 0.1; done
  sleep 4
  # Without a window manager: the pointer over the window, and the focus
  # given to it (rxvt-unicode and the GTK terminals read no key without it).
  xdotool mousemove 300 300
  wid=$(xdotool search --onlyvisible --pid "$term_pid" 2>/dev/null | head -1)
  # Started through dbus-run-session: the one window there is.
  [ -n "$wid" ] || wid=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -1)
  [ -n "$wid" ] && xdotool windowfocus --sync "$wid" 2>/dev/null
  key space          # title screen
  sleep 2
  key Return         # the first division
  sleep 2
  key Return         # its first article
  sleep 2
  key Down Down
  key question       # the help
  sleep 2
  key Escape         # back to the article
  sleep 2
  key F2
  key t 2 1
  key Return         # saved as T21
  # A break empties the keys not yet read: Ctrl-C only once the file is
  # there (or after a while).
  for _ in $(seq 50); do ls "$dir" | grep -qi '^t21' && break; sleep 0.2; done
  # F1 last: a terminal that keeps it may open a window of its own, which
  # then has the focus taken back.
  sleep 1
  key F1
  sleep 2
  key Escape
  sleep 2
  [ -n "$wid" ] && { xdotool windowraise "$wid"; xdotool windowfocus --sync "$wid"; } 2>/dev/null
  key ctrl+c
  for _ in $(seq 100); do [ -e "$dir/done" ] && break; sleep 0.1; done
  if [ ! -e "$dir/done" ]; then
    ok=0
    why+=" the session did not end;"
  else
    status=$(cat "$dir/status")
    [ "$status" = 255 ] || { ok=0; why+=" status $status;"; }
    ls "$dir" | grep -qi '^t21' || { ok=0; why+=" F2 wrote no file;"; }
    cmp -s "$dir/stty.before" "$dir/stty.after" || { ok=0; why+=" stty -a changed;"; }
    cmp -s "$dir/palette.before" "$dir/palette.after" || { ok=0; why+=" the palette changed;"; }
    sets=$(cat "$dir/sets")
    # strace writes the bytes in hexadecimal: "]4;14;rgb" written, entry 14 set.
    if grep '^write' "$dir/trace" | grep -qF '\x5d\x34\x3b\x31\x34\x3b\x72\x67\x62'; then path=palette; else path=cells; fi
    # The terminal's input: what the reader read from its descriptor 3
    # once the libraries, read on the same descriptor before, were loaded.
    input=$(grep '^read(3' "$dir/trace" | grep -vF '\x7f\x45\x4c\x46')
    # ? read, alone or with the keys typed before it (not the "?" of the
    # device attributes' answers).
    echo "$input" | sed 's/\\x1b\\x5b\\x3f//g' | grep -qE '^read\(3, "[^"]*\?|\\x3f' ||
      { ok=0; why+=" ? did not arrive;"; }
    # F1 as ESC O P or ESC [ 11 ~; a terminal that keeps F1 is no failure.
    f1=kept
    echo "$input" | grep -qF -e '\x1b\x4f\x50' -e '\x1b\x5b\x31\x31\x7e' && f1=arrives
    answers=$([ -s "$dir/palette.before" ] && echo answers || echo "no answer")
    # Through the palette exactly where sets take and the user's entries
    # can be read (to be given back).
    if [ "$sets" = takes ] && [ "$answers" = answers ]; then want=palette; else want=cells; fi
    [ $path = $want ] || { ok=0; why+=" fades through the $path, not the $want;"; }
  fi
  kill "$term_pid" 2>/dev/null
  wait "$term_pid" 2>/dev/null
  if [ $ok = 1 ]; then
    line="$t: ok (palette query: $answers, sets $sets, fades through the $path, F1 $f1; idle $(cat "$dir/palette.after.idle") after the end)"
    rm -rf "$dir"
  else
    line="$t: FAILED:$why (kept in $dir)"
  fi
}

for t in "${terminals[@]}"; do
  if ! command -v "$(binary_of "$t")" >/dev/null 2>&1; then
    echo "== $t: skipped, not installed"
    report+=("$t: skipped (not installed)")
    continue
  fi
  try_terminal
  # A machine under load can make a terminal late: a failure is tried
  # again once, and both are reported.
  if [ $ok = 0 ] && [ "${TERMINALS_RETRY:-1}" = 1 ]; then
    echo "== $line; trying again"
    first=$line
    try_terminal
    [ $ok = 1 ] && line="$line; the first try: $first"
  fi
  [ $ok = 1 ] || failures=$((failures + 1))
  echo "== $line"
  report+=("$line")
done
echo
printf '%s\n' "${report[@]}"
exit $((failures > 0))
