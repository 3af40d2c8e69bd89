#!/usr/bin/env bash
# Shows that the benchmark's tools refuse what they cannot do, each with a message on standard
# error and its status, before making anything: make_text (2 for a kind or size it does not know,
# 1 for a file it cannot create or write, never an endless loop on a full device) and scan_floor
# (2 for a count of runs or a file it cannot use); that make_text's mixed text holds its Ctrl-Z at
# every size; and that scan_floor measures a file with the kernels the program reads it with.
#   tests/bench_tools_check.sh MAKE_TEXT SCAN_FLOOR
set -u
make_text=$1
scan_floor=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# expect STATUS WHAT COMMAND...: the command ends with STATUS within 20 s, and one that fails says
# why on standard error.
expect() {
  local want=$1 what=$2
  shift 2
  timeout 20 "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  if [ "$got" != "$want" ]; then
    fail "$what: status $got, expected $want"
  elif [ "$want" != 0 ] && [ ! -s "$dir/err" ]; then
    fail "$what: no message"
  fi
}

while IFS='|' read -r what kind size; do
  expect 2 "make_text, $what" "$make_text" "$kind" "$size" "$dir/made"
  [ -e "$dir/made" ] && fail "make_text, $what: the file was made"
  rm -f "$dir/made"
done <<'CASES'
a negative size|long|-1
a negative size, lf|lf|-1
a size in letters|lf|abc
a size with an exponent|crlf|1e3
a size with a blank|crlf| 100
a size beyond 64 bits|lf|99999999999999999999999
no size|lf|
an unknown kind|foo|100
CASES
grep -q 'utf16le-crs' "$dir/err" && grep -q 'crlf|lf|utf16le' "$dir/err" ||
  fail "make_text, an unknown kind: the usage line does not name every kind"

expect 1 "make_text, a missing folder" "$make_text" crlf 100 "$dir/missing/made"
expect 1 "make_text, a folder as the file" "$make_text" crlf 100 "$dir"
for kind in crlf long crs; do
  expect 1 "make_text $kind, a full device" "$make_text" "$kind" 99999999999999 /dev/full
done

for size in 1 2 10 67 100 1000 100000; do
  "$make_text" mixed "$size" "$dir/mixed" || fail "make_text mixed $size: status $?"
  [ "$(tr -dc '\032' <"$dir/mixed" | wc -c)" = 1 ] || fail "make_text mixed $size: not one Ctrl-Z"
done

printf 'a\nb\n' >"$dir/text"
for runs in 0 -1 abc 2x ''; do
  expect 2 "scan_floor, runs '$runs'" "$scan_floor" "$dir/text" "$runs"
done
expect 2 "scan_floor, a missing file" "$scan_floor" "$dir/missing" 1
expect 2 "scan_floor, a folder" "$scan_floor" "$dir" 1

# The kernels the program reads each file with, from its first bytes.
while IFS='|' read -r what bytes kernels; do
  printf "$bytes" >"$dir/marked"
  "$scan_floor" "$dir/marked" 1 >"$dir/out" 2>&1 || fail "scan_floor, $what: status $?"
  head -n 1 "$dir/out" | grep -q "$kernels" || fail "scan_floor, $what: not measured with the $kernels"
done <<'CASES'
UTF-32 mark|\377\376\0\0a\0\n\0|byte kernels
UTF-16LE mark|\377\376a\0\n\0|UTF-16 kernels
UTF-16BE mark|\376\377\0a\0\n|UTF-16 kernels
FF FE 00 alone|\377\376\0|UTF-16 kernels
no mark|a\nb\n|byte kernels
CASES

[ "$failed" = 0 ] && echo "bench tools check clean"
exit "$failed"
