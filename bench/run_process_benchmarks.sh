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

# shellcheck source=bench/process_timing.sh
source "$root/bench/process_timing.sh"

printf '%-10s %-12s %10s %10s %7s\n' program input "median ms" "base ms" ratio
for input in circle long_tokens; do
  work=$(input_directory "$input")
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
