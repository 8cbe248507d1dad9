#!/usr/bin/env bash
# Whole runs of each program on its worst cases, side by side with a
# minimal C program making the same system calls (static for the console
# builds, dynamic for tarvelw), and the hull beside Qhull's qconvex.
# Prints the median of each and the median ratios.
# The machine drifts, so each pair is measured in many short rounds, the
# order of the two swapped every round, and the ratio is the median of the
# rounds' ratios.
# Usage: bench/run_process_benchmarks.sh [rounds]   (default 41, 30 runs each)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-41}
runs=30
build="$root/build/bench"

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v qconvex >/dev/null || need+=(qhull-bin)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DPOINTLISTS_BENCHMARKS=OFF >/dev/null
cmake --build "$build" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cc -O2 -static -o "$scratch/baseline-static" "$root/bench/baseline.c"
cc -O2 -o "$scratch/baseline-dynamic" "$root/bench/baseline.c"

# Worst cases: 99 points on a circle listed clockwise (each hull pass
# accepts one point; also a 99-vertex convex polygon), and 99 points whose
# numbers are 64-byte tokens.
circle() {
  awk 'BEGIN { n = 99; print n; pi = atan2(0, -1)
               for (i = 0; i < n; i++) printf "%.17g %.17g\r\n", 1000*cos(-2*pi*i/n), 1000*sin(-2*pi*i/n) }'
}
long_tokens() {
  awk 'BEGIN { n = 99; print n; pi = atan2(0, -1)
               for (i = 0; i < n; i++) {
                 x = sprintf("%.40f", 1000*cos(-2*pi*i/n)); y = sprintf("%.40f", 1000*sin(-2*pi*i/n))
                 printf "%s %s\r\n", substr(x "0000000000000000000000000000000000000000000000000000", 1, 64),
                                    substr(y "0000000000000000000000000000000000000000000000000000", 1, 64) } }'
}

median_of() {  # numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare DIRECTORY BASE PROGRAM: prints "program-ms base-ms ratio", medians over rounds.
compare() {
  local dir=$1 base=$2 program=$3 csv="$scratch/round.csv"
  : > "$scratch/rounds"
  for round in $(seq "$rounds"); do
    local first=$base second=$program
    if [ $((round % 2)) -eq 0 ]; then first=$program second=$base; fi
    (cd "$dir" && hyperfine -N --style none --warmup 5 --runs "$runs" \
       --export-csv "$csv" "$first" "$second" >/dev/null 2>&1)
    awk -F, -v base="$base" -v program="$program" '
      NR > 1 && $1 == base { b = $4 } NR > 1 && $1 == program { p = $4 }
      END { printf "%.6f %.6f %.6f\n", p * 1000, b * 1000, p / b }' "$csv" >> "$scratch/rounds"
  done
  printf '%s %s %s\n' "$(cut -d' ' -f1 "$scratch/rounds" | median_of)" \
    "$(cut -d' ' -f2 "$scratch/rounds" | median_of)" "$(cut -d' ' -f3 "$scratch/rounds" | median_of)"
}

printf '%-10s %-12s %10s %10s %7s\n' program input "median ms" "base ms" ratio
for input in circle long_tokens; do
  work="$scratch/$input"
  mkdir -p "$work"
  $input > "$work/input2.txt"
  cp "$work/input2.txt" "$work/input1.txt"
  cp "$work/input2.txt" "$work/input.txt"
  for program in pelvane2 tarvel tarvelw; do
    case $program in
      pelvane2) binary="$build/convexity/pelvane2"; base="$scratch/baseline-static" ;;
      tarvel) binary="$build/hull/tarvel"; base="$scratch/baseline-static" ;;
      tarvelw) binary="$build/hull/tarvelw"; base="$scratch/baseline-dynamic" ;;
    esac
    read -r program_ms base_ms ratio < <(compare "$work" "$base" "$binary")
    printf '%-10s %-12s %10.3f %10.3f %7.2f\n' "$program" "$input" "$program_ms" "$base_ms" "$ratio"
  done
done

# qconvex reads "dimension, count, points" and prints the hull's vertices.
work="$scratch/circle"
{ echo 2; tail -n +2 "$work/input2.txt" | wc -l; tail -n +2 "$work/input2.txt" | tr -d '\r'; } \
  > "$work/qhull.txt"
read -r tarvel_ms qhull_ms ratio < <(compare "$work" "qconvex TI qhull.txt Fx" "$build/hull/tarvel")
printf '\nqconvex on the circle: %.3f ms; tarvel: %.3f ms; tarvel is %.1fx faster\n' \
  "$qhull_ms" "$tarvel_ms" "$(awk -v r="$ratio" 'BEGIN { print 1 / r }')"
# The floor itself beside qconvex: no program doing the same reads and
# writes can be faster than this.
read -r floor_ms qhull_ms ratio < <(compare "$work" "qconvex TI qhull.txt Fx" "$scratch/baseline-static")
printf 'qconvex: %.3f ms; the C baseline: %.3f ms; the baseline is %.1fx faster\n' \
  "$qhull_ms" "$floor_ms" "$(awk -v r="$ratio" 'BEGIN { print 1 / r }')"
