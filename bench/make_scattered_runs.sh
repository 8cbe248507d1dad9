#!/usr/bin/env bash
# The many-inputs benchmarks' tree: DIR/runNNNNN/input2.txt, COUNT of them,
# 60 scattered points each, from a fixed seed so every pass and every
# benchmark sees the same files.
#   bash bench/make_scattered_runs.sh DIR COUNT
set -euo pipefail
awk -v dirs="$2" -v runs="$1" 'BEGIN {
  srand(1);
  system("mkdir " runs);
  for (d = 1; d <= dirs; d++) {
    dir = sprintf("%s/run%05d", runs, d);
    system("mkdir " dir);
    file = dir "/input2.txt";
    print 60 > file;
    for (i = 0; i < 60; i++) printf "%.3f %.3f\n", rand() * 200 - 100, rand() * 200 - 100 > file;
    close(file);
  }
}'
