#!/bin/bash
# `cmake --install` into a fresh prefix: every file a desktop needs is there and passes
# its validator, the binary is stripped, and the installed program, run from another
# folder with no help document of its own, finds the installed one.
set -uo pipefail
exe=$(realpath "$1")
build=$(dirname "$exe")
for tool in cmake desktop-file-validate appstreamcli man file; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  exit 1
}
share=$prefix/share
for f in bin/corvane share/corvane/CRVN.DOC share/applications/corvane.desktop \
  share/metainfo/org.corvane.corvane.metainfo.xml share/man/man1/corvane.1 \
  share/doc/corvane/README.md share/doc/corvane/LICENSE; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/corvane.png
  file "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "icon ${size}x${size}: $(file -b "$icon" 2>&1)"
done
if ! grep -q 'CMAKE_BUILD_TYPE:STRING=Debug' "$build/CMakeCache.txt"; then
  file "$prefix/bin/corvane" | grep -q ', stripped' || fail "the installed binary is not stripped"
fi
desktop-file-validate "$share/applications/corvane.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.corvane.corvane.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream.log")"
warnings=$(MANWIDTH=80 man --warnings -l "$share/man/man1/corvane.1" 2>&1 >"$work/man.txt")
[ -z "$warnings" ] || fail "man -l warns: $warnings"
grep -q 'EXIT STATUS' "$work/man.txt" || fail "the manual page has no EXIT STATUS"

[ "$("$prefix/bin/corvane" --version)" = "corvane 1.0.0" ] || fail "installed --version"
mkdir -p "$work/elsewhere" "$work/A"
cd "$work/elsewhere"
printf 'key F1\ntext %s\nkey Esc\n' "$work/help.txt" |
  XDG_DATA_HOME=$work/nohome XDG_DATA_DIRS=$work/nodirs \
    "$prefix/bin/corvane" --headless - --drive "C=$work/elsewhere" --floppy "A=$work/A" ||
  fail "headless help run: status $?"
grep -q 'CORVANE - BACKUP AND RESTORE' "$work/help.txt" ||
  fail "the installed program does not find its help document: $(head -c 400 "$work/help.txt")"

[ "$failed" = 0 ] && echo "install tests passed"
exit "$failed"
