#!/bin/bash
# Builds Corvane and opens it on a ready demo setup in ./demo: a small sample tree
# as drive C: and a 1440 KB floppy drive A: whose disks live in demo/A.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

need_packages "${BUILD_PACKAGES[@]}"
build_into build -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF

demo=$PWD/demo
# The sample tree, made once; its files are dated afresh at every start, so that the
# backup's default date (today) finds them on any later day too.
samples=(LETTERS/ANN.TXT LETTERS/BOB.TXT REPORTS/1996/Q4.TXT REPORTS/1997/Q1.TXT
  REPORTS/1997/SALES.DAT GAMES/CHESS.EXE AUTOEXEC.BAT)
if [ ! -d "$demo/C" ]; then
  mkdir -p "$demo/C/LETTERS" "$demo/C/REPORTS/1996" "$demo/C/REPORTS/1997" "$demo/C/GAMES" "$demo/A"
  printf 'Dear Ann,\r\nthe backup disks are in the top drawer.\r\n' >"$demo/C/LETTERS/ANN.TXT"
  printf 'Dear Bob,\r\nthanks for the floppies.\r\n' >"$demo/C/LETTERS/BOB.TXT"
  printf 'Quarterly figures\r\n' >"$demo/C/REPORTS/1996/Q4.TXT"
  printf 'Quarterly figures\r\n' >"$demo/C/REPORTS/1997/Q1.TXT"
  head -c 300000 /dev/urandom >"$demo/C/REPORTS/1997/SALES.DAT"
  head -c 900000 /dev/urandom >"$demo/C/GAMES/CHESS.EXE"
  printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' >"$demo/C/AUTOEXEC.BAT"
fi
for f in "${samples[@]}"; do
  if [ -f "$demo/C/$f" ]; then touch "$demo/C/$f"; fi
done
mkdir -p "$demo/A"
[ -f data/CRVN.DOC ] && cp data/CRVN.DOC "$demo/C/CRVN.DOC"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session to open the window." >&2
  exit 1
fi
cd "$demo/C"
exec "$OLDPWD/build/corvane" --drive "C=$demo/C" --floppy "A=$demo/A" --printer "$demo/printer.txt"
