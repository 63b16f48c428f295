#!/bin/bash
# The idle window's processor use: the program on its main window under Xvfb,
# nothing typed or moved, measured over 10 seconds (goal: under 2% of a core).
# Usage: bench/idle_cpu.sh [path/to/corvane]
set -euo pipefail
exe=$(realpath "${1:-build/corvane}")
source "$(dirname "$0")/../tests/support/xvfb.sh"

cd "$work/C"
"$exe" "${drives[@]}" &
window=$!
pids+=($window)
corvane_window >/dev/null
sleep 1  # past the start-up

ticks() { awk '{print $14 + $15}' "/proc/$window/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" \
  'BEGIN { printf "idle window: %.2f%% of a core over 10 s (goal: under 2%%)\n", 100 * t / hz / 10 }'
