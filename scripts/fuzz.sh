#!/bin/bash
# Builds the fuzz targets (Clang, libFuzzer, ASan and UBSan) into ./build-fuzz and runs
# each of them for SECONDS (default 60), starting from its corpus in
# tests/fuzz/corpus/<reader>/. Prints, per target, the executions, the coverage reached
# (libFuzzer's cov: edges and ft: features) and the crashes. New inputs are kept in
# build-fuzz/corpus/<reader>/, a crashing input in build-fuzz/crashes/<reader>/ (copy
# it into the corpus once mended), libFuzzer's output in build-fuzz/logs/<reader>.log. Exit status 1 when a target crashed.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

seconds=${1:-60}
need_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
build_into build-fuzz -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF

failed=0
printf '%-16s %12s %8s %8s %8s\n' target executions cov ft crashes
for exe in build-fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  reader=${exe##*/fuzz_}
  work=build-fuzz/corpus/$reader
  crashes=build-fuzz/crashes/$reader
  log=build-fuzz/logs/$reader.log
  mkdir -p "$work" "$crashes" build-fuzz/logs
  before=$(ls "$crashes" | wc -l)
  # A crash ends the target's run: the input is kept and the script reports it.
  "$exe" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$work" "tests/fuzz/corpus/$reader" >"$log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2 || true)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2 || true)
  found=$(($(ls "$crashes" | wc -l) - before))
  printf '%-16s %12s %8s %8s %8s\n' "fuzz_$reader" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$found"
  if [ "$found" -gt 0 ] || ! grep -q '^stat::number_of_executed_units' "$log"; then
    failed=1
    grep -E 'fuzz failure|ERROR: |SUMMARY: |Test unit written' "$log" | sed 's/^/    /' | head -5 || true
  fi
done
exit $failed
