#!/bin/bash
# The window as the desktop meets it: no display is a clear failure, --scale is held to
# what fits, and while a printer command runs the window repaints itself and keeps a
# close request until the printing is done.
set -euo pipefail
exe=$(realpath "$1")
source_dir=$(realpath "$(dirname "$0")/..")
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

source "$(dirname "$0")/support/xvfb.sh"
# Under the sanitizers, the desktop libraries (D-Bus, X11) keep memory to the end.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# No display, or one that does not answer (a number no X server here has taken):
# status 1 at once, never an unseen run.
free=$((5000 + $$ % 1000))
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
for display in "" ":$free"; do
  status=0
  DISPLAY=$display timeout 20 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$exe" "${drives[@]}" \
    2>"$work/none.log" || status=$?
  [ "$status" = 1 ] || fail "display \"$display\": status $status, not 1"
  grep -q '^corvane: cannot open a window: ' "$work/none.log" ||
    fail "display \"$display\": $(cat "$work/none.log")"
done

# Waits up to 15 seconds for process $1 to end; its status in $status.
await() {
  status=running
  for _ in $(seq 150); do
    if ! kill -0 "$1" 2>/dev/null; then
      status=0
      wait "$1" || status=$?
      return
    fi
    sleep 0.1
  done
}

# A scale larger than the desktop (1280x1024 here) is reduced to 2, with a warning.
"$exe" --scale 9 "${drives[@]}" 2>"$work/scale.log" &
window=$!
pids+=($window)
wid=$(corvane_window)
xdotool getwindowgeometry "$wid" | grep -q 'Geometry: 1280x960' ||
  fail "--scale 9: $(xdotool getwindowgeometry "$wid")"
grep -q 'warning: --scale 9 does not fit the desktop (1280x1024); using 2' "$work/scale.log" ||
  fail "no warning for --scale 9: $(cat "$work/scale.log")"
kill -TERM "$window"  # SDL turns it into the close request of the window
await "$window"
[ "$status" = 0 ] || fail "closing the idle window ended it with status $status"

# The help viewer as the headless runner draws it, to compare the window with.
cp "$source_dir/data/CRVN.DOC" "$work/C/CRVN.DOC"
cd "$work/C"
printf 'key F1\nshot %s\n' "$work/help.png" | "$exe" --headless - "${drives[@]}"

"$exe" --scale 1 "${drives[@]}" --printer "|cat >'$work/printed'; sleep 8" 2>"$work/window.log" &
window=$!
pids+=($window)
wid=$(corvane_window)
xdotool windowfocus --sync "$wid"

# Whether a capture of the window matches the picture within $2 seconds.
shows() {
  local diff="" deadline=$(($(date +%s%N) + $2 * 1000000000))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    import -window "$wid" "$work/capture.png"
    diff=$(compare -metric AE "$work/capture.png" "$1" null: 2>&1 || true)
    [ "$diff" = 0 ] && return 0
    sleep 0.1
  done
  cp "$work/capture.png" /tmp/corvane-window-capture.png
  fail "the window does not show $(basename "$1"): $diff pixels differ"
}

# Beeps (an unknown key in the backup dialog) make no noise on the terminal, with or
# without a sound card.
xdotool key alt+b
sleep 0.3
xdotool key F9 F9 Escape
sleep 0.3
xdotool key F1
shows "$work/help.png" 10
xdotool key p
for _ in $(seq 50); do [ -s "$work/printed" ] && break; sleep 0.1; done
[ -s "$work/printed" ] || fail "printing did not start"
# The printer command now runs for 8 seconds. Unmapped and mapped again, the window
# has lost its pixels; it must paint them again while it waits.
xdotool windowunmap --sync "$wid"
xdotool windowmap --sync "$wid"
shows "$work/help.png" 2
kill -TERM "$window"
sleep 0.5
kill -0 "$window" 2>/dev/null || fail "the close request ended the program in the middle of printing"
await "$window"
[ "$status" = 0 ] || fail "after printing, the close request ended the program with status $status"
grep -q 'CORVANE - BACKUP AND RESTORE' "$work/printed" || fail "the document was not printed"
[ ! -s "$work/window.log" ] || fail "the window wrote to standard error: $(head -c 600 "$work/window.log")"
echo "desktop window tests passed"
