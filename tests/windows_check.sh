#!/usr/bin/env bash
# Builds pelkavorsin.exe with MinGW-w64 and tests it under Wine: the command-line splitting cases
# through CTest's cross-compiling emulator, then the end-to-end tests of the native suite against
# the .exe, which must give the same bytes as the native program on every case.
#   tests/windows_check.sh [NATIVE_BUILD_DIR]     (default build; its pelkavorsin_tests is used)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
build=build-windows
wine=/usr/lib/wine/wine64

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPELKAVORSIN_WERROR=ON >/dev/null
cmake --build "$build"
x86_64-w64-mingw32-objdump -p "$build/pelkavorsin.exe" | sed -n 's/^\tDLL Name: /needs /p'

# Wine keeps its state in the build tree and writes nothing into HOME. The server is started
# first and lives until the end: one started by a test's wine64 would inherit that test's
# pipes, and the test would wait for it.
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LANG=C.UTF-8
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k || true' EXIT
"$wine" wineboot -i >/dev/null 2>&1

ctest --test-dir "$build" --output-on-failure
PELKAVORSIN_COMMAND="$wine $PWD/$build/pelkavorsin.exe" "$native/pelkavorsin_tests" \
  --gtest_filter='ProgramTest.*:RobustnessTest.HostileNamesAndNumbers'
