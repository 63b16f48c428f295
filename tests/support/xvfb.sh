# Sourced by the window scripts: a private Xvfb display, a temporary folder $work with
# the drive folders C and A (options in `drives`), and the cleanup of what the script
# started: add every process started to `pids` so that it ends with the script.
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/C" "$work/A"
drives=(--drive "C=$work/C" --floppy "A=$work/A")

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# Waits for the program's window and prints its id.
corvane_window() { timeout 20 xdotool search --sync --onlyvisible --name '^Corvane' | head -n1; }
