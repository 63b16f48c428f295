#!/bin/bash
# The real window under Xvfb, driven with xdotool: it shows what the headless runner
# shows for the same input (the main window, the box of a hotkey, the main window
# again, typed text in a dialog), its title follows the floppy disk changes of
# Ctrl+F4 and Ctrl+F3, and a click on Quit ends the program with status 0.
set -euo pipefail
exe=$(realpath "$1")
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

source "$(dirname "$0")/support/xvfb.sh"

cd "$work/C"
printf 'shot %s\nkey Alt+F\nshot %s\nkey Enter\nshot %s\nkey Alt+B\ntype xy\nshot %s\nkey Esc\nshot %s\n' \
  "$work/main.png" "$work/box.png" "$work/after.png" "$work/typed.png" "$work/back.png" |
  "$exe" --headless - "${drives[@]}"
if cmp -s "$work/main.png" "$work/box.png"; then
  echo "FAIL: Alt+F opened no box in the headless run, so the comparison would prove nothing" >&2
  exit 1
fi

# Under the sanitizers, the desktop libraries (D-Bus, X11) keep memory to the end.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$exe" --scale 1 "${drives[@]}" 2>"$work/window.log" &
window=$!
pids+=($window)
wid=$(corvane_window)
xdotool windowfocus --sync "$wid"

# Waits until a capture of the window matches the picture, up to 10 seconds.
shows() {
  local diff=""
  for _ in $(seq 50); do
    import -window "$wid" "$work/capture.png"
    diff=$(compare -metric AE "$work/capture.png" "$1" null: 2>&1 || true)
    [ "$diff" = 0 ] && return 0
    sleep 0.2
  done
  echo "FAIL: the window does not show $(basename "$1"): $diff pixels differ" >&2
  cp "$work/capture.png" "/tmp/corvane-window-capture.png"
  exit 1
}

shows "$work/main.png"
xdotool key alt+f
shows "$work/box.png"
xdotool key Return
shows "$work/after.png"
xdotool key alt+b
xdotool type xy
shows "$work/typed.png"
xdotool key Escape
shows "$work/back.png"
# Waits until the window title reads $1, up to 10 seconds.
titled() {
  for _ in $(seq 50); do
    [ "$(xdotool getwindowname "$wid")" = "$1" ] && return 0
    sleep 0.2
  done
  echo "FAIL: the window title is \"$(xdotool getwindowname "$wid")\", not \"$1\"" >&2
  exit 1
}

titled "Corvane - drive A: disk 1"
xdotool key ctrl+F4
titled "Corvane - drive A: disk 2"
xdotool key ctrl+F3
titled "Corvane - drive A: no disk"
xdotool mousemove --window "$wid" 300 360 click 1

status=""
for _ in $(seq 100); do
  if ! kill -0 "$window" 2>/dev/null; then
    wait "$window" && status=0 || status=$?
    break
  fi
  sleep 0.1
done
[ "$status" = 0 ] || { echo "FAIL: the window did not end with status 0 (${status:-running})" >&2; cat "$work/window.log" >&2; exit 1; }
echo "window test passed"
