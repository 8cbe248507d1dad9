#!/usr/bin/env bash
# The library's figures, all in one sitting on this machine, printed:
#  - run() of tarvel per core, in C and from Python, against the README's
#    process-per-input recipe on one core, on bench/many_inputs.sh's
#    60-point inputs;
#  - the typed batch hull per core against GEOS and CGAL (where built);
#  - the batch on 1, 2, 4 and 8 threads;
#  - pointlists-batch on a local cluster against the xargs recipe on the
#    same 4000 directories, on every core;
#  - the peak memory of a batch of 10^6 lists, hulled a chunk at a time.
# Per-core figures run under taskset on one core. Nothing is judged.
#   bash bench/library_figures.sh [BUILD]   (default: build/default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/default}")
figures=$build/bench/library_figures
if [ ! -x "$figures" ] || [ ! -d "$build/python/pointlists" ]; then
  echo "no $figures or Python package in $build: build first" >&2
  exit 1
fi
export PYTHONPATH=$build/python
work=$(mktemp -d)
started=()
stop_started() {
  if [ ${#started[@]} -gt 0 ]; then
    kill "${started[@]}" 2>/dev/null || true
    wait "${started[@]}" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_started EXIT

# The highest-numbered core this shell may use.
core=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | sed 's/.*-//' | sort -n | tail -n 1)
echo "machine: $(nproc) cores, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)"
echo "load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg) (shared with other builds)"
bash "$root/bench/make_scattered_runs.sh" "$work/runs" 4000

rate_of() { sed -n 's/.* \([0-9][0-9]*\) runs\/s.*/\1/p'; }

echo
echo "== run() of tarvel, one core (taskset -c $core), 60 scattered points"
# The script's first line is the timed pass; the second, its check.
recipe=$(taskset -c "$core" bash "$root/bench/many_inputs.sh" 500 "$build/hull")
recipe=${recipe%%$'\n'*}
echo "recipe, a process per input: $recipe"
in_c=$(taskset -c "$core" "$figures" run "$work/runs")
echo "$in_c"
in_python=$(taskset -c "$core" /usr/bin/python3 "$root/bench/python_figures.py" run "$work/runs")
echo "$in_python"
awk -v recipe="$(rate_of <<<"$recipe")" -v c="$(rate_of <<<"$in_c")" \
  -v python="$(rate_of <<<"$in_python")" 'BEGIN {
  printf "per core: run() in C %.0f times the recipe, from Python %.0f times\n", c / recipe, python / recipe }'

echo
echo "== the typed batch hull, one core (taskset -c $core); peers handed the coordinates"
taskset -c "$core" "$figures" hulls

echo
echo "== the batch hull on threads, 200000 lists of 60 scattered points"
"$figures" threads

echo
echo "== 4000 directories, every core: the xargs recipe against pointlists-batch"
recipe=$(bash "$root/bench/many_inputs.sh" 4000 "$build/hull")
echo "xargs recipe: ${recipe%%$'\n'*}"
start=$(date +%s.%N)
summary=$(cd "$work" && /usr/bin/python3 "$build/python/pointlists-batch" tarvel runs/*/ 2>&1)
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v summary="$summary" 'BEGIN {
  printf "pointlists-batch, local cluster (%s): %.2f s with the cluster'"'"'s start and stop\n", summary, e - s }'

# The same on a cluster already running (a scheduler and a worker per
# core on 127.0.0.1): the pass alone, the second of two.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir "$work/dask"
/usr/bin/dask scheduler --host 127.0.0.1 --port "$port" --no-dashboard --idle-timeout 300s >/dev/null 2>&1 &
started+=($!)
/usr/bin/dask worker "tcp://127.0.0.1:$port" --nworkers "$(nproc)" --nthreads 1 --no-dashboard \
  --death-timeout 60 --local-directory "$work/dask" >/dev/null 2>&1 &
started+=($!)
/usr/bin/python3 -c "from distributed import Client
Client('tcp://127.0.0.1:$port', timeout=60).wait_for_workers($(nproc), timeout=120)"
for _ in first second; do
  summary=$(cd "$work" && /usr/bin/python3 "$build/python/pointlists-batch" \
    --scheduler "tcp://127.0.0.1:$port" tarvel runs/*/ 2>&1)
done
echo "pointlists-batch, a running cluster of $(nproc) workers, the second pass: $summary"

echo
echo "== peak memory: 10^6 lists of 60 points, hulled 10000 at a time"
/usr/bin/python3 "$root/bench/python_figures.py" memory 1000000 10000
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
