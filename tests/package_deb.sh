#!/bin/bash
# The Debian package of the build: `cpack -G DEB` makes it with dependencies from the
# shared libraries, `apt-get install ./corvane_*.deb` installs it, the installed
# program runs and finds its help document from any folder, and it removes cleanly.
# Needs root (or sudo without a password); skipped where that or a tool is missing,
# and where a corvane package is installed already, which it would replace.
set -uo pipefail
exe=$(realpath "$1")
build=$(dirname "$exe")
for tool in cpack dpkg-shlibdeps dpkg-deb apt-get file; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "skipped: needs root"; exit 77; }
  sudo=(sudo -n)
fi
# One package test at a time on this machine (several builds may run theirs).
exec 9>/tmp/corvane-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a corvane package is installed already"
  exit 77
fi
work=$(mktemp -d)
chmod 755 "$work"  # apt's sandbox user reads the package from here
installed=0
cleanup() {
  [ "$installed" = 1 ] && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get remove -y -q corvane >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

(cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$(ls "$work"/cpack/corvane_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "FAIL: cpack made no corvane_*.deb" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libpng16 libc6 libstdc++6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -c "$deb" >"$work/contents.txt"
grep -q './usr/share/applications/corvane.desktop' "$work/contents.txt" || fail "no desktop entry"

cp "$deb" "$work/"
deb=$work/$(basename "$deb")
chmod 644 "$deb"
installed=1
(cd "$work" && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q -o DPkg::Lock::Timeout=120 "./$(basename "$deb")") >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  exit 1
}
[ "$(/usr/bin/corvane --version)" = "corvane 1.0.0" ] || fail "installed --version"
mkdir -p "$work/elsewhere" "$work/A"
cd "$work/elsewhere"
printf 'key F1\ntext %s\nkey Esc\n' "$work/help.txt" |
  XDG_DATA_HOME=$work/nohome /usr/bin/corvane --headless - --drive "C=$work/elsewhere" \
    --floppy "A=$work/A" || fail "headless help run: status $?"
grep -q 'CORVANE - BACKUP AND RESTORE' "$work/help.txt" ||
  fail "the installed program does not find its help document"
cd /

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q corvane >"$work/remove.log" 2>&1 ||
  fail "apt-get remove: $(cat "$work/remove.log")"
installed=0
for f in /usr/bin/corvane /usr/share/corvane/CRVN.DOC /usr/share/applications/corvane.desktop; do
  [ ! -e "$f" ] || fail "$f is still there after the removal"
done

[ "$failed" = 0 ] && echo "package tests passed"
exit "$failed"
