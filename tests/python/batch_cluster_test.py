"""pointlists-batch against the native programs, on a real Dask cluster and in-process.

A scheduler and two workers are started on 127.0.0.1 as separate
processes (`dask scheduler`, `dask worker`), and the command runs, there
and on its own worker processes, over a
tree of a few thousand directories of mixed inputs: ordinary lists, every
stop an input can reach, missing inputs, an input that is a directory, and
old results. The same tree, copied, is run through the native program one
process per directory by the README's recipe itself. Every file of both
trees, every report line (the location aside: the library's digits name
its own code) and the exit status must agree. Every process started here
is stopped, whatever the outcome.

Environment: POINTLISTS_PELVANE2, POINTLISTS_TARVEL, POINTLISTS_TARVELW
(the native programs), PYTHONPATH (the built package), BATCH_COMMAND (the
pointlists-batch script).
"""

import os
import random
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import time
from pathlib import Path

import pytest

PYTHON = "/usr/bin/python3"
# Debian's command, for Debian's Python, whatever else PATH holds.
DASK = "/usr/bin/dask" if os.path.exists("/usr/bin/dask") else "dask"
FILES = {
    "pelvane2": ("input1.txt", "output1.txt"),
    "tarvel": ("input2.txt", "output2.txt"),
    "tarvelw": ("input.txt", "output.txt"),
}
LOCATION = re.compile(rb"at [0-9A-F]{8}")


def scattered(rng, count):
    return f"{count}\n" + "".join(
        f"{rng.uniform(-100, 100):.3f} {rng.uniform(-100, 100):.3f}\n" for _ in range(count)
    )


# Inputs that stop or take an unusual path, each a few times among the
# ordinary ones: (name, the input's bytes or a marker).
UNUSUAL = [
    ("not a number", b"3\n0 0\nzero 0\n1 1\n"),  # 106
    ("too many", b"101\n"),  # 201
    ("beyond double", b"2\n1e309 0\n1 1\n"),  # 205
    ("beyond extended", b"2\n1e5000 0\n1 1\n"),  # 205 while reading
    ("infinities", b"3\n1e5120 0\n-1e5120 0\n0 1\n"),  # 207 for the hull
    ("empty", b""),
    ("no count line", b"2 1\n4 1\n4 4\n1 4\n"),
    ("collinear", b"4\n0 0\n2 2\n1 1\n3 3\n"),
    ("lone CR", b"4\r1 1\r3 1\r3 3\r1 3\r"),
    ("missing input", None),
    ("input is a directory", "directory"),
]


def make_tree(root: Path, program: str, directories: int, seed: int) -> list[str]:
    """directories inputs under root/runs, with old results in some; their relative names."""
    rng = random.Random(seed)
    input_name, result_name = FILES[program]
    names = []
    for index in range(directories):
        name = f"runs/run{index:05d}"
        directory = root / name
        directory.mkdir(parents=True)
        if index % 23 == 5:
            _, content = UNUSUAL[(index // 23) % len(UNUSUAL)]
        else:
            content = scattered(rng, rng.choice([3, 10, 60, 60, 99])).encode()
        if content == "directory":
            (directory / input_name).mkdir()
        elif content is not None:
            (directory / input_name).write_bytes(content)
        if index % 7 == 3:
            (directory / result_name).write_bytes(b"an old result\r\n")
        elif index % 101 in (50, 80):  # a result's name taken by a directory
            (directory / result_name).mkdir()
            if index % 101 == 80:
                (directory / result_name / "kept").write_bytes(b"")
        names.append(name)
    return names


# The README's many-inputs recipe for one directory, given its input's path.
# tarvelw without a display writes "Error: " and its report on standard
# error, the console programs on standard output: both are taken.
RECIPE = """cd "${1%/*}" || exit 1
report=$("$0" 2>&1) && exit
rm -f RESULT
printf "%s: %s\\n" "${1%/*}" "$report" | tr -d "\\0\\r" >&2
exit 1"""


def native_pass(root: Path, program: str, binary: str, names: list, hung_after: float = 10
                ) -> tuple[int, list[bytes]]:
    """The README's recipe, one process per directory: (status, report lines).

    A run still going after hung_after seconds (an input that is a FIFO) is
    killed, as a Ctrl-C would end it.
    """
    input_name, result_name = FILES[program]
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    names = [os.fsencode(name) for name in names]
    # find -delete: files, and directories that are empty.
    subprocess.run([b"find", *names, b"-name", result_name.encode(), b"-delete"], cwd=root,
                   capture_output=True)
    lines = []
    script = RECIPE.replace("RESULT", result_name)
    for name in names:
        process = subprocess.Popen(["sh", "-c", script, binary, name + b"/" + input_name.encode()],
                                   cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=environment, start_new_session=True)
        try:
            _, errors = process.communicate(timeout=hung_after)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            continue
        # The tools' own complaints (a cd that failed, rm on a directory) are
        # not the recipe's lines.
        prefix = name + b": "
        lines += [prefix + line[len(prefix):].removeprefix(b"Error: ")
                  for line in errors.splitlines() if line.startswith(prefix)]
    return (1 if lines else 0), lines


def tree_contents(root: Path) -> dict:
    """Each name under root: its bytes, "dir", or what else it is (never opened)."""
    contents = {}
    for top, directories, files in os.walk(os.fsencode(root)):
        for name in directories + files:
            path = os.path.join(top, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                value = b"-> " + os.readlink(path)
            elif stat.S_ISDIR(mode):
                value = "dir"
            elif stat.S_ISREG(mode):
                with open(path, "rb") as stream:
                    value = stream.read()
            else:
                value = stat.filemode(mode)[0]
            contents[os.path.relpath(path, os.fsencode(root))] = value
    return contents


def masked(lines: list[bytes]) -> list[bytes]:
    return [LOCATION.sub(b"at LLLLLLLL", line) for line in lines]


# Where a Dask scheduler serves its web pages unless told otherwise.
DASHBOARD_PORT = 8787


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Processes:
    """Processes started by the test, each in its own group, all stopped at the end."""

    def __init__(self):
        self.started = []

    def start(self, arguments, **options):
        process = subprocess.Popen(arguments, start_new_session=True, **options)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in self.started:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        deadline = time.monotonic() + 15
        for process in self.started:
            try:
                process.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


@pytest.fixture
def processes():
    started = Processes()
    # A termination (a test runner's time limit) still stops them.
    previous = signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        yield started
    finally:
        started.stop_all()
        signal.signal(signal.SIGTERM, previous)


@pytest.fixture
def cluster(processes, tmp_path):
    """A scheduler and two single-threaded worker processes on 127.0.0.1: its address."""
    from distributed import Client

    port = free_port()
    address = f"tcp://127.0.0.1:{port}"
    space = tmp_path / "dask"
    space.mkdir()
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "cwd": space}
    # Should this test be killed outright, the scheduler ends itself once
    # idle and the workers once it is gone.
    processes.start([DASK, "scheduler", "--host", "127.0.0.1", "--port", str(port),
                     "--no-dashboard", "--idle-timeout", "300s"], **quiet)
    for _ in range(2):
        processes.start([DASK, "worker", address, "--nworkers", "1", "--nthreads", "1",
                         "--no-dashboard", "--local-directory", str(space),
                         "--death-timeout", "60"], **quiet)
    with Client(address, timeout=60) as client:
        client.wait_for_workers(2, timeout=60)
        assert len(client.scheduler_info()["workers"]) == 2
    return address


def binary(program: str) -> str:
    path = os.environ.get(f"POINTLISTS_{program.upper()}")
    if not path:
        pytest.skip(f"POINTLISTS_{program.upper()} names no native {program}")
    return path


def run_batch(command: list[str], root: Path, program: str, names: list[str], *options: str):
    return subprocess.run(command + [program, *names, *options], cwd=root, capture_output=True,
                          timeout=600)


def check_against_native(tmp_path, program, directories, command, *options):
    batch_root, native_root = tmp_path / "batch", tmp_path / "native"
    names = make_tree(batch_root, program, directories, seed=directories)
    shutil.copytree(batch_root, native_root, symlinks=True)
    start = time.monotonic()
    done = run_batch(command, batch_root, program, names, *options)
    seconds = time.monotonic() - start
    native_status, native_lines = native_pass(native_root, program, binary(program), names)

    assert done.stdout == b"", done.stdout
    *lines, summary = done.stderr.splitlines()
    # Each chunk's lines come as it ends, as xargs -P gives them as each run ends.
    assert sorted(masked(lines)) == sorted(masked(native_lines))
    assert done.returncode == native_status
    assert tree_contents(batch_root) == tree_contents(native_root)
    numbers = sorted(int(re.search(rb"Runtime error +(\d+)", line)[1]) for line in native_lines)
    counts = ", ".join(f"{n}: {numbers.count(n)}" for n in sorted(set(numbers)))
    assert summary.startswith(f"{directories} directories, {len(numbers)} stopped ({counts}), ".encode()), summary
    print(f"{program}: {directories} directories, {len(numbers)} stops, {seconds:.1f} s: "
          f"{summary.decode()}")
    return numbers


def batch_command() -> list[str]:
    """The installed form where there is one, else the module's."""
    script = os.environ.get("BATCH_COMMAND")
    return [PYTHON, script] if script else [PYTHON, "-m", "pointlists.batch"]


@pytest.mark.parametrize("program,directories", [("tarvel", 3000), ("pelvane2", 600), ("tarvelw", 300)])
def test_on_a_running_cluster_as_natively(cluster, tmp_path, program, directories):
    numbers = check_against_native(tmp_path, program, directories, batch_command(),
                                   "--scheduler", cluster)
    # The tree reaches the stops it was made for.
    assert {2, 21, 106, 201, 205} <= set(numbers)


@pytest.mark.parametrize("command", [
    [PYTHON, "-m", "pointlists.batch"],
    "script",
])
def test_in_process_as_natively(tmp_path, command):
    if command == "script":
        if not os.environ.get("BATCH_COMMAND"):
            pytest.skip("BATCH_COMMAND names no pointlists-batch script")
        command = [PYTHON, os.environ["BATCH_COMMAND"]]
    check_against_native(tmp_path, "tarvel", 200, command, "--workers", "2")


def test_a_clean_pass_says_nothing_but_its_summary(tmp_path):
    names = []
    for index in range(5):
        directory = tmp_path / f"d{index}"
        directory.mkdir()
        (directory / "input2.txt").write_bytes(b"3\n0 0\n1 0\n0 1\n")
        names.append(directory.name)
    done = run_batch([PYTHON, "-m", "pointlists.batch"], tmp_path, "tarvel", names, "--workers", "1")
    assert done.returncode == 0
    assert done.stdout == b""
    assert re.fullmatch(rb"5 directories, 0 stopped, \d+ runs/s\n", done.stderr), done.stderr


def test_an_unreachable_scheduler_is_no_stop(tmp_path):
    (tmp_path / "d").mkdir()
    (tmp_path / "d" / "output2.txt").write_bytes(b"old\r\n")
    done = subprocess.run([PYTHON, "-m", "pointlists.batch", "--scheduler",
                           f"tcp://127.0.0.1:{free_port()}", "--timeout", "2", "tarvel", "d"],
                          cwd=tmp_path, capture_output=True, timeout=120)
    assert done.returncode == 2, done.stderr
    assert re.fullmatch(rb"pointlists-batch: no cluster at tcp://127\.0\.0\.1:\d+: [^\n]*\n",
                        done.stderr), done.stderr
    assert (tmp_path / "d" / "output2.txt").read_bytes() == b"old\r\n"


@pytest.mark.parametrize("arguments", [[], ["tarvel"], ["nonsuch", "d"], ["tarvel", "d", "--workers", "0"]])
def test_usage_errors_start_no_cluster(tmp_path, arguments):
    done = subprocess.run([PYTHON, "-m", "pointlists.batch", *arguments], cwd=tmp_path,
                          capture_output=True, timeout=60)
    assert done.returncode == 2
    assert b"usage: pointlists-batch" in done.stderr
