#!/usr/bin/env bash
# Many inputs: the programs read and write fixed names in the current
# directory, so each input gets a directory of its own and one run each.
# Times one pass of tarvel over DIRS directories (default 4000) on all
# cores, with the command the README shows, and checks every result.
#   bash bench/many_inputs.sh [DIRS] [BINDIR]   (BINDIR: where tarvel is)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dirs=${1:-4000}
bindir=$(realpath "${2:-$root/build/default/hull}")
[ -x "$bindir/tarvel" ] || { echo "no tarvel in $bindir: build first" >&2; exit 1; }

runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
# 60 points per input, from a fixed seed so every pass sees the same files.
awk -v dirs="$dirs" -v runs="$runs" 'BEGIN {
  srand(1);
  for (d = 1; d <= dirs; d++) {
    dir = sprintf("%s/run%05d", runs, d);
    system("mkdir " dir);
    file = dir "/input2.txt";
    print 60 > file;
    for (i = 0; i < 60; i++) printf "%.3f %.3f\n", rand() * 200 - 100, rand() * 200 - 100 > file;
    close(file);
  }
}'

cores=$(nproc)
start=$(date +%s.%N)
PATH="$bindir:$PATH" find "$runs" -name input2.txt -print0 |
  PATH="$bindir:$PATH" xargs -0 -n 1 -P "$cores" sh -c 'cd "${1%/*}" && exec tarvel' sh
end=$(date +%s.%N)

results=$(find "$runs" -name output2.txt | wc -l)
[ "$results" -eq "$dirs" ] || { echo "only $results of $dirs results" >&2; exit 1; }
awk -v n="$dirs" -v s="$start" -v e="$end" -v c="$cores" 'BEGIN {
  printf "%d directories, %d cores: %.2f s, %.0f runs/s (%.3f ms a run per core)\n",
    n, c, e - s, n / (e - s), (e - s) * c * 1000 / n }'
