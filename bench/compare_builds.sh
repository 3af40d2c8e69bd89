#!/usr/bin/env bash
# Runs two pelkavorsin programs over a grid of files and line ranges and compares each run's
# output file, standard output and exit status, byte for byte: the proof that a change which must
# not change what the program writes (a rewrite of the text streams, say) writes the same.
# Prints the number of runs and every difference; exits 1 on any difference.
#   bench/compare_builds.sh [--build DIR] OLD [ARG...] -- NEW [ARG...]
#   bench/compare_builds.sh OLD NEW [--build DIR]
# Each program comes with its leading words: bench/pelkavorsin_with_kernels avx2 runs the program
# with one kernel set.
# --build  the CMake build folder whose bench/make_text makes the files (default build)
# The files, from the benchmark's generator: LF, CR LF, mixed line ends with a Ctrl-Z, UTF-16LE and
# UTF-16BE, three long lines, UTF-16LE of odd length, and the texts whose CRs are not all in CR LF
# pairs (CR CR LF, CR alone, progress output, a stray CR, a line of CRs, a CR b CR, and two UTF-16
# ones, which at this odd size end in an odd byte); each some blocks of the reader long.
# The ranges: first and last lines near 0 and 1, around the lines at the reader's block edges, and
# at the end. Each run reads its input once as a file and once through a pipe.
set -euo pipefail
usage() { echo "usage: bench/compare_builds.sh [--build DIR] OLD [ARG...] -- NEW [ARG...]" >&2; exit 2; }
build=build
old=() new=()
if [ "${1:-}" = --build ]; then
  (($# >= 2)) || usage
  build=$2
  shift 2
fi
if printf '%s\n' "$@" | grep -qx -- --; then
  while (($#)) && [ "$1" != -- ]; do old+=("$1"); shift; done
  shift
  new=("$@")
else
  (($# == 2 || $# == 4)) || usage
  old=("$1") new=("$2")
  if (($# == 4)); then
    [ "$3" = --build ] || usage
    build=$4
  fi
fi
((${#old[@]} && ${#new[@]})) || usage
old[0]=$(realpath "${old[0]}") new[0]=$(realpath "${new[0]}")
cd "$(dirname "$0")/.."
for program in "${old[0]}" "${new[0]}"; do [ -x "$program" ] || { echo "compare: $program is no program" >&2; exit 2; }; done
if [ -f "$build/build.ninja" ]; then
  cmake -B "$build" -DPELKAVORSIN_BENCH=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELKAVORSIN_BENCH=ON >/dev/null
fi
cmake --build "$build" --target make_text >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
block=$((128 * 1024))  # TextReader::kBlockSize
size=$((5 * block + 777))
for kind in lf crlf mixed utf16le utf16be; do
  "$build/bench/make_text" "$kind" "$size" "$work/$kind.txt"
done
"$build/bench/make_text" long "$((3 * block + 1000))" "$work/long.txt"
cp "$work/utf16le.txt" "$work/odd.txt"
printf 'x' >>"$work/odd.txt"
for kind in crcrlf cr progress crlf-stray lf-stray crs cr-alternate utf16le-crcrlf utf16le-crs; do
  "$build/bench/make_text" "$kind" "$size" "$work/$kind.txt"
done

# The ranges of a file: near 0 and 1, around the line that holds each block edge, and the end.
ranges() {
  local file=$1 total edge line
  total=$(($(tr -cd '\n' <"$file" | wc -c) + 1))
  printf '%s\n' "0 0" "0 1" "1 1" "1 2" "2 1" "-5 3" "1 0" "-2147483648 -1"
  for edge in 1 2 3 4 5; do
    line=$(($(head -c $((edge * block)) "$file" | tr -cd '\n' | wc -c) + 1))
    printf '%s\n' "$line $line" "$((line - 1)) $((line + 1))" "$((line + 1)) $((line + 2))" "1 $line"
  done
  printf '%s\n' "$((total - 1)) $total" "$total $total" "$total $((total + 1))" "$((total + 1)) $((total + 5))" \
    "1 2147483647" "$((total / 2)) 2147483647"
}

# run FOLDER INPUT HOW FIRST LAST PROGRAM...: one run in FOLDER, the input named as a file or fed
# through a pipe.
run() {
  local folder=$1 input=$2 how=$3 first=$4 last=$5 status=0
  shift 5
  mkdir -p "$folder"
  if [ "$how" = file ]; then
    (cd "$folder" && "$@" "$input" out.txt "$first" "$last" </dev/null >stdout.bin) || status=$?
  else
    (cd "$folder" && cat "$input" | "$@" /dev/stdin out.txt "$first" "$last" >stdout.bin) || status=$?
  fi
  echo "$status" >"$folder/status"
}

runs=0 differences=0
for file in "$work"/*.txt; do
  name=$(basename "$file" .txt)
  mapfile -t grid < <(ranges "$file")
  for range in "${grid[@]}"; do
    read -r first last <<<"$range"
    for how in file pipe; do
      rm -rf "$work/old" "$work/new"
      run "$work/old" "$file" "$how" "$first" "$last" "${old[@]}"
      run "$work/new" "$file" "$how" "$first" "$last" "${new[@]}"
      runs=$((runs + 1))
      for part in out.txt stdout.bin status; do
        # A file that neither run made is no difference.
        [ -e "$work/old/$part" ] || [ -e "$work/new/$part" ] || continue
        if ! cmp -s "$work/old/$part" "$work/new/$part"; then
          differences=$((differences + 1))
          echo "difference: $name, lines $first..$last, input as $how: $part" \
            "($(stat -c %s "$work/old/$part" 2>/dev/null || echo none) bytes against" \
            "$(stat -c %s "$work/new/$part" 2>/dev/null || echo none))"
        fi
      done
    done
  done
done
echo "$runs runs of each program, $differences differences"
((differences == 0))
