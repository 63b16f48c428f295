#!/bin/bash
# The executable's command line: --help, --version, a bad option, a script read from
# standard input, and the exit statuses that scripts and users rely on.
set -uo pipefail
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/C" "$work/A"
drives=(--drive "C=$work/C" --floppy "A=$work/A")
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

"$exe" --help | grep -q -- "--floppy L=DIR\[,SIZE\]\[,ro\]" || fail "--help does not list --floppy"
[ "$("$exe" --version)" = "corvane 1.0.0" ] || fail "--version: $("$exe" --version)"

message=$("$exe" --drive "C=$work/none" 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || fail "a missing folder gave status $status"
[ "$(printf '%s\n' "$message" | wc -l)" = 1 ] || fail "not one line: $message"
[[ "$message" == *"$work/none"* ]] || fail "the message does not name the folder: $message"

cd "$work"
printf 'status s.txt\nkey Esc\n' | "$exe" --headless - "${drives[@]}" || fail "stdin script: status $?"
grep -qx "mode=graphics" s.txt || fail "no status written"

while read -r expected script; do
  printf '%b' "$script" | "$exe" --headless - "${drives[@]}" 2>/dev/null
  status=$?
  [ "$status" = "$expected" ] || fail "\"$script\" gave status $status, not $expected"
done <<'CASES'
0 key Esc\n
0 shot a.png\n
3 key Alt+Q\nkey Enter\n
2 key Esc\nhop\n
2 wait 1e308\n
1 text /no/such/folder/t.txt\n
CASES

# A bad line is shown short and with its control bytes escaped, on one line.
message=$({ printf 'hop\033[2J'; head -c 100000 /dev/zero | tr '\0' x; printf '\n'; } |
  "$exe" --headless - "${drives[@]}" 2>&1)
[ "${#message}" -lt 200 ] || fail "a long bad line gave ${#message} bytes of message"
[[ "$message" == *'(hop\x1b[2Jxxx'*'...): unknown command'* ]] || fail "bad line message: $message"

[ "$failed" = 0 ] && echo "command line tests passed"
exit "$failed"
