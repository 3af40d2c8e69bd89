#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time from the seed corpus.
# A crash or a difference from a model fails the run; libFuzzer prints the reproducer.
#   tests/run_fuzzers.sh [SECONDS_EACH]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELKAVORSIN_FUZZ=ON >/dev/null
cmake --build "$build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in copy numbers answers; do
  mkdir -p "$work/$name"
  echo "== fuzz_$name for ${seconds}s"
  # New inputs go to the scratch folder; the seed corpus in the repository stays as it is.
  status=0
  "$build/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/$name" "tests/fuzz/corpus/$name" >"$work/$name.log" 2>&1 || status=$?
  grep -E "^(Done|stat::number_of_executed_units)" "$work/$name.log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$name failed (status $status):" >&2
    tail -n 40 "$work/$name.log" >&2
    for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -f "$f" ] && { echo "reproducer $f:" >&2; od -An -c "$f" >&2; }
    done
    exit 1
  fi
done
echo "fuzzing clean"
