"""Figures of the Python module, printed, never judged.

    python3 bench/python_figures.py run TREE
        pointlists.run("tarvel", ...) on every TREE/*/input2.txt, on this
        thread: runs per second (take it under taskset on one core).
    python3 bench/python_figures.py memory LISTS CHUNK
        the hulls of LISTS lists of 60 scattered points, made and hulled
        CHUNK lists at a time: the peak resident memory after a tenth of
        them and after all, against the size of the whole input.

    python3 bench/python_figures.py calls
        the cost of one call: convex_hull on 3 points, run() of tarvel on
        60 points, and a one-list batch with threads=0 and with 1 (the
        best of seven timings; take it under taskset on one core).

Needs the built package on PYTHONPATH (build/default/python).
"""

import pathlib
import resource
import sys
import time
import timeit

import numpy

import pointlists

kMinimumSeconds = 1.0
kPoints = 60


def runs(tree: str) -> None:
    inputs = [path.read_bytes() for path in sorted(pathlib.Path(tree).glob("*/input2.txt"))]
    if not inputs:
        sys.exit(f"no {tree}/*/input2.txt")
    for data in inputs[:100]:  # warm up
        pointlists.run("tarvel", {"input2.txt": data})
    done, start = 0, time.perf_counter()
    while time.perf_counter() - start < kMinimumSeconds:
        for data in inputs:
            pointlists.run("tarvel", {"input2.txt": data})
        done += len(inputs)
    rate = done / (time.perf_counter() - start)
    print(f"Python run() of tarvel: {len(inputs)} inputs, {rate:.0f} runs/s, {1e6 / rate:.2f} us a run")


def peak_resident_mib() -> float:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def memory(lists: int, chunk: int) -> None:
    rng = numpy.random.default_rng(5)
    offsets = numpy.arange(chunk + 1, dtype=numpy.int64) * kPoints
    hull_points, stops, tenth = 0, 0, None
    start = time.perf_counter()
    for first in range(0, lists, chunk):
        points = rng.uniform(-100, 100, (chunk * kPoints, 2))
        batch = pointlists.convex_hulls(points, offsets)
        hull_points += int(batch.offsets[-1])
        stops += int(numpy.count_nonzero(batch.statuses))
        if tenth is None and first + chunk >= lists // 10:
            tenth = peak_resident_mib()
    seconds = time.perf_counter() - start
    whole = lists * kPoints * 16 / 2**20
    print(f"{lists} lists of {kPoints} points in chunks of {chunk}: {seconds:.1f} s, "
          f"{hull_points / lists:.1f} hull points a list, {stops} stops")
    print(f"peak resident memory: {tenth:.0f} MiB after {lists // 10} lists, "
          f"{peak_resident_mib():.0f} MiB after {lists} (the whole input would be {whole:.0f} MiB; "
          f"a chunk's {chunk * kPoints * 16 / 2**20:.1f} MiB)")


def best_microseconds(call, number: int) -> float:
    return min(timeit.repeat(call, number=number, repeat=7)) / number * 1e6


def calls() -> None:
    triangle = numpy.array([[0.0, 0.0], [1.0, 0.0], [0.0, 1.0]])
    scattered = numpy.random.default_rng(1).uniform(-1, 1, (kPoints, 2))
    text = (f"{kPoints}\n" + "".join(f"{x!r} {y!r}\n" for x, y in scattered.tolist())).encode()
    files = {"input2.txt": text}
    one_list = numpy.array([0, 3])
    print(f"convex_hull on 3 points: {best_microseconds(lambda: pointlists.convex_hull(triangle), 20000):.2f} us")
    print(f"run() of tarvel on {kPoints} points: "
          f"{best_microseconds(lambda: pointlists.run('tarvel', files), 2000):.2f} us")
    for threads in (0, 1):
        cost = best_microseconds(lambda: pointlists.convex_hulls(triangle, one_list, threads=threads), 20000)
        print(f"a one-list batch, threads={threads}: {cost:.2f} us")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "run":
        runs(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "memory":
        memory(int(sys.argv[2]), int(sys.argv[3]))
    elif len(sys.argv) == 2 and sys.argv[1] == "calls":
        calls()
    else:
        sys.exit(__doc__)
