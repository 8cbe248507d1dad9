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

# shellcheck source=bench/process_timing.sh
source "$root/bench/process_timing.sh"

printf '%-10s %-12s %12s %12s %7s\n' program input "software ms" "hardware ms" ratio
for input in circle long_tokens; do
  work=$(input_directory "$input")
  for program in pelvane2 tarvel tarvelw; do
    case $program in
      pelvane2) path=convexity/pelvane2 ;;
      *) path=hull/$program ;;
    esac
    # The hardware build is the base: the ratio is software / hardware.
    read -r software_ms hardware_ms ratio < <(compare "$work" \
      "$root/build/bench-hardware/$path" "$root/build/bench-software/$path")
    printf '%-10s %-12s %12.3f %12.3f %7.2f\n' "$program" "$input" "$software_ms" "$hardware_ms" "$ratio"
  done
done
