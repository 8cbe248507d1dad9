#!/usr/bin/env bash
# pointlists-batch against the README's xargs recipe on the same cores:
# DIRS directories of 60 scattered points, each pass's wall time with its
# start-up (Python, numpy and the library; Dask's client on a cluster),
# first the recipe, then the command in-process, then the command on a
# running cluster of one worker per core (started before and not timed).
# Every pass must leave DIRS results and print nothing.
#   bash bench/batch_figures.sh [DIRS] [CORES] [BUILD]
#   (CORES: a taskset list, default 0-3; BUILD: default build/default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dirs=${1:-1000}
cores=${2:-0-3}
build=$(realpath "${3:-$root/build/default}")
python=/usr/bin/python3
batch="$build/python/pointlists-batch"
[ -x "$build/hull/tarvel" ] && [ -f "$batch" ] || { echo "build $build first" >&2; exit 1; }
fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The recipe's first block, as bench/many_inputs.sh takes it.
pass=$(awk '/^### Many inputs$/ { inside = 1; next } inside && /^#/ { exit }
  inside && /^    / { if (!in_block) { block++; in_block = 1 } if (block == 1) print substr($0, 5); next }
  inside { in_block = 0 }' "$root/README.md")
[ -n "$pass" ] || fail "no recipe in the README"

"$python" - "$work/runs" "$dirs" <<'EOF'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
os.mkdir(root)
for index in range(1, count + 1):
    directory = os.path.join(root, f"run{index:06d}")
    os.mkdir(directory)
    with open(os.path.join(directory, "input2.txt"), "w") as stream:
        stream.write("60\n" + "".join(f"{rng.uniform(-100, 100):.3f} {rng.uniform(-100, 100):.3f}\n"
                                      for _ in range(60)))
EOF
(cd "$work" && find runs -mindepth 1 -maxdepth 1 -type d -print0) >"$work/list"
on_cores=(taskset -c "$cores")
count=$("${on_cores[@]}" nproc)

# One pass: its wall time in $seconds; fails unless every directory has a result.
timed() {
  local what=$1 start end
  shift
  find "$work/runs" -name output2.txt -delete
  start=$(date +%s.%N)
  (cd "$work" && "$@") >"$work/out" 2>"$work/err" || fail "$what: exit $?: $(head -c 2000 "$work/err")"
  end=$(date +%s.%N)
  seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
  local results
  results=$(find "$work/runs" -name output2.txt | wc -l)
  [ "$results" -eq "$dirs" ] || fail "$what: $results results of $dirs"
}
row() { awk -v w="$1" -v s="$2" -v x="$3" -v n="$dirs" 'BEGIN {
  printf "| %s | %.2f s | %.0f | %.2f |\n", w, s, n / s, x / s }'; }

echo "$dirs directories, cores $cores ($count)"
echo "| what | wall time | runs/s | against xargs |"
echo "|---|---|---|---|"
timed recipe env PATH="$build/hull:$PATH" "${on_cores[@]}" sh -c "$pass"
recipe=$seconds
row "the README's xargs recipe" "$recipe" "$recipe"
timed in-process "${on_cores[@]}" "$python" "$batch" tarvel --from "$work/list" -0
row "\`pointlists-batch\`, $count worker processes" "$seconds" "$recipe"
grep -q ' directories, 0 stopped, ' "$work/err" || fail "in-process: $(cat "$work/err")"

if "$python" -c 'import distributed' 2>/dev/null; then
  port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir "$work/dask"
  setsid "${on_cores[@]}" dask scheduler --host 127.0.0.1 --port "$port" --no-dashboard \
    --idle-timeout 600s >/dev/null 2>&1 &
  pids+=($!)
  setsid "${on_cores[@]}" env PYTHONPATH="$build/python" dask worker "tcp://127.0.0.1:$port" \
    --nworkers "$count" --nthreads 1 --no-dashboard --local-directory "$work/dask" \
    --death-timeout 60 >/dev/null 2>&1 &
  pids+=($!)
  "$python" -c "from distributed import Client
with Client('tcp://127.0.0.1:$port', timeout=60) as c: c.wait_for_workers($count, timeout=60)"
  timed cluster "${on_cores[@]}" "$python" "$batch" --scheduler "tcp://127.0.0.1:$port" tarvel \
    --from "$work/list" -0
  row "\`pointlists-batch --scheduler\`, a running cluster of $count workers" "$seconds" "$recipe"
fi
