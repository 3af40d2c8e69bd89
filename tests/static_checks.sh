#!/usr/bin/env bash
# Static and dynamic checks on the program's code: clang-format (.clang-format), clang-tidy
# (checks in .clang-tidy), cppcheck, the upper vector state cleared on every way out of the wide
# kernel sets, and valgrind memcheck on a few end-to-end runs. Exits non-zero on the first finding.
#   tests/static_checks.sh BUILD_DIR     (a configured and built tree with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# The sources this build compiles; the Windows ones are compiled, and so checked, in the MinGW build,
# and of the kernel sets' lists the one of this processor family.
sources=(app/*.cc textfile/*.cc $(ls platform/*.cc | grep -v _win32))
for source in textfile/scan/*.cc; do
  if grep -q "\"file\": \".*/$source\"" "$build/compile_commands.json"; then sources+=("$source"); fi
done

echo "== clang-format"
clang-format --dry-run -Werror $(git ls-files '*.cc' '*.h')

echo "== clang-tidy"
clang-tidy -p "$build" --quiet "${sources[@]}" 2>/dev/null

echo "== cppcheck"
cppcheck --enable=warning,performance,portability --std=c++20 --error-exitcode=1 --quiet -I . app textfile platform

# The wide sets hand over to portable code with the upper vector state clear (x86-64 builds only).
wide_objects=$(find "$build" -path '*textfile/scan/avx*.cc.o' | sort)
if [ -n "$wide_objects" ]; then
  echo "== upper vector state"
  tests/upper_state_check.py "$build/pelkavorsin" $wide_objects
fi

# valgrind follows malloc only in a dynamically linked program; pelkavorsin_dynamic is the same
# code linked that way.
echo "== valgrind"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'a\r\nb\nc\0d\r\n\032e\n' >"$work/in.txt"
memcheck() {  # expected-status stdin-text args...
  local want=$1 input=$2
  shift 2
  local got=0
  printf '%s' "$input" | (cd "$work" && setsid valgrind --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect -q "$OLDPWD/$build/pelkavorsin_dynamic" "$@" >/dev/null) || got=$?
  if [ "$got" != "$want" ]; then
    echo "valgrind run '$*' ended with $got, expected $want" >&2
    exit 1
  fi
}
memcheck 0 "" in.txt out.txt 1 3
memcheck 0 "in.txt out.txt 2 9" 
memcheck 1 "in.txt out.txt 2 x"
memcheck 1 "" in.txt ./in.txt 1 3
memcheck 2 "" missing.txt out.txt 1 3
memcheck 4 "" in.txt /dev/full 1 3
echo "static checks clean"
