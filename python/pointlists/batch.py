"""pointlists-batch PROGRAM DIR...: a program run in each directory, in-process, on Dask.

Does what the README's many-inputs recipe does without starting a process
per input: in each DIR the program reads its input file there and, when
the run completes, its result file is written beside it and nothing else.
An old result is removed first, so a directory has a result exactly when
its run in this pass succeeded. A stop is printed on standard error as
`DIR: Runtime error NNN at LLLLLLLL`, and the command exits with 1 when any
run stopped.

The directories go out in chunks, one task each, to a local cluster of
worker processes (one per core, or --workers N) or, with --scheduler
tcp://HOST:PORT, to a running cluster whose workers see the same paths.
"""

from __future__ import annotations

import argparse
import collections
import logging
import math
import os
import sys
import time
from typing import Iterable, NamedTuple, Sequence

# The input and result file of each program, in its working directory.
FILES = {
    "pelvane2": ("input1.txt", "output1.txt"),
    "tarvel": ("input2.txt", "output2.txt"),
    "tarvelw": ("input.txt", "output.txt"),
}

# Chunks per worker when none is given: enough to even out slow chunks,
# few enough, and each large enough (a run with its files takes some
# 70 us, a task some milliseconds of the scheduler's), that the cost per
# task stays small beside the runs.
kChunksPerWorker = 4
kSmallestChunk = 64
kLargestChunk = 2000


class Stop(NamedTuple):
    """A run that ended without a result: its place in the list, its number, its report."""

    index: int
    number: int
    report: str


class ChunkResult(NamedTuple):
    runs: int
    stops: list[Stop]


def report_text(outcome) -> str:
    """The stop's 29-character report from wherever the program put it."""
    if outcome.message_box is not None:
        text = outcome.message_box.text
    elif outcome.stdout:
        text = outcome.stdout.decode("latin-1")
    else:
        text = outcome.stderr.decode("latin-1").removeprefix("Error: ")
    # As the recipe's `tr -d "\0\r"`, and the line end it adds itself.
    return text.replace("\0", "").replace("\r", "").rstrip("\n")


def remove_old_result(path: str) -> bool:
    """As the recipe's `find -delete`: a file, or an empty directory, goes.

    False when a directory that is not empty holds the result's name: it
    stays, for the run to meet as the program would.
    """
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    except IsADirectoryError:
        try:
            os.rmdir(path)
        except OSError:
            return False
    return True


def write_all(path: str, data: bytes) -> None:
    with open(path, "wb", buffering=0) as stream:
        view = memoryview(data)
        while view:
            view = view[stream.write(view) :]


def input_files(directory: str, name: str) -> dict:
    """The working directory the run sees: the input alone, as it is on disk."""
    import pointlists

    path = os.path.join(directory, name)
    try:
        with open(path, "rb", buffering=0) as stream:
            return {name: stream.readall()}
    except FileNotFoundError:
        return {}
    except IsADirectoryError:
        return {name: pointlists.DIRECTORY}


def run_one(program: str, directory: str) -> tuple[int, str]:
    """Runs program in directory; (0, "") or (the stop's number, its report)."""
    import pointlists

    input_name, result_name = FILES[program]
    result_path = os.path.join(directory, result_name)
    result_is_file = remove_old_result(result_path)
    try:
        files = input_files(directory, input_name)
    except OSError as error:
        return error.errno or 255, f"{input_name}: {error.strerror}"
    if not result_is_file:
        files[result_name] = pointlists.DIRECTORY
    outcome = pointlists.run(program, files)
    if outcome.exit_status != 0:
        return outcome.exit_status, report_text(outcome)
    try:
        write_all(result_path, outcome.files[result_name])
    except OSError as error:
        remove_old_result(result_path)
        return error.errno or 255, f"{result_name}: {error.strerror}"
    return 0, ""


def run_chunk(program: str, first_index: int, directories: Sequence[str]) -> ChunkResult:
    """One task: the runs of a chunk of directories (absolute paths), on the worker that has it."""
    stops = []
    for offset, directory in enumerate(directories):
        number, report = run_one(program, directory)
        if number != 0:
            stops.append(Stop(first_index + offset, number, report))
    return ChunkResult(len(directories), stops)


def chunk_size(directories: int, workers: int) -> int:
    return max(kSmallestChunk, min(kLargestChunk, math.ceil(directories / (workers * kChunksPerWorker))))


def load_library() -> None:
    """On each worker before the pass: the module imported, its library loaded."""
    import pointlists  # noqa: F401


def chunks(directories: Sequence[str], size: int) -> Iterable[tuple[int, Sequence[str]]]:
    for start in range(0, len(directories), size):
        yield start, directories[start : start + size]


def summary(runs: int, stops: Sequence[Stop], seconds: float) -> str:
    by_number = collections.Counter(stop.number for stop in stops)
    stopped = ", ".join(f"{number}: {count}" for number, count in sorted(by_number.items()))
    rate = runs / seconds if seconds > 0 else float("inf")
    return (
        f"{runs} runs, {len(stops)} stopped" + (f" ({stopped})" if stopped else "") + f", {rate:.0f} runs/s"
    )


def parse_arguments(argv: Sequence[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="pointlists-batch",
        description="Run pelvane2, tarvel or tarvelw in each directory, in-process, on a Dask cluster.",
    )
    parser.add_argument("program", choices=sorted(FILES), metavar="PROGRAM", help="pelvane2, tarvel or tarvelw")
    parser.add_argument("directories", nargs="+", metavar="DIR", help="a directory holding the program's input")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N", help="worker processes of the local cluster (default: one per core)")
    where.add_argument("--scheduler", metavar="tcp://HOST:PORT", help="the scheduler of a running Dask cluster")
    parser.add_argument("--chunk", type=int, metavar="N", help="directories per task (default: from the count and the workers)")
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("--workers must be 1 or more")
    if arguments.chunk is not None and arguments.chunk < 1:
        parser.error("--chunk must be 1 or more")
    return arguments


def configure_dask() -> None:
    """Dask's logging only for errors: the command prints results and nothing else.

    A local cluster's worker processes are forked from a server process
    that has imported Dask once, rather than each started afresh: on 15
    cores that takes the start of a pass from 3.2 s to 2.1 s.
    """
    import dask

    dask.config.set({
        "logging": {"distributed": "error"},
        "distributed.admin.tick.limit": "1h",
        "distributed.worker.multiprocessing-method": "forkserver",
    })
    for name in ("distributed", "distributed.worker", "distributed.scheduler", "distributed.nanny"):
        logging.getLogger(name).setLevel(logging.ERROR)


def open_client(arguments: argparse.Namespace):
    from distributed import Client, LocalCluster

    if arguments.scheduler:
        return Client(arguments.scheduler), None
    workers = arguments.workers or os.cpu_count() or 1
    # The scheduler serves web pages even without its dashboard, on 8787
    # unless told otherwise, and warns on standard error when that port is
    # taken: a free port on loopback alone keeps the output the runs' own.
    cluster = LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
        scheduler_kwargs={"dashboard": False, "dashboard_address": "127.0.0.1:0"},
    )
    return Client(cluster), cluster


def run_all(client, program: str, directories: Sequence[str], size: int) -> tuple[int, list[Stop]]:
    from distributed import progress

    # Referred to through its module, so that a worker imports it by name
    # even when this file runs as __main__.
    from pointlists import batch

    # A worker's working directory is its own: it is given absolute paths.
    absolute = [os.path.abspath(directory) for directory in directories]
    starts, parts = zip(*chunks(absolute, size)) if absolute else ((), ())
    futures = client.map(batch.run_chunk, [program] * len(parts), starts, parts, pure=False)
    if sys.stdout.isatty():
        progress(futures)
    results = client.gather(futures)
    runs = sum(result.runs for result in results)
    stops = sorted((stop for result in results for stop in result.stops), key=lambda stop: stop.index)
    return runs, stops


def main(argv: Sequence[str] | None = None) -> int:
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    configure_dask()
    try:
        client, cluster = open_client(arguments)
    except (OSError, TimeoutError) as error:
        where = arguments.scheduler or "a local cluster"
        print(f"pointlists-batch: no cluster at {where}: {error}", file=sys.stderr)
        return 2
    try:
        workers = max(1, len(client.scheduler_info()["workers"]))
        size = arguments.chunk or chunk_size(len(arguments.directories), workers)
        from pointlists import batch

        client.run(batch.load_library)
        start = time.perf_counter()
        runs, stops = run_all(client, arguments.program, arguments.directories, size)
        seconds = time.perf_counter() - start
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for stop in stops:
        print(f"{arguments.directories[stop.index]}: {stop.report}", file=sys.stderr)
    print(summary(runs, stops, seconds), file=sys.stderr)
    return 1 if stops else 0


# The local cluster's workers are spawned processes that import this file
# again: only the command itself may start one.
if __name__ == "__main__":
    sys.exit(main())
