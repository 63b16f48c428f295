#!/bin/bash
# The idle window's processor use: the program on its main window under Xvfb,
# nothing typed or moved, measured over 10 seconds (goal: under 2% of a core).
# Usage: bench/idle_cpu.sh [path/to/corvane]
set -euo pipefail
exe=$(realpath "${1:-build/corvane}")
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/C" "$work/A"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

cd "$work/C"
"$exe" --drive "C=$work/C" --floppy "A=$work/A" &
window=$!
pids+=($window)
timeout 20 xdotool search --sync --onlyvisible --name '^Corvane' >/dev/null
sleep 1  # past the start-up

ticks() { awk '{print $14 + $15}' "/proc/$window/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" \
  'BEGIN { printf "idle window: %.2f%% of a core over 10 s (goal: under 2%%)\n", 100 * t / hz / 10 }'
