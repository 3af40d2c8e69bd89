#!/usr/bin/env bash
# Builds pelkavorsin.exe with MinGW-w64 and tests it under Wine: the command-line splitting cases
# through CTest's cross-compiling emulator; the release archive, unpacked into a fresh folder and
# run on the example; then the end-to-end tests of the native suite against the .exe, which must
# give the same bytes as the native program on every case, including the big files, raw command
# lines, and the dialogue and key wait on a pseudo-terminal (Wine's console); and the name cases
# again against the .exe without its manifest, as an older Windows runs it (code page 1252).
# Needs wine64, g++-mingw-w64-x86-64-win32, groff and locales (localedef's Polish locale).
#   tests/windows_check.sh [NATIVE_BUILD_DIR]     (default build; its pelkavorsin and pelkavorsin_tests are used)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
fail_name="windows check"
native=${1:-build}
build=build-windows
# The Windows target of tools/targets: its toolchain, binutils, Wine and the zip's name.
use_target win64
wine=${target_runner[0]}

cmake -S . -B "$build" -G Ninja "${target_cmake[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DPELKAVORSIN_WERROR=ON >/dev/null
cmake --build "$build"
"$target_triplet-objdump" -p "$build/pelkavorsin.exe" | sed -n 's/^\tDLL Name: /needs /p'
(cd "$build" && cpack >/dev/null)
version=$pelkavorsin_version
zip="$build/$(release_zip "$target_name").zip"
[ -f "$zip" ] || fail "cpack made no $zip"

# Wine keeps its state in the build tree and writes nothing into HOME. The server is started
# first and lives until the end: one started by a test's wine64 would inherit that test's
# pipes, and the test would wait for it.
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LANG=C.UTF-8
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -k 2>/dev/null || true  # one left from an earlier run
/usr/lib/wine/wineserver -p
work=$(mktemp -d)
trap '/usr/lib/wine/wineserver -k || true; rm -rf "$work"' EXIT
"$wine" wineboot -i >/dev/null 2>&1

echo "== the release archive"
unzip -q "$zip" -d "$work/unpacked"
folder="$work/unpacked/$(release_zip "$target_name")"
for f in pelkavorsin.exe LICENSE.txt README.txt CHANGELOG.md pelkavorsin.txt; do
  [ -f "$folder/$f" ] || fail "the archive holds no $f"
done
for f in LICENSE.txt README.txt CHANGELOG.md pelkavorsin.txt; do
  # CR LF text: some lines, every LF after a CR, no CR elsewhere, no escape or backspace.
  python3 - "$folder/$f" <<'PY' || fail "$f is not CR LF text"
import sys
data = open(sys.argv[1], 'rb').read()
ok = data.count(b'\n') > 10 and data.count(b'\r\n') == data.count(b'\n') == data.count(b'\r')
sys.exit(0 if ok and b'\x1b' not in data and b'\x08' not in data else 1)
PY
done
grep -q "$pelkavorsin_licence" "$folder/LICENSE.txt" || fail "LICENSE.txt holds no MIT licence"
grep -qE "copy +a +range +of +lines" "$folder/pelkavorsin.txt" || fail "pelkavorsin.txt holds no manual"
grep -q "PowerShell" "$folder/README.txt" || fail "README.txt is not the Windows users' text"
smoke_run "$wine" -- "$folder/pelkavorsin.exe"

ctest --test-dir "$build" --output-on-failure
# A Polish format locale beside the system's, for the piped legacy names.
mkdir -p "$work/locales"
localedef -i pl_PL -f UTF-8 "$work/locales/pl_PL.UTF-8" >/dev/null 2>&1 || true
[ -d "$work/locales/pl_PL.UTF-8" ] || fail "localedef made no Polish locale (package locales)"
export PELKAVORSIN_POLISH_LOCPATH="$work/locales"
# run_native_tests EXE FILTER [NAME=value...]: the native suite's tests in FILTER against EXE.
run_native_tests() {
  local exe=$1 filter=$2
  shift 2
  env PELKAVORSIN_COMMAND="$wine $PWD/$exe" PELKAVORSIN_LAUNCHER="$PWD/$build/launch_raw.exe" \
    PELKAVORSIN_EXE="Z:$(echo "$PWD/$exe" | tr / '\\')" "$@" "$native/pelkavorsin_tests" --gtest_filter="$filter"
}
run_native_tests "$build/pelkavorsin.exe" \
  'ProgramTest.*:RobustnessTest.HostileNamesAndNumbers:RobustnessTest.LinesBeyondFourGiB:RobustnessTest.OneGiBLineCopiesWhole:WineConsoleTest.*'

echo "== the .exe without its manifest, as Windows before 10 version 1903 runs it (code page 1252)"
"$target_triplet-objcopy" --remove-section .rsrc "$build/pelkavorsin.exe" "$build/pelkavorsin-legacy.exe"
run_native_tests "$build/pelkavorsin-legacy.exe" \
  'ProgramTest.WindowsCommandLineAsTheConsoleHandsItOver:ProgramTest.PipedNamesInTheLegacyCodePage:ProgramTest.NamesAsLongAsTheSystemTakes:WineConsoleTest.DialogueTakesATypedNameOfAnyLetters' \
  PELKAVORSIN_MESSAGES_IN_1252=1

# Figures only, nothing checked: the peak memory of Wine with the .exe in it, on a tiny copy and
# on the copy of a 1 GiB line, shows that the program's own share does not grow with the line.
echo "== peak memory under Wine (the .exe and Wine itself)"
printf 'a\nb\n' >"$work/small.txt"
printf 'a\n' >"$work/long.txt"
truncate -s $((2 + (1 << 30))) "$work/long.txt"
printf '\nb\n' | dd of="$work/long.txt" bs=1 seek=$((1 + (1 << 30))) conv=notrunc status=none
exe="$PWD/$build/pelkavorsin.exe"
for input in small long; do
  (cd "$work" && /usr/bin/time -f "  $input: %M KiB, %e s" setsid "$wine" "$exe" "$input.txt" out.txt 2 3 </dev/null >/dev/null)
done
echo "windows check clean"
