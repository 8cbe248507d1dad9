#!/usr/bin/env bash
# Whole runs of each program on its worst cases, the hardware extended
# arithmetic's build against the software one's (x86-64): the same
# programs, the same inputs, many short rounds with the order swapped
# every round, and the ratio (software / hardware) the median of the
# rounds' ratios.
# Usage: bench/compare_backends.sh [rounds]   (default 41, 30 runs each)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-41}
runs=30

command -v hyperfine >/dev/null || {
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null && apt-get install -y -qq --no-install-recommends hyperfine >/dev/null
}

for backend in hardware software; do
  cmake -S "$root" -B "$root/build/bench-$backend" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DPOINTLISTS_BENCHMARKS=OFF -DPOINTLISTS_EXTENDED=$backend >/dev/null
  cmake --build "$root/build/bench-$backend" >/dev/null
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The worst cases of run_process_benchmarks.sh: 99 points on a circle
# listed clockwise, and 99 points whose numbers are 64-byte tokens.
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

# compare DIRECTORY HARDWARE SOFTWARE: prints "software-ms hardware-ms ratio", medians over rounds.
compare() {
  local dir=$1 hardware=$2 software=$3 csv="$scratch/round.csv"
  : > "$scratch/rounds"
  for round in $(seq "$rounds"); do
    local first=$hardware second=$software
    if [ $((round % 2)) -eq 0 ]; then first=$software second=$hardware; fi
    (cd "$dir" && hyperfine -N --style none --warmup 5 --runs "$runs" \
       --export-csv "$csv" "$first" "$second" >/dev/null 2>&1)
    awk -F, -v hardware="$hardware" -v software="$software" '
      NR > 1 && $1 == hardware { h = $4 } NR > 1 && $1 == software { s = $4 }
      END { printf "%.6f %.6f %.6f\n", s * 1000, h * 1000, s / h }' "$csv" >> "$scratch/rounds"
  done
  printf '%s %s %s\n' "$(cut -d' ' -f1 "$scratch/rounds" | median_of)" \
    "$(cut -d' ' -f2 "$scratch/rounds" | median_of)" "$(cut -d' ' -f3 "$scratch/rounds" | median_of)"
}

printf '%-10s %-12s %12s %12s %7s\n' program input "software ms" "hardware ms" ratio
for input in circle long_tokens; do
  work="$scratch/$input"
  mkdir -p "$work"
  $input > "$work/input2.txt"
  cp "$work/input2.txt" "$work/input1.txt"
  cp "$work/input2.txt" "$work/input.txt"
  for program in pelvane2 tarvel tarvelw; do
    case $program in
      pelvane2) path=convexity/pelvane2 ;;
      *) path=hull/$program ;;
    esac
    read -r software_ms hardware_ms ratio < <(compare "$work" \
      "$root/build/bench-hardware/$path" "$root/build/bench-software/$path")
    printf '%-10s %-12s %12.3f %12.3f %7.2f\n' "$program" "$input" "$software_ms" "$hardware_ms" "$ratio"
  done
done
