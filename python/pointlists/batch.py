"""pointlists-batch PROGRAM DIR...: a program run in each directory, in-process.

Does what the README's many-inputs recipe does without starting a process
per input: in each DIR the program reads its input file there and, when
the run completes, its result file is written beside it and nothing else.
Every old result is removed before the first run, so at any exit a
directory has a result exactly when its run in this pass succeeded. A stop
is printed on standard error as `DIR: Runtime error NNN at LLLLLLLL` as
soon as its chunk is done; a failure of the runner itself (a DIR that is no
directory, an input that is a FIFO, a result that cannot be written) as
`DIR: ` and the system's message, and the pass goes on.

Without --scheduler the runs share worker processes forked from this one.
With --scheduler tcp://HOST:PORT the
directories go in chunks, one task each, to a running Dask cluster, whose
workers must see the same paths (checked first) or are sent the files
(--send-files).
"""

from __future__ import annotations

import argparse
import collections
import concurrent.futures
import concurrent.futures.process
import errno
import importlib
import ipaddress
import logging
import math
import multiprocessing
import os
import secrets
import signal
import socket
import stat
import sys
import threading
import time
from typing import Any, Callable, Iterator, NamedTuple, Sequence, Union
from urllib.parse import urlsplit

import pointlists

# The input and result file of each program, in its working directory.
FILES = {
    "pelvane2": ("input1.txt", "output1.txt"),
    "tarvel": ("input2.txt", "output2.txt"),
    "tarvelw": ("input.txt", "output.txt"),
}

# Exit statuses; the manual page lists them.
kAllCompleted = 0
kSomeStopped = 1
kNotStarted = 2
kRunnerFailed = 3
kClusterLost = 4
kInterrupted = 130
kTerminated = 143

# Chunks per worker when none is given: enough to even out slow chunks,
# few enough, and each large enough (a run with its files takes some
# 45 us, a cluster task some milliseconds of the scheduler's), that the
# cost per chunk stays small beside the runs.
kChunksPerWorker = 4
kSmallestClusterChunk = 64
kLargestClusterChunk = 2000
# In-process a chunk costs microseconds: small ones keep the lines coming.
kLargestLocalChunk = 256
# Chunks handed out ahead of the ones being run, per worker: with
# --send-files each holds its inputs in memory.
kChunksInFlightPerWorker = 2
# How often a cluster task asks whether the pass was given up.
kCancelCheckSeconds = 0.05
# How long a cut pass waits for its running chunks to hand back what they did.
kDrainSeconds = 30.0
kDefaultTimeoutSeconds = 30.0
kReadBlock = 1 << 16

Path = bytes  # names as the file system holds them, whatever their encoding
# A run's working directory: each name's bytes, or DIRECTORY.
Files = dict[Union[str, bytes], Union[bytes, "pointlists.Directory"]]


class Outcome(NamedTuple):
    """One directory's end: a stop (number > 0) or a runner failure (number 0); a completed run has none."""

    place: int
    number: int
    text: str


class ChunkResult(NamedTuple):
    done: int
    outcomes: list[Outcome]
    # With --send-files: (index, result bytes) of each completed run.
    results: list[tuple[int, bytes]]


class RunnerFailure(Exception):
    """The runner, not the program, could not go on in a directory."""


def failure_text(error: OSError, name: str | None = None) -> str:
    message = error.strerror or str(error)
    return f"{name}: {message}" if name else message


def report_text(outcome: Any) -> str:
    """The stop's 29-character report from wherever the program put it."""
    if outcome.message_box is not None:
        text = str(outcome.message_box.text)
    elif outcome.stdout:
        text = bytes(outcome.stdout).decode("latin-1")
    else:
        text = bytes(outcome.stderr).decode("latin-1").removeprefix("Error: ")
    # As the recipe's `tr -d "\0\r"`, and the line end it adds itself.
    return text.replace("\0", "").replace("\r", "").rstrip("\n")


def open_directory(directory: Path) -> int:
    try:
        return os.open(directory, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError as error:
        raise RunnerFailure(failure_text(error)) from None


def remove_old_result(directory: Path, name: str) -> None:
    """As the recipe's `find -delete`: a file, or an empty directory, goes.

    A directory that is not empty stays under the result's name, for the
    run to meet as the program would.
    """
    directory_fd = open_directory(directory)
    try:
        try:
            os.unlink(name, dir_fd=directory_fd)
        except FileNotFoundError:
            pass
        except IsADirectoryError:
            try:
                os.rmdir(name, dir_fd=directory_fd)
            except OSError as error:
                if error.errno not in (errno.ENOTEMPTY, errno.EEXIST):
                    raise RunnerFailure(failure_text(error, name)) from None
        except OSError as error:
            raise RunnerFailure(failure_text(error, name)) from None
    finally:
        os.close(directory_fd)


def read_all(fd: int) -> bytes:
    parts: list[bytes] = []
    while True:
        part = os.read(fd, kReadBlock)
        if not part:
            return b"".join(parts)
        parts.append(part)


def read_input(directory_fd: int, name: str) -> Files:
    """The working directory the run sees: the input alone, as it is on disk.

    Opened without blocking, so that a FIFO without a writer cannot hold a
    worker; a FIFO or a socket is refused, a device read as the program
    reads it.
    """
    try:
        fd = os.open(name, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC,
                     dir_fd=directory_fd)
    except FileNotFoundError:
        return {}
    except OSError as error:
        if error.errno == errno.ENXIO and is_socket(directory_fd, name):
            raise RunnerFailure(f"{name}: a socket, not a file") from None
        raise RunnerFailure(failure_text(error, name)) from None
    try:
        mode = os.fstat(fd).st_mode
        if stat.S_ISDIR(mode):
            return {name: pointlists.DIRECTORY}
        if stat.S_ISFIFO(mode):
            raise RunnerFailure(f"{name}: a FIFO, not a file")
        if stat.S_ISSOCK(mode):
            raise RunnerFailure(f"{name}: a socket, not a file")
        if not stat.S_ISREG(mode):
            os.set_blocking(fd, True)
        return {name: read_all(fd)}
    except OSError as error:
        raise RunnerFailure(failure_text(error, name)) from None
    finally:
        os.close(fd)


def is_socket(directory_fd: int, name: str) -> bool:
    try:
        return stat.S_ISSOCK(os.stat(name, dir_fd=directory_fd).st_mode)
    except OSError:
        return False


def result_is_directory(directory_fd: int, name: str) -> bool:
    try:
        return stat.S_ISDIR(os.stat(name, dir_fd=directory_fd, follow_symlinks=False).st_mode)
    except OSError:
        return False


def write_result(directory_fd: int, name: str, data: bytes) -> None:
    """Written under a temporary name and renamed over the result: never half a result."""
    temporary = f".{name}.{secrets.token_hex(6)}.part"
    try:
        fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666,
                     dir_fd=directory_fd)
    except OSError as error:
        raise RunnerFailure(failure_text(error, name)) from None
    try:
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(fd, view):]
        finally:
            os.close(fd)
        os.rename(temporary, name, src_dir_fd=directory_fd, dst_dir_fd=directory_fd)
    except OSError as error:
        try:
            os.unlink(temporary, dir_fd=directory_fd)
        except OSError:
            pass
        raise RunnerFailure(failure_text(error, name)) from None


def run_on_files(program: str, files: Files) -> tuple[int, str, bytes]:
    """(0, "", the result) or (the stop's number, its report, b"")."""
    _, result_name = FILES[program]
    outcome = pointlists.run(program, files)
    if outcome.exit_status != 0:
        return outcome.exit_status, report_text(outcome), b""
    result = outcome.files[result_name]
    if not isinstance(result, bytes):
        raise RunnerFailure(f"{result_name}: not written")
    return 0, "", result


def gather_files(program: str, directory_fd: int) -> Files:
    input_name, result_name = FILES[program]
    files = read_input(directory_fd, input_name)
    if result_is_directory(directory_fd, result_name):
        files[result_name] = pointlists.DIRECTORY
    return files


def run_one(program: str, directory: Path) -> tuple[int, str]:
    """Runs program in directory: (0, "") completed, (number, report) stopped; raises RunnerFailure."""
    _, result_name = FILES[program]
    directory_fd = open_directory(directory)
    try:
        number, report, result = run_on_files(program, gather_files(program, directory_fd))
        if number == 0:
            write_result(directory_fd, result_name, result)
        return number, report
    finally:
        os.close(directory_fd)


def outcome_of(index: int, work: Callable[[], tuple[int, str]]) -> Outcome | None:
    """One directory's work; whatever it raises is that directory's failure alone."""
    try:
        number, report = work()
    except RunnerFailure as failure:
        return Outcome(index, 0, str(failure))
    except OSError as error:
        return Outcome(index, 0, failure_text(error))
    except Exception as error:  # noqa: BLE001 - one directory never costs the pass
        return Outcome(index, 0, f"{type(error).__name__}: {error}")
    return Outcome(index, number, report) if number else None


Item = tuple[int, Path]  # a directory and its place in the list


def run_chunk(program: str, items: Sequence[Item],
              given_up: Callable[[], bool] = lambda: False) -> ChunkResult:
    """The runs of a chunk, on whichever thread or worker has it, until given_up() says otherwise."""
    outcomes = []
    done = 0
    for index, directory in items:
        if given_up():
            break
        outcome = outcome_of(index, lambda: run_one(program, directory))
        if outcome is not None:
            outcomes.append(outcome)
        done += 1
    return ChunkResult(done, outcomes, [])


def removed(directory: Path, name: str) -> tuple[int, str]:
    remove_old_result(directory, name)
    return 0, ""


def remove_chunk(program: str, items: Sequence[Item]) -> ChunkResult:
    _, result_name = FILES[program]
    outcomes = []
    for index, directory in items:
        outcome = outcome_of(index, lambda: removed(directory, result_name))
        if outcome is not None:
            outcomes.append(outcome)
    # Only a directory that failed is done with by now.
    return ChunkResult(len(outcomes), outcomes, [])


# ---- On a cluster -------------------------------------------------------


def dask_module(name: str) -> Any:
    """Dask's modules, untyped, and needed only with --scheduler."""
    return importlib.import_module(name)


def cancel_event_check(event_name: str) -> Callable[[], bool]:
    """On a worker: true once the client has given the pass up; asked at most every 50 ms."""
    event = dask_module("distributed").Event(event_name)
    last = [0.0]

    def given_up() -> bool:
        now = time.monotonic()
        if now - last[0] < kCancelCheckSeconds:
            return False
        last[0] = now
        return bool(event.is_set())

    return given_up


def run_cluster_chunk(program: str, items: Sequence[Item], event_name: str) -> ChunkResult:
    """A cluster task: the chunk's runs in directories the worker sees itself."""
    return run_chunk(program, items, cancel_event_check(event_name))


# Files as sent to a worker: None stands for DIRECTORY, which does not pickle.
SentFiles = dict[Union[str, bytes], Union[bytes, None]]


def sent(files: Files) -> SentFiles:
    return {name: value if isinstance(value, bytes) else None for name, value in files.items()}


def received(files: SentFiles) -> Files:
    return {name: pointlists.DIRECTORY if value is None else value for name, value in files.items()}


def run_sent_chunk(program: str, inputs: Sequence[tuple[int, SentFiles]],
                   event_name: str) -> ChunkResult:
    """A cluster task under --send-files: the runs on the files sent; the results go back."""
    given_up = cancel_event_check(event_name)
    outcomes = []
    results = []
    done = 0
    for index, files in inputs:
        if given_up():
            break
        done += 1
        try:
            number, report, result = run_on_files(program, received(files))
        except Exception as error:  # noqa: BLE001 - one directory never costs the pass
            outcomes.append(Outcome(index, 0, f"{type(error).__name__}: {error}"))
            continue
        if number:
            outcomes.append(Outcome(index, number, report))
        else:
            results.append((index, result))
    return ChunkResult(done, outcomes, results)


def read_probe(path: Path) -> bytes:
    """On each worker: the probe file's token, as the worker sees it."""
    try:
        with open(path, "rb") as stream:
            return stream.read(256)
    except OSError as error:
        return f"({error.strerror})".encode()


def worker_ready() -> bool:
    """On each worker before the pass: calling it imports this module, and so the library."""
    return True


# ---- The pass -----------------------------------------------------------


class Tally:
    """What the pass has done so far, and its lines as they come."""

    def __init__(self, names: Sequence[Path], stream: Any) -> None:
        self.names = names
        self.stream = stream
        self.done = 0
        self.stops: collections.Counter[int] = collections.Counter()
        self.failures = 0
        self.failed: set[int] = set()

    def take(self, result: ChunkResult) -> None:
        lines = []
        for outcome in sorted(result.outcomes):
            if outcome.number:
                self.stops[outcome.number] += 1
            else:
                self.failures += 1
                self.failed.add(outcome.place)
            lines.append(shown(self.names[outcome.place]) + b": " + outcome.text.encode("latin-1", "replace"))
        self.done += result.done
        if lines:
            self.stream.write(b"".join(line + b"\n" for line in lines))
            self.stream.flush()

    def summary(self, seconds: float) -> str:
        stopped = sum(self.stops.values())
        by_number = ", ".join(f"{number}: {count}" for number, count in sorted(self.stops.items()))
        rate = self.done / seconds if seconds > 0 else float("inf")
        return (f"{self.done} directories, {stopped} stopped" + (f" ({by_number})" if by_number else "")
                + (f", {self.failures} runner failure{'s' if self.failures > 1 else ''}"
                   if self.failures else "")
                + f", {rate:.0f} runs/s")

    def status(self) -> int:
        if self.failures:
            return kRunnerFailed
        return kSomeStopped if self.stops else kAllCompleted


def shown(name: Path) -> bytes:
    """A directory as the recipe prints it: its name without the trailing slashes."""
    stripped = name.rstrip(b"/")
    return stripped or name


def chunk_size(directories: int, workers: int, smallest: int, largest: int) -> int:
    wanted = math.ceil(directories / (workers * kChunksPerWorker)) if directories else 1
    return max(smallest, min(largest, wanted))


def chunked(items: Sequence[Item], size: int) -> Iterator[Sequence[Item]]:
    for start in range(0, len(items), size):
        yield items[start:start + size]


class Interrupted(Exception):
    def __init__(self, status: int) -> None:
        super().__init__(status)
        self.status = status


class Signals:
    """SIGINT and SIGTERM as a flag that the pass looks at between waits.

    Raised from the handler, the exception could land inside a lock's
    acquiring (a future's, the pool's) and leave it held for good. A
    second signal ends the command at once.
    """

    def __init__(self) -> None:
        self.status = 0
        self.previous: dict[int, Any] = {}

    def install(self) -> None:
        for number in (signal.SIGINT, signal.SIGTERM):
            self.previous[number] = signal.signal(number, self.handle)

    def restore(self) -> None:
        for number, handler in self.previous.items():
            signal.signal(number, handler)

    def handle(self, number: int, _frame: Any) -> None:
        status = kTerminated if number == signal.SIGTERM else kInterrupted
        if self.status:
            os._exit(status)
        self.status = status

    def check(self) -> None:
        if self.status:
            raise Interrupted(self.status)


signals = Signals()
# How long a wait lasts before the pass looks at the signals again.
kSignalPollSeconds = 0.05


def completed(futures: set[concurrent.futures.Future[ChunkResult]]
              ) -> Iterator[concurrent.futures.Future[ChunkResult]]:
    """The futures as they complete, taken out of futures; it stops early once a signal has come."""
    while futures and not signals.status:
        done, _ = concurrent.futures.wait(futures, timeout=kSignalPollSeconds,
                                          return_when=concurrent.futures.FIRST_COMPLETED)
        futures -= done
        yield from done


def remove_all_old_results(program: str, directories: Sequence[Path], tally: Tally,
                           size: int, pool: concurrent.futures.Executor) -> list[Item]:
    """Every old result, before any run; the directories left to run.

    A signal meanwhile waits for the last one: cut halfway, the directories
    not yet reached would keep results that pass for this pass's.
    """
    items = list(enumerate(directories))
    parts = {pool.submit(this().remove_chunk, program, part): part for part in chunked(items, size)}
    for future in concurrent.futures.as_completed(parts):
        try:
            result = future.result()
        except concurrent.futures.process.BrokenProcessPool:
            result = remove_chunk(program, parts[future])
        tally.take(result)
    signals.check()
    return [item for item in items if item[0] not in tally.failed]


def this() -> Any:
    """This module by its name, as the workers import it, even when it runs as __main__."""
    return importlib.import_module("pointlists.batch")


# In a local worker process: set when the pass is given up.
given_up_here: Any = None


def start_local_worker(given_up: Any) -> None:
    """In each forked worker: signals are the command's to take; it sets given_up.

    A worker whose command is gone ends once its chunk is done, as its queue closes.
    """
    global given_up_here
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    given_up_here = given_up


def run_local_chunk(program: str, items: Sequence[Item]) -> ChunkResult:
    return run_chunk(program, items, given_up_here.is_set)


def local_workers(workers: int) -> tuple[concurrent.futures.Executor, Any]:
    """The pool the runs share, and the flag that gives the pass up.

    Processes forked from this one, not threads: a run and its file calls
    take some 45 us, most of it holding the interpreter's lock, so that
    threads only queue for it (20,000 directories: 22,600 runs/s on one
    thread, 7,100 on four, 3,500 on eight). One worker runs on a thread
    here, with no fork.
    """
    flag: Any
    if workers == 1:
        flag = threading.Event()
        this().given_up_here = flag
        return concurrent.futures.ThreadPoolExecutor(1), flag
    context = multiprocessing.get_context("fork")
    flag = context.Event()
    pool = concurrent.futures.ProcessPoolExecutor(workers, mp_context=context,
                                                  initializer=this().start_local_worker,
                                                  initargs=(flag,))
    return pool, flag


def local_pass(program: str, directories: Sequence[Path], tally: Tally, workers: int,
               chunk: int | None) -> None:
    size = chunk or chunk_size(len(directories), workers, 1, kLargestLocalChunk)
    pool, given_up = local_workers(workers)
    with pool:
        items = remove_all_old_results(program, directories, tally, size, pool)
        parts = {pool.submit(this().run_local_chunk, program, part): part
                 for part in chunked(items, size)}
        pending = set(parts)
        lost: list[Sequence[Item]] = []
        for future in completed(pending):
            try:
                tally.take(future.result())
            except concurrent.futures.process.BrokenProcessPool:
                lost.append(parts[future])
        if lost and not signals.status:
            # A worker died (the kernel's OOM killer, a kill): its chunk
            # and those queued behind it run again here.
            say(tally.stream, "a worker process died: its directories run again in the command")
            for part in lost:
                tally.take(run_chunk(program, part, lambda: bool(signals.status)))
        if signals.status:
            # The running chunks stop at their next directory and say what they did.
            given_up.set()
            for future in pending:
                if not future.cancel():
                    try:
                        tally.take(future.result())
                    except concurrent.futures.process.BrokenProcessPool:
                        pass
        signals.check()


def cluster_pass(client: Any, program: str, directories: Sequence[Path], tally: Tally,
                 workers: int, chunk: int | None, send_files: bool) -> None:
    distributed = dask_module("distributed")

    # Referred to through its module, so that a worker imports it by name
    # even when this file runs as __main__.
    from pointlists import batch

    size = chunk or chunk_size(len(directories), workers, kSmallestClusterChunk,
                               kLargestClusterChunk)
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        items = remove_all_old_results(program, directories, tally, size, pool)
    # A worker's working directory is its own: it is given absolute paths.
    event_name = f"pointlists-batch-{secrets.token_hex(8)}"
    event = distributed.Event(event_name, client=client)
    parts: Iterator[Sequence[Item]] = chunked(items, size)

    def submit_next() -> Any | None:
        for part in parts:
            if send_files:
                inputs = read_inputs(program, part, tally)
                if not inputs:
                    continue
                return client.submit(batch.run_sent_chunk, program, inputs, event_name, pure=False)
            absolute = [(index, os.path.abspath(directory)) for index, directory in part]
            return client.submit(batch.run_cluster_chunk, program, absolute, event_name,
                                 pure=False)
        return None

    in_flight: set[Any] = set()
    # Set by each chunk's end, from the client's own thread.
    woken = threading.Event()

    def hand_out() -> bool:
        future = None if signals.status else submit_next()
        if future is None:
            return False
        in_flight.add(future)
        future.add_done_callback(lambda _: woken.set())
        return True

    for _ in range(workers * kChunksInFlightPerWorker):
        if not hand_out():
            break
    while in_flight and not signals.status:
        woken.wait(kSignalPollSeconds)
        woken.clear()
        for future in [future for future in in_flight if future.done()]:
            in_flight.discard(future)
            take_cluster_result(future.result(), program, directories, tally, send_files)
            hand_out()
    if signals.status:
        # The running chunks stop at their next directory and say what they did.
        event.set()
        drain(in_flight, program, directories, tally, send_files)
        signals.check()


def drain(in_flight: set[Any], program: str, directories: Sequence[Path], tally: Tally,
          send_files: bool) -> None:
    deadline = time.monotonic() + kDrainSeconds
    for future in in_flight:
        try:
            result = future.result(timeout=max(0.1, deadline - time.monotonic()))
        except Exception:  # noqa: BLE001 - a chunk that cannot say is cancelled
            future.cancel()
            continue
        take_cluster_result(result, program, directories, tally, send_files)


def read_inputs(program: str, part: Sequence[Item], tally: Tally) -> list[tuple[int, SentFiles]]:
    """Under --send-files: the client reads each input; a line for each it cannot."""
    inputs: list[tuple[int, SentFiles]] = []
    failures = []
    for index, directory in part:
        try:
            inputs.append((index, sent(read_into(program, directory))))
        except RunnerFailure as failure:
            failures.append(Outcome(index, 0, str(failure)))
        except OSError as error:
            failures.append(Outcome(index, 0, failure_text(error)))
    if failures:
        tally.take(ChunkResult(len(failures), failures, []))
    return inputs


def read_into(program: str, directory: Path) -> Files:
    directory_fd = open_directory(directory)
    try:
        return gather_files(program, directory_fd)
    finally:
        os.close(directory_fd)


def take_cluster_result(result: ChunkResult, program: str, directories: Sequence[Path],
                        tally: Tally, send_files: bool) -> None:
    """A chunk's end; under --send-files its results are written here, as the program writes them."""
    _, result_name = FILES[program]
    outcomes = list(result.outcomes)
    for index, data in result.results:
        outcome = outcome_of(index, lambda: written(directories[index], result_name, data))
        if outcome is not None:
            outcomes.append(outcome)
    tally.take(ChunkResult(result.done, outcomes, []))


def written(directory: Path, name: str, data: bytes) -> tuple[int, str]:
    directory_fd = open_directory(directory)
    try:
        write_result(directory_fd, name, data)
    finally:
        os.close(directory_fd)
    return 0, ""


# ---- The cluster --------------------------------------------------------


class ClusterError(Exception):
    """The cluster cannot be used: one line says why."""


def quiet_dask() -> None:
    """Dask's logging off: the command prints its lines and nothing else."""
    for name in ("distributed", "distributed.client", "distributed.core", "distributed.comm",
                 "distributed.batched", "tornado", "asyncio"):
        logging.getLogger(name).setLevel(logging.CRITICAL + 1)


def open_cluster(address: str, timeout: float) -> tuple[Any, int]:
    """A client of the running cluster at address, and its workers' count."""
    try:
        dask = dask_module("dask")
        Client = dask_module("distributed").Client
    except ImportError:
        raise ClusterError("--scheduler needs Dask's distributed: install python3-distributed") from None
    dask.config.set({"logging": {"distributed": "critical"},
                     "distributed.comm.timeouts.connect": f"{timeout}s"})
    quiet_dask()
    try:
        # A client refused its address hangs in its own clean-up.
        comm = dask_module("distributed.comm")
        comm.addressing.parse_host_port(comm.parse_address(address)[1])
    except Exception as error:  # noqa: BLE001
        raise ClusterError(f"no cluster at {address}: {one_line(error)}") from None
    try:
        client = Client(address, timeout=timeout, set_as_default=False)
    except Exception as error:  # noqa: BLE001 - a bad address, a refused or silent port
        raise ClusterError(f"no cluster at {address}: {one_line(error)}") from None
    try:
        return client, wait_for_workers(client, address, timeout)
    except BaseException:
        close_quietly(client)
        raise


def wait_for_workers(client: Any, address: str, timeout: float) -> int:
    """The count of the cluster's workers, once there is one."""
    deadline = time.monotonic() + timeout
    while True:
        signals.check()
        try:
            workers = len(client.scheduler_info()["workers"])
        except Exception:  # noqa: BLE001 - the scheduler gone meanwhile
            workers = 0
        if workers:
            return workers
        if time.monotonic() > deadline:
            raise ClusterError(f"no workers at {address} within {timeout:g} s (--timeout)")
        time.sleep(0.1)


def one_line(error: BaseException) -> str:
    text = str(error).strip().splitlines()
    return text[0] if text else type(error).__name__


def check_workers(client: Any, address: str) -> None:
    from pointlists import batch

    try:
        client.run(batch.worker_ready)
    except Exception as error:  # noqa: BLE001
        # The worker's import error comes back wrapped, as its text.
        if isinstance(error, ImportError) or "No module named 'pointlists" in str(error):
            raise ClusterError(f"a worker at {address} cannot import the package pointlists:"
                               " install python3-pointlists on every worker") from None
        raise ClusterError(f"the workers at {address} cannot be used: {one_line(error)}") from None


def workers_see_files(client: Any, directories: Sequence[Path]) -> bool:
    """Each worker reads back a fresh token from a probe file beside the first, middle and last directory.

    Where the parent cannot be written, the probe goes in the directory itself.
    """
    from pointlists import batch

    token = secrets.token_hex(16).encode()
    name = f".pointlists-batch-probe-{token.decode()}".encode()
    probes = []
    try:
        for index in sorted({0, len(directories) // 2, len(directories) - 1}):
            directory = os.path.abspath(directories[index]).rstrip(b"/") or b"/"
            for place in (os.path.dirname(directory) or b"/", directory):
                path = os.path.join(place, name)
                try:
                    with open(path, "xb") as stream:
                        stream.write(token)
                except OSError:
                    continue
                probes.append(path)
                break
        if not probes:
            return True  # nowhere to write a probe: the runs themselves will say
        for path in probes:
            seen = client.run(batch.read_probe, path)
            if any(value != token for value in seen.values()):
                return False
        return True
    finally:
        for path in probes:
            try:
                os.unlink(path)
            except OSError:
                pass


def is_remote(address: str) -> bool:
    """False for a scheduler on this machine: its workers are meant to see its files."""
    host = urlsplit(address if "://" in address else f"tcp://{address}").hostname or ""
    # These name this machine whether or not a resolver knows them (a new
    # root file system may have no /etc/hosts).
    name = host.lower().rstrip(".")
    if name == "localhost" or name.endswith(".localhost") or name == socket.gethostname().lower():
        return False
    try:
        addresses = {info[4][0] for info in socket.getaddrinfo(host, None)}
    except OSError:
        return True
    own = {"127.0.0.1", "::1"}
    try:
        own |= {info[4][0] for info in socket.getaddrinfo(socket.gethostname(), None)}
    except OSError:
        pass
    return not all(ipaddress.ip_address(a.split("%")[0]).is_loopback or a in own for a in addresses)


# ---- The command --------------------------------------------------------


def parse_arguments(argv: Sequence[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="pointlists-batch",
        description="Run pelvane2, tarvel or tarvelw in each directory, in-process or on a Dask cluster.",
    )
    parser.add_argument("program", choices=sorted(FILES), metavar="PROGRAM",
                        help="pelvane2, tarvel or tarvelw")
    parser.add_argument("directories", nargs="*", metavar="DIR",
                        help="a directory holding the program's input")
    parser.add_argument("--from", dest="from_file", metavar="FILE",
                        help="read more directories from FILE, one a line ('-': standard input)")
    parser.add_argument("-0", "--null", action="store_true",
                        help="the names in --from's FILE end with a NUL byte, as find -print0 writes them")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes (default: one per core this process may use)")
    where.add_argument("--scheduler", metavar="tcp://HOST:PORT",
                       help="the scheduler of a running Dask cluster")
    parser.add_argument("--chunk", type=int, metavar="N",
                        help="directories per task (default: from the count and the workers)")
    parser.add_argument("--send-files", action="store_true",
                        help="with --scheduler: send the inputs to the workers and write their results here")
    parser.add_argument("--timeout", type=float, default=kDefaultTimeoutSeconds, metavar="SECONDS",
                        help="with --scheduler: how long to wait for the scheduler and a worker (default: 30)")
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("--workers must be 1 or more")
    if arguments.chunk is not None and arguments.chunk < 1:
        parser.error("--chunk must be 1 or more")
    if not arguments.timeout > 0:
        parser.error("--timeout must be more than 0")
    if arguments.null and arguments.from_file is None:
        parser.error("-0 needs --from")
    if arguments.send_files and not arguments.scheduler:
        parser.error("--send-files needs --scheduler")
    if not arguments.directories and arguments.from_file is None:
        parser.error("no DIR given, and no --from")
    return arguments


def listed_directories(arguments: argparse.Namespace) -> list[Path]:
    names = [os.fsencode(name) for name in arguments.directories]
    if arguments.from_file is not None:
        if arguments.from_file == "-":
            text = sys.stdin.buffer.read()
        else:
            with open(arguments.from_file, "rb") as stream:
                text = stream.read()
        names += [name for name in text.split(b"\0" if arguments.null else b"\n") if name]
    return names


def say(stream: Any, text: str) -> None:
    stream.write(f"pointlists-batch: {text}\n".encode())
    stream.flush()


def main(argv: Sequence[str] | None = None) -> int:
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    stream = sys.stderr.buffer
    try:
        directories = listed_directories(arguments)
    except OSError as error:
        say(stream, f"--from {arguments.from_file}: {error.strerror}")
        return kNotStarted
    tally = Tally(directories, stream)
    signals.install()
    client = None
    start = time.perf_counter()
    try:
        if arguments.scheduler:
            client, workers = open_cluster(arguments.scheduler, arguments.timeout)
            check_workers(client, arguments.scheduler)
            signals.check()
            send_files = arguments.send_files
            if not send_files and directories and not workers_see_files(client, directories):
                if is_remote(arguments.scheduler):
                    say(stream, f"the workers at {arguments.scheduler} do not see these files: sending them")
                    send_files = True
                else:
                    raise ClusterError(f"the workers at {arguments.scheduler} do not see these files"
                                       " at the same paths (use --send-files)")
            signals.check()
            cluster_pass(client, arguments.program, directories, tally, workers, arguments.chunk,
                         send_files)
        else:
            workers = arguments.workers or len(os.sched_getaffinity(0))
            local_pass(arguments.program, directories, tally, workers, arguments.chunk)
    except ClusterError as error:
        say(stream, str(error))
        return kNotStarted
    except Interrupted as signalled:
        seconds = time.perf_counter() - start
        say(stream, tally.summary(seconds))
        say(stream, f"interrupted: {tally.done} of {len(directories)} directories done")
        return signalled.status
    except Exception as error:  # noqa: BLE001 - the cluster gone mid-pass, or worse
        seconds = time.perf_counter() - start
        what = "the cluster failed" if arguments.scheduler else "the pass failed"
        say(stream, tally.summary(seconds))
        say(stream, f"{what}: {one_line(error)}: {tally.done} of {len(directories)}"
                    " directories done")
        return kClusterLost
    finally:
        if client is not None:
            close_quietly(client)
        signals.restore()
    seconds = time.perf_counter() - start
    stream.write(tally.summary(seconds).encode() + b"\n")
    stream.flush()
    return tally.status()


def close_quietly(client: Any) -> None:
    try:
        client.close(timeout=5)
    except Exception:  # noqa: BLE001 - a scheduler already gone
        pass


if __name__ == "__main__":
    sys.exit(main())
