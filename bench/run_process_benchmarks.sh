#!/usr/bin/env bash
# Whole runs of each program on its worst cases, side by side with a
# minimal C program making the same system calls (static for the console
# builds, dynamic for tarvelw), and the hull beside Qhull's qconvex.
# Prints the median of each and the median ratios.
# Usage: bench/run_process_benchmarks.sh [runs]   (default 1000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000}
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

median() {  # command line, from hyperfine's CSV: the median in milliseconds
  awk -F, -v want="$1" 'NR > 1 && $1 == want { printf "%.3f", $4 * 1000 }' "$2"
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
    (cd "$work" && hyperfine -N --style none --warmup 100 --runs "$runs" \
       --export-csv "$scratch/run.csv" "$base" "$binary" >/dev/null 2>&1)
    program_ms=$(median "$binary" "$scratch/run.csv")
    base_ms=$(median "$base" "$scratch/run.csv")
    printf '%-10s %-12s %10s %10s %7s\n' "$program" "$input" "$program_ms" "$base_ms" \
      "$(awk -v a="$program_ms" -v b="$base_ms" 'BEGIN { printf "%.2f", a / b }')"
  done
done

# qconvex reads "dimension, count, points" and prints the hull's vertices.
work="$scratch/circle"
{ echo 2; tail -n +2 "$work/input2.txt" | wc -l; tail -n +2 "$work/input2.txt" | tr -d '\r'; } \
  > "$work/qhull.txt"
(cd "$work" && hyperfine -N --style none --warmup 100 --runs "$runs" \
   --export-csv "$scratch/qhull.csv" "qconvex TI qhull.txt Fx" >/dev/null 2>&1)
(cd "$work" && hyperfine -N --style none --warmup 100 --runs "$runs" \
   --export-csv "$scratch/tarvel.csv" "$build/hull/tarvel" >/dev/null 2>&1)
qhull_ms=$(median "qconvex TI qhull.txt Fx" "$scratch/qhull.csv")
tarvel_ms=$(median "$build/hull/tarvel" "$scratch/tarvel.csv")
printf '\nqconvex on the circle: %s ms; tarvel: %s ms; tarvel is %sx faster\n' "$qhull_ms" \
  "$tarvel_ms" "$(awk -v a="$qhull_ms" -v b="$tarvel_ms" 'BEGIN { printf "%.1f", a / b }')"
