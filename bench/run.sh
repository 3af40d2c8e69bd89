#!/usr/bin/env bash
# Benchmark: pelkavorsin against wc -l, cat, sed, awk, tail | head, head, unix2dos and tr -d '\r' on
# the same generated files, side by side; prints medians, ratios, the kernel set in use with the floor of
# a copy (bench/scan_floor), and peak memory. Prints figures only:
# it never fails on a slow machine.
#
#   bench/run.sh [--size MIB] [--runs N] [--rounds N] [--build DIR] [--kernels NAME] [--data DIR]
#                [--baseline PROGRAM]
#
# --size   size of the log-like files in MiB (default 1024); the long-line file is 300/1024 of it,
#          and the texts whose CRs are not all in CR LF pairs (CR CR LF, CR alone, progress output,
#          a stray CR, a line of CRs, ...) half of it.
#          Two sparse files of fixed size come on top: lines past the first 4 GiB, and a 1 GiB line.
# --runs   timed runs per command (default 5, after one warm-up run)
# --rounds  time cat, the program and the baseline in N rounds instead (bench/rounds.py): each once
#          a round, in turn, in an order rotated from round to round, so that a slow spell of the
#          machine falls on all of them alike; prints each one's minimum and median, the ratio of
#          minima to cat's and the median of the per-round ratios to cat and to the baseline. The
#          peers keep their --runs runs, one after another (hyperfine).
# --build  the CMake build folder (default build; configured if missing, linked as the release's
#          static PIE)
# --kernels  measure the program with one kernel set, to see what other processors run: portable
#          (arm64 and ppc64el), portable-words (s390x, 32-bit and riscv64), avx2 (x86-64 without
#          AVX-512) or avx512, any that this processor runs. Times the build's
#          bench/pelkavorsin_with_kernels NAME, the program's own course with that set.
# --data   where the generated files are kept between runs (default /tmp/pelkavorsin-bench)
# --baseline  another pelkavorsin program (an earlier build) timed beside this one in every scenario,
#          with the ratio of this one's median to its median (with --rounds, the median of the
#          per-round ratios). With --kernels, a baseline that is a bench/pelkavorsin_with_kernels
#          is held to the same set.
set -euo pipefail
cd "$(dirname "$0")/.."

size_mib=1024 runs=5 rounds=0 build= kernels= data=/tmp/pelkavorsin-bench baseline=
usage="usage: bench/run.sh [--size MIB] [--runs N] [--rounds N] [--build DIR] [--kernels NAME] [--data DIR] [--baseline PROGRAM]"
while (($#)); do
  case "$1" in
    --size) size_mib=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --kernels) kernels=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
build=${build:-build}
for tool in hyperfine unix2dos python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian: hyperfine dos2unix python3 time)" >&2; exit 2; }
done

# The release's linking, a static PIE, unless the build folder given says otherwise; its benchmark
# programs turned on.
if [ -f "$build/build.ninja" ]; then
  cmake -B "$build" -DPELKAVORSIN_BENCH=ON >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELKAVORSIN_STATIC=ON -DPELKAVORSIN_BENCH=ON >/dev/null
fi
cmake --build "$build" --target pelkavorsin pelkavorsin_with_kernels make_text scan_floor >/dev/null
# The program, or the program with the set asked for (refused, status 2, where this processor
# cannot run it): as words, and as the start of a command line for hyperfine.
if [ -n "$kernels" ]; then
  pel_words=("$(realpath "$build/bench/pelkavorsin_with_kernels")" "$kernels")
  "${pel_words[@]}" examples/sample.txt /dev/null 1 1 </dev/null 2>&1 >/dev/null | grep -qx ".*: kernel set $kernels" ||
    { "${pel_words[@]}" </dev/null >/dev/null; exit 2; }
else
  pel_words=("$(realpath "$build/pelkavorsin")")
fi
pel="${pel_words[*]}"
if [ -n "$baseline" ] && [ -n "$kernels" ] && [ "$(basename "$baseline")" = pelkavorsin_with_kernels ]; then
  baseline="$baseline $kernels"
fi
mkdir -p "$data"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

bytes=$((size_mib * 1024 * 1024))
long_bytes=$((bytes / 1024 * 300))
make() {  # kind bytes name
  local file="$data/$3"
  [ -f "$file" ] || "$build/bench/make_text" "$1" "$2" "$file"
  echo "$file"
}
crlf=$(make crlf "$bytes" "crlf-$size_mib.txt")
lf=$(make lf "$bytes" "lf-$size_mib.txt")
utf16=$(make utf16le "$bytes" "utf16le-$size_mib.txt")
utf16lf=$(make utf16le-lf "$bytes" "utf16le-lf-$size_mib.txt")
long=$(make long "$long_bytes" "long-$size_mib.txt")
half_long=$(make long "$((long_bytes / 2))" "long-half-$size_mib.txt")
# The texts whose CRs are not all in CR LF pairs, at half the size: at the full size they would add
# 4.5 GiB to what must stay in the page cache.
cr_kinds=(crcrlf cr progress crlf-stray lf-stray crs cr-alternate utf16le-crcrlf utf16le-crs)
cr_files=()
for kind in "${cr_kinds[@]}"; do
  cr_files+=("$(make "$kind" "$((bytes / 2))" "$kind-half-$size_mib.txt")")
done
cat "$crlf" "$lf" "$utf16" "$utf16lf" "$long" "$half_long" "${cr_files[@]}" >/dev/null  # warm the page cache

# pel_run [NAME] ARGS: sets cmds to the hyperfine arguments of pelkavorsin ARGS, named NAME (default
# pelkavorsin), and of the baseline with the same ARGS when there is one.
pel_run() {
  local name=pelkavorsin
  (($# > 1)) && { name=$1; shift; }
  cmds=(-n "$name" "$pel $1")
  [ -z "$baseline" ] || cmds+=(-n "$name (baseline)" "$baseline $1")
}

# bench NAME [hyperfine options --] -n NAME COMMAND...: one scenario, timed side by side: with
# --rounds, cat and the programs in rounds (bench/rounds.py), the others by hyperfine.
bench() {
  local name=$1; shift
  local opts=() prepare=()
  while [ "$1" != "--" ]; do
    [ "$1" = "--prepare" ] && prepare=(--prepare "$2")
    opts+=("$1"); shift
  done
  shift
  local in_turn=() apart=()
  while (($#)); do
    case "$rounds:$2" in
      0:*) apart+=("$1" "$2" "$3") ;;
      *:cat | *:pelkavorsin*) in_turn+=("$2" "$3") ;;
      *) apart+=("$1" "$2" "$3") ;;
    esac
    shift 3
  done
  if ((${#in_turn[@]})); then
    bench/rounds.py "$rounds" "$results/$name.rounds.json" "${prepare[@]}" "${in_turn[@]}" ||
      echo "bench: scenario $name did not complete its rounds" >&2
  fi
  if ((${#apart[@]})); then
    hyperfine --style none --warmup 1 --runs "$runs" "${opts[@]}" --export-json "$results/$name.json" "${apart[@]}" \
      >/dev/null 2>&1 || echo "bench: scenario $name did not complete" >&2
  fi
}

for kind in crlf lf; do
  file=${!kind}
  n=$(wc -l <"$file")
  # S1: a late range. S4: the middle tenth. Both to /dev/null.
  a=$((n - 1000)) b=$((n - 10))
  pel_run "$file /dev/null $a $b"
  bench "S1-$kind" -- -n "wc -l" "wc -l $file" -n "cat" "cat $file" "${cmds[@]}" \
    -n "sed" "sed -n '$a,${b}p;${b}q' $file" -n "awk" "awk 'NR>=$a{print} NR==$b{exit}' $file" \
    -n "tail | head" "tail -n +$a $file | head -n $((b - a + 1))"
  a=$((n * 45 / 100)) b=$((n * 55 / 100))
  pel_run "$file /dev/null $a $b"
  bench "S4-$kind" -- -n "wc -l" "wc -l $file" -n "cat" "cat $file" "${cmds[@]}" \
    -n "sed" "sed -n '$a,${b}p;${b}q' $file" -n "awk" "awk 'NR>=$a{print} NR==$b{exit}' $file" \
    -n "tail | head" "tail -n +$a $file | head -n $((b - a + 1))"
  # S2: the whole file to /dev/null.
  pel_run "$file /dev/null 1 2147483647"
  bench "S2-$kind" -- -n "wc -l" "wc -l $file" -n "cat" "cat $file" "${cmds[@]}" \
    -n "sed" "sed -n p $file" -n "awk" "awk 1 $file" -n "tail | head" "tail -n +1 $file | head -n $n"
done
# UTF-16LE text (the LF file's text with CR LF): a late range and the whole file.
n=$(wc -l <"$utf16")
a=$((n - 1000)) b=$((n - 10))
pel_run "$utf16 /dev/null $a $b"
bench "S1-utf16" -- -n "wc -l" "wc -l $utf16" -n "cat" "cat $utf16" "${cmds[@]}"
pel_run "$utf16 /dev/null 1 2147483647"
bench "S2-utf16" -- -n "wc -l" "wc -l $utf16" -n "cat" "cat $utf16" "${cmds[@]}"
# The same text with LF alone: the whole file, through the conversion of every LF unit.
pel_run "$utf16lf /dev/null 1 2147483647"
bench "S2-utf16lf" -- -n "wc -l" "wc -l $utf16lf" -n "cat" "cat $utf16lf" "${cmds[@]}"
# The whole file of each text with other CRs, against cat and tr -d '\r', which only drops the CRs.
for index in "${!cr_kinds[@]}"; do
  file=${cr_files[$index]}
  pel_run "$file /dev/null 1 2147483647"
  bench "S2-${cr_kinds[$index]}" -- -n "cat" "cat $file" "${cmds[@]}" -n "tr -d '\r'" "tr -d '\r' < $file"
done
out="$data/out.txt"
pel_run "$lf $out 1 2147483647"
bench "S2-file" --prepare "rm -f $out" -- -n "cat" "cat $lf > $out" "${cmds[@]}" \
  -n "unix2dos -n" "unix2dos -q -n $lf $out"
rm -f "$out"
# S3: the first ten lines; process start dominates, so no shell in between.
pel_run "$crlf /dev/null 1 10"
bench "S3-crlf" -N -- -n "head -n 10" "head -n 10 $crlf" "${cmds[@]}"
# Three long lines: copy the middle one; time must grow with the size alone.
pel_run "pelkavorsin, half size" "$half_long /dev/null 2 2"
half=("${cmds[@]}")
pel_run "$long /dev/null 2 2"
bench "long" -- "${half[@]}" "${cmds[@]}"

# Two sparse files for scale: lines past the first 4 GiB, and a line of 1 GiB (zero bytes).
beyond4g="$data/beyond-4gib.txt" line1g="$data/line-1gib.txt"
if [ ! -f "$beyond4g" ]; then
  printf 'first\n' >"$beyond4g"
  truncate -s $(((4 << 30) + 4096)) "$beyond4g"
  printf '\nthird\r\nfourth\r\n' | dd of="$beyond4g" bs=1 seek=$(((4 << 30) + 100)) conv=notrunc status=none
fi
if [ ! -f "$line1g" ]; then
  printf 'a\n' >"$line1g"
  truncate -s $(((1 << 30) + 2)) "$line1g"
  printf '\nb\n' | dd of="$line1g" bs=1 seek=$(((1 << 30) + 1)) conv=notrunc status=none
fi

cat "$beyond4g" "$line1g" >/dev/null  # the first read of a sparse file fills the page cache

# Which kernel set the program runs on this processor, and the floor under the whole-file copy:
# the read alone, and the read with each set's kernels into a buffer that is not written, on the
# LF file and on the UTF-16 LF file.
"$build/bench/scan_floor" "$lf" "$runs" >"$results/floor.txt"
"$build/bench/scan_floor" "$utf16lf" "$runs" >"$results/floor-utf16.txt"

# Peak memory (maximum resident set, KiB) and elapsed seconds of single runs.
rss() { /usr/bin/time -f "%M %e" "$@" 2>&1 >/dev/null | tail -n 1; }
n=$(wc -l <"$crlf")
{
  echo "pelkavorsin S1 $(rss "${pel_words[@]}" "$crlf" /dev/null $((n - 1000)) $((n - 10)))"
  echo "pelkavorsin S2 $(rss "${pel_words[@]}" "$crlf" /dev/null 1 2147483647)"
  echo "pelkavorsin S2-utf16 $(rss "${pel_words[@]}" "$utf16" /dev/null 1 2147483647)"
  echo "pelkavorsin S3 $(rss "${pel_words[@]}" "$crlf" /dev/null 1 10)"
  echo "pelkavorsin long-lines $(rss "${pel_words[@]}" "$long" /dev/null 2 2)"
  echo "pelkavorsin beyond-4-GiB $(rss "${pel_words[@]}" "$beyond4g" /dev/null 3 4)"
  echo "pelkavorsin 1-GiB-line $(rss "${pel_words[@]}" "$line1g" /dev/null 2 3)"
  echo "sed long-lines $(rss sed -n 2p "$long")"
  echo "tail|head long-lines $(rss bash -c "tail -n +2 $long | head -n 1")"
} >"$results/rss.txt"

python3 - "$results" "$size_mib" "$runs" "$kernels" "$rounds" <<'PY'
import json, os, statistics, sys
folder, size, runs, kernels, rounds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
peers = {"sed", "awk", "tail | head", "unix2dos -n", "head -n 10", "tr -d '\\r'"}
cr_kinds = {
    "crcrlf": "log lines ended by CR CR LF",
    "cr": "log lines ended by CR alone",
    "progress": "progress updates ended by CR, an LF for each item",
    "crlf-stray": "CR LF log lines, a stray CR in about every 100 KB",
    "lf-stray": "LF log lines, a stray CR in about every 100 KB",
    "crs": "one line of CRs",
    "cr-alternate": "a CR b CR, repeated",
    "utf16le-crcrlf": "UTF-16LE, log lines ended by CR CR LF",
    "utf16le-crs": "UTF-16LE, one line of CRs",
}
titles = {
    "S1": "late range (lines N-1000..N-10) to /dev/null",
    "S4": "middle tenth to /dev/null",
    "S2": "whole file to /dev/null",
    "S2-file": "whole LF file to a new file (deleted before each run)",
    "S3-crlf": "lines 1-10, CR LF file",
    "long": "three long lines, copy the middle one",
}
if rounds:
    print(f"pelkavorsin benchmark: {size} MiB files, warm page cache; cat and the programs in {rounds} rounds "
          f"(each once a round, in turn, after a round not counted), the others median of {runs} runs")
else:
    print(f"pelkavorsin benchmark: {size} MiB files, median of {runs} runs (after a warm-up), warm page cache")
if kernels:
    print(f"pelkavorsin with the kernel set {kernels} (bench/pelkavorsin_with_kernels {kernels})")
median = statistics.median
for name in ["S1-crlf", "S1-lf", "S1-utf16", "S4-crlf", "S4-lf", "S2-crlf", "S2-lf", "S2-utf16", "S2-utf16lf",
             *("S2-" + kind for kind in cr_kinds), "S2-file", "S3-crlf", "long"]:
    apart_path = os.path.join(folder, name + ".json")
    turn_path = os.path.join(folder, name + ".rounds.json")
    if not os.path.exists(apart_path) and not os.path.exists(turn_path):
        print(f"\n{name}: not measured")
        continue
    results = json.load(open(apart_path))["results"] if os.path.exists(apart_path) else []
    turns = json.load(open(turn_path)) if os.path.exists(turn_path) else {"times": {}, "user": {}, "system": {}}
    rows = {r["command"]: r["median"] for r in results}
    rows.update({cmd: median(ts) for cmd, ts in turns["times"].items()})
    # The whole-file rows also show where the time goes: user space against the kernel (means).
    split = {}
    if name.startswith("S2"):
        split = {r["command"]: (r.get("user"), r.get("system")) for r in results}
        split.update({cmd: (statistics.mean(turns["user"][cmd]), statistics.mean(turns["system"][cmd]))
                      for cmd in turns["times"]})
    plain_s2 = ("S2-crlf", "S2-lf", "S2-utf16", "S2-utf16lf", *("S2-" + kind for kind in cr_kinds))
    base = name.split("-")[0] if name.startswith(("S1", "S4")) or name in plain_s2 else name
    file_kind = name.split("-", 1)[1] if "-" in name and name not in ("S2-file", "S3-crlf") else ""
    kinds = {"crlf": "CR LF", "lf": "LF", "utf16": "UTF-16LE", "utf16lf": "UTF-16LE, LF only",
             **{kind: f"{what}, half size" for kind, what in cr_kinds.items()}}
    print(f"\n{name}: {titles.get(base, base)}" + (f" ({kinds.get(file_kind, file_kind)} file)" if file_kind else ""))
    fastest = min((v for k, v in rows.items() if k in peers), default=None)
    extra = f"{'user s':>10}{'sys s':>10}" if split else ""
    print(f"  {'command':<34}{'median s':>10}{'/ wc -l':>10}{'/ cat':>10}{'/ best peer':>13}{extra}")
    for cmd, t in rows.items():
        def ratio(ref):
            return f"{t / rows[ref]:.2f}" if ref in rows and rows[ref] > 0 else "-"
        peer = f"{t / fastest:.2f}" if fastest else "-"
        times = "".join(f"{v:>10.4f}" if v is not None else f"{'-':>10}" for v in split.get(cmd, ())) if split else ""
        print(f"  {cmd:<34}{t:>10.4f}{ratio('wc -l'):>10}{ratio('cat'):>10}{peer:>13}{times}")
    if not turns["times"]:
        for cmd, t in rows.items():
            if cmd + " (baseline)" in rows:
                print(f"  {cmd} / baseline: {t / rows[cmd + ' (baseline)']:.3f}")
        continue
    # In rounds: the ratio of minima, and the median of the ratios within each round, to cat's
    # and to the baseline's time in the same round.
    times = turns["times"]
    def in_round(cmd, ref):
        return f"{median(a / b for a, b in zip(times[cmd], times[ref])):.3f}" if ref in times else "-"
    print(f"  in {turns['rounds']} rounds:")
    print(f"  {'command':<34}{'min s':>10}{'median s':>10}{'min / cat':>11}{'per round / cat':>17}"
          f"{'per round / baseline':>22}")
    for cmd, ts in times.items():
        low = f"{min(ts) / min(times['cat']):.3f}" if "cat" in times else "-"
        print(f"  {cmd:<34}{min(ts):>10.4f}{median(ts):>10.4f}{low:>11}{in_round(cmd, 'cat'):>17}"
              f"{in_round(cmd, cmd + ' (baseline)'):>22}")
print("\nfloor of the whole LF file copy (bench/scan_floor)")
print(open(os.path.join(folder, "floor.txt")).read().rstrip())
print("\nfloor of the whole UTF-16LE LF file copy (bench/scan_floor)")
print(open(os.path.join(folder, "floor-utf16.txt")).read().rstrip())
print("\npeak memory (max RSS) of single runs")
for line in open(os.path.join(folder, "rss.txt")):
    *what, kib, seconds = line.split()
    try:
        print(f"  {' '.join(what):<28}{int(kib) / 1024:>8.1f} MiB {float(seconds):>8.2f} s")
    except ValueError:
        print(f"  {' '.join(what):<28}{'n/a':>12}")
PY
