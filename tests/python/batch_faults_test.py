"""pointlists-batch when things go wrong: bad directories, signals, dead workers, other trees.

Each runner failure is set up beside a few ordinary directories and run
both by the command and by the README's recipe with the native program on
a copy of the same tree: the trees must agree file for file, and the
command must print its documented line and exit with its documented
status. A pass is cut by SIGINT in the middle, in-process and on a
running cluster; a worker is killed with SIGKILL during a pass; workers
that see another tree, or none, are started in a mount namespace of their
own with a private tmpfs over the tree.

Environment: as batch_cluster_test.py.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path

import pytest

from batch_cluster_test import (DASK, PYTHON, binary, masked, native_pass, tree_contents,
                                free_port)
from batch_cluster_test import processes  # noqa: F401 - the fixture the cluster's needs

COMMAND = [PYTHON, "-m", "pointlists.batch"]
TRIANGLE = b"3\n0 0\n1 0\n0 1\n"
OLD = b"an old result\r\n"
SUMMARY = re.compile(rb"(\d+) directories, (\d+) stopped(?: \([^)]*\))?(?:, (\d+) runner failures?)?, \d+ runs/s")


def ordinary(root: Path) -> list[str]:
    """Directories around each case: one that completes, one that stops, each with an old result."""
    for name, content in (("good", TRIANGLE), ("stops", b"101\n")):
        (root / "runs" / name).mkdir(parents=True)
        (root / "runs" / name / "input2.txt").write_bytes(content)
        (root / "runs" / name / "output2.txt").write_bytes(OLD)
    return ["runs/good", "runs/stops"]


def serve_socket(path: Path):
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(path))
    return listener


# Each case: how the directory is made (given its path), the line the
# command prints for it after "DIR: " (None: the recipe's own line), and
# whether it needs a read-only bind mount.
def case_missing(path):
    pass


def case_a_file(path):
    path.write_bytes(TRIANGLE)


def case_symlink_loop(path):
    path.symlink_to(path.name)


def case_input_fifo(path):
    path.mkdir()
    os.mkfifo(path / "input2.txt")
    (path / "output2.txt").write_bytes(OLD)


def case_input_socket(path):
    path.mkdir()
    return serve_socket(path / "input2.txt")


def case_input_loop(path):
    path.mkdir()
    (path / "input2.txt").symlink_to("input2.txt")
    (path / "output2.txt").write_bytes(OLD)


def case_input_device(path):
    path.mkdir()
    (path / "input2.txt").symlink_to("/dev/null")


def case_input_a_directory(path):
    path.mkdir()
    (path / "input2.txt").mkdir()


def case_result_a_full_directory(path):
    path.mkdir()
    (path / "input2.txt").write_bytes(TRIANGLE)
    (path / "output2.txt").mkdir()
    (path / "output2.txt" / "kept").write_bytes(b"")


def case_read_only(path):
    path.mkdir()
    (path / "input2.txt").write_bytes(TRIANGLE)
    (path / "output2.txt").write_bytes(OLD)


def case_read_only_without_result(path):
    path.mkdir()
    (path / "input2.txt").write_bytes(TRIANGLE)


def case_not_utf8(path):
    path.mkdir()
    (path / "input2.txt").write_bytes(b"101\n")


LONG = "x" * 10000
FAULTS = [
    # (case, directory name, line after "DIR: " or None for the recipe's, read-only)
    (case_missing, "missing", "No such file or directory", False),
    (case_a_file, "a-file", "Not a directory", False),
    (case_symlink_loop, "loop", "Too many levels of symbolic links", False),
    (None, LONG, "File name too long", False),
    (case_input_fifo, "fifo", "input2.txt: a FIFO, not a file", False),
    (case_input_socket, "socket", "input2.txt: a socket, not a file", False),
    (case_input_loop, "input-loop", "input2.txt: Too many levels of symbolic links", False),
    (case_read_only, "read-only", "output2.txt: Read-only file system", True),
    (case_read_only_without_result, "read-only-empty", "output2.txt: Read-only file system", True),
    # Not the runner's: the program meets them as it would natively.
    (case_input_device, "dev-null", None, False),
    (case_input_a_directory, "input-dir", None, False),
    (case_result_a_full_directory, "result-dir", None, False),
    (case_not_utf8, "bad\udcffbyte", None, False),
]


def in_read_only(directory: Path, command: list) -> list:
    """command in a mount namespace of its own, where directory is mounted read-only."""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind -o ro "$0" "$0" && exec "$@"', str(directory), *command]


def unshare_works() -> bool:
    done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                           "mount -t tmpfs none /mnt"], capture_output=True)
    return done.returncode == 0


def make_case(root: Path, case, name: str):
    ordinary(root)
    if case is None:
        return None
    return case(Path(os.fsdecode(os.path.join(os.fsencode(root), b"runs", os.fsencode(name)))))


@pytest.mark.parametrize("case,name,line,read_only", FAULTS, ids=[
    fault[1] if fault[1] != LONG else "name-too-long" for fault in FAULTS])
def test_a_bad_directory_costs_only_its_own_run(tmp_path, case, name, line, read_only):
    if read_only and not unshare_works():
        pytest.skip("no mount namespace here (unshare --mount)")
    batch_root, native_root = tmp_path / "batch", tmp_path / "native"
    names = ["runs/good", "runs/" + name, "runs/stops"]
    held = [make_case(root, case, name) for root in (batch_root, native_root)]
    command = COMMAND + ["tarvel", *names]
    native_command = None
    if read_only:
        command = in_read_only(batch_root / "runs" / name, command)
    done = subprocess.run(command, cwd=batch_root, capture_output=True, timeout=120)
    if read_only:
        # The recipe in the same namespace, through a helper script run there.
        script = tmp_path / "native.py"
        script.write_text(
            "import sys, pathlib\nsys.path.insert(0, sys.argv[1])\n"
            "from batch_cluster_test import native_pass\n"
            "status, lines = native_pass(pathlib.Path(sys.argv[2]), 'tarvel', sys.argv[3], sys.argv[4:])\n"
            "sys.stderr.buffer.write(b''.join(l + b'\\n' for l in lines))\nsys.exit(status)\n")
        native_command = in_read_only(native_root / "runs" / name, [
            PYTHON, str(script), str(Path(__file__).parent), str(native_root),
            binary("tarvel"), *names])
        native = subprocess.run(native_command, capture_output=True, timeout=120)
        native_lines = native.stderr.splitlines()
    else:
        _, native_lines = native_pass(native_root, "tarvel", binary("tarvel"), names, hung_after=1)
    for listener in held:
        if listener is not None:
            listener.close()

    assert done.stdout == b""
    *lines, summary = done.stderr.splitlines()
    shown = os.fsencode("runs/" + name)
    recipe_lines = [other for other in native_lines if not other.startswith(shown + b": ")]
    if line is None:
        assert sorted(masked(lines)) == sorted(masked(native_lines))
        assert done.returncode == 1
    else:
        # The runner's line, in place of the recipe's (its program's stop, or a hang).
        assert sorted(masked(lines)) == sorted(masked(recipe_lines) + [shown + b": " + line.encode()])
        assert done.returncode == 3
    counts = SUMMARY.fullmatch(summary)
    assert counts, summary
    assert int(counts[1]) == 3
    assert int(counts[3] or 0) == (0 if line is None else 1)
    assert tree_contents(batch_root) == tree_contents(native_root)


def test_directories_from_a_file_or_standard_input(tmp_path):
    names = []
    for index, name in enumerate([b"plain", b"with space", b"with\nnewline", b"bad\xffbyte"]):
        directory = os.path.join(os.fsencode(tmp_path), name)
        os.mkdir(directory)
        with open(os.path.join(directory, b"input2.txt"), "wb") as stream:
            stream.write(TRIANGLE if index % 2 == 0 else b"101\n")
        names.append(name)
    listing = tmp_path / "listing"
    listing.write_bytes(b"".join(name + b"\0" for name in names))
    by_file = subprocess.run(COMMAND + ["--from", str(listing), "-0", "tarvel"], cwd=tmp_path,
                             capture_output=True, timeout=60)
    by_input = subprocess.run(COMMAND + ["tarvel", "--from", "-", "-0"], cwd=tmp_path,
                              input=listing.read_bytes(), capture_output=True, timeout=60)
    for done in (by_file, by_input):
        assert done.returncode == 1, done.stderr
        lines = masked(done.stderr.splitlines()[:-1])
        # The non-UTF-8 name as its bytes; a name's newline is its own.
        assert sorted(lines) == [b"bad\xffbyte: Runtime error 201 at LLLLLLLL",
                                 b"with space: Runtime error 201 at LLLLLLLL"]
        assert os.path.exists(os.path.join(os.fsencode(tmp_path), b"with\nnewline", b"output2.txt"))
    lines_file = subprocess.run(COMMAND + ["--from", "-", "tarvel"], cwd=tmp_path,
                                input=b"plain\nbad\xffbyte\n", capture_output=True, timeout=60)
    assert lines_file.stderr.splitlines()[0] == b"bad\xffbyte: Runtime error 201 at " + \
        lines_file.stderr.splitlines()[0][-8:]


# ---- Cut passes ----------------------------------------------------------

# The inputs of the long passes: a few kinds, each run natively once.
KINDS = [TRIANGLE, b"5\n1 1\n0 0\n2 0\n2 2\n0 2\n", b"101\n", b"3\n0 0\nzero 0\n1 1\n"]


def long_tree(root: Path, count: int) -> list[str]:
    names = []
    runs = root / "runs"
    runs.mkdir(parents=True)
    for index in range(count):
        directory = runs / f"r{index:05d}"
        directory.mkdir()
        (directory / "input2.txt").write_bytes(KINDS[index % len(KINDS)])
        (directory / "output2.txt").write_bytes(OLD)
        names.append(f"runs/r{index:05d}")
    return names


def native_kinds(tmp_path: Path) -> list:
    """Each kind's native result, or None where it stops."""
    results = []
    for index, content in enumerate(KINDS):
        directory = tmp_path / f"kind{index}"
        directory.mkdir()
        (directory / "input2.txt").write_bytes(content)
        done = subprocess.run([binary("tarvel")], cwd=directory, capture_output=True)
        result = directory / "output2.txt"
        results.append(result.read_bytes() if done.returncode == 0 else None)
    return results


def has_new_result(directory: Path) -> bool:
    try:
        return (directory / "output2.txt").read_bytes() != OLD
    except OSError:
        return False


def wait_for_runs(root: Path, names: list[str]) -> None:
    """Until a run of the pass has written its result."""
    deadline = time.monotonic() + 120
    while not any(has_new_result(root / name) for name in names[:400:4]):
        assert time.monotonic() < deadline
        time.sleep(0.002)


def interrupt_when_running(process, root: Path, names: list[str]) -> None:
    """SIGINT to the command's group once the first new results are there, before the last."""
    wait_for_runs(root, names)
    os.killpg(process.pid, signal.SIGINT)


def check_cut_pass(tmp_path, root, names, stderr: bytes, status: int, expected_status=130):
    """Every promise at an early end: a result exactly where a run of this pass completed."""
    kinds = native_kinds(tmp_path)
    assert status == expected_status, stderr
    *lines, summary, last = stderr.splitlines()
    assert b"Traceback" not in stderr
    done = re.fullmatch(rb"pointlists-batch: interrupted: (\d+) of (\d+) directories done", last)
    assert done, last
    assert int(done[2]) == len(names)
    stopped = {line.split(b": ")[0].decode() for line in lines}
    with_result = 0
    for index, name in enumerate(names):
        result = root / name / "output2.txt"
        expected = kinds[index % len(KINDS)]
        if result.exists():
            assert result.read_bytes() == expected, name
            with_result += 1
        if name in stopped:
            assert expected is None and not result.exists(), name
    # Each directory done has its result or its line; none is left as it was.
    assert with_result + len(stopped) == int(done[1])
    assert 0 < int(done[1]) < len(names)
    print(f"cut after {int(done[1])} of {len(names)}: {with_result} results, {len(stopped)} stops")
    return int(done[1])


@pytest.mark.parametrize("workers,by", [
    ("1", "SIGINT"),  # on a thread of the command
    ("3", "SIGINT"),  # on forked workers, the signal to all as a terminal sends it
    ("3", "SIGTERM"),  # to the command alone
])
def test_a_signal_in_process(tmp_path, processes, workers, by):
    root = tmp_path / "tree"
    names = long_tree(root, 6000 * int(workers))
    process = processes.start(COMMAND + ["--workers", workers, "tarvel", *names], cwd=root,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if by == "SIGINT":
        interrupt_when_running(process, root, names)
    else:
        wait_for_runs(root, names)
        process.terminate()
    out, err = process.communicate(timeout=60)
    assert out == b""
    check_cut_pass(tmp_path, root, names, err, process.returncode,
                   130 if by == "SIGINT" else 143)


def assert_each_stop_once_and_results_native(root, names, kinds, lines, summary):
    """After a worker was killed: every stop once, the rerun chunk's included; every result as natively."""
    expected = sorted(f"{name}: ".encode() for index, name in enumerate(names)
                      if kinds[index % len(KINDS)] is None)
    assert sorted(line[:line.index(b": ") + 2] for line in lines) == expected
    assert summary.startswith(f"{len(names)} directories, {len(expected)} stopped".encode())
    for index, name in enumerate(names):
        result = root / name / "output2.txt"
        assert (result.read_bytes() if result.exists() else None) == kinds[index % len(KINDS)]


def test_a_killed_worker_process_costs_no_run_in_process(tmp_path, processes):
    root = tmp_path / "tree"
    names = long_tree(root, 12000)
    process = processes.start(COMMAND + ["--workers", "3", "tarvel", *names], cwd=root,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for_runs(root, names)
    children = Path(f"/proc/{process.pid}/task/{process.pid}/children").read_text().split()
    os.kill(int(children[0]), signal.SIGKILL)
    out, err = process.communicate(timeout=120)
    kinds = native_kinds(tmp_path)
    *lines, summary = err.splitlines()
    if lines and lines[0].startswith(b"pointlists-batch: "):
        assert lines.pop(0) == (b"pointlists-batch: a worker process died:"
                                b" its directories run again in the command")
    assert process.returncode == 1, err
    assert_each_stop_once_and_results_native(root, names, kinds, lines, summary)


# ---- On a cluster --------------------------------------------------------


@pytest.fixture
def workers(processes, tmp_path):
    """Starts scheduler and workers on 127.0.0.1; returns start(count, wrap) -> address."""
    space = tmp_path / "dask"
    space.mkdir()
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "cwd": space}
    port = free_port()
    address = f"tcp://127.0.0.1:{port}"
    scheduler = processes.start([DASK, "scheduler", "--host", "127.0.0.1", "--port", str(port),
                                 "--no-dashboard", "--idle-timeout", "300s"], **quiet)

    def start(count: int, wrap=(), environment=None, wait=True):
        for _ in range(count):
            processes.start([*wrap, DASK, "worker", address, "--nworkers", "1", "--nthreads", "1",
                             "--no-dashboard", "--local-directory", str(space),
                             "--death-timeout", "60"], env=environment, **quiet)
        if wait:
            from distributed import Client

            with Client(address, timeout=60) as client:
                client.wait_for_workers(count, timeout=60)
        return address

    start.scheduler = scheduler
    return start


def scheduler_tasks(address: str) -> int:
    from distributed import Client

    with Client(address, timeout=30) as client:
        return client.run_on_scheduler(lambda dask_scheduler: len(dask_scheduler.tasks))


def snapshot(root: Path, names: list[str]) -> dict:
    return {name: (root / name / "output2.txt").exists() for name in names}


def test_ctrl_c_on_a_cluster_leaves_no_task_behind(tmp_path, processes, workers):
    address = workers(2)
    root = tmp_path / "tree"
    names = long_tree(root, 8000)
    process = processes.start(COMMAND + ["--scheduler", address, "--chunk", "100", "tarvel", *names],
                               cwd=root, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    interrupt_when_running(process, root, names)
    out, err = process.communicate(timeout=60)
    assert out == b""
    done = check_cut_pass(tmp_path, root, names, err, process.returncode)
    after = snapshot(root, names)
    time.sleep(1)
    # Nothing written after the command's end, nothing queued on the cluster.
    assert snapshot(root, names) == after
    assert sum(after.values()) <= done
    assert scheduler_tasks(address) == 0


def test_a_killed_worker_costs_no_run(tmp_path, processes, workers):
    address = workers(2)
    root = tmp_path / "tree"
    names = long_tree(root, 4000)
    from distributed import Client

    with Client(address, timeout=30) as client:
        pids = list(client.run(os.getpid).values())
    process = processes.start(COMMAND + ["--scheduler", address, "--chunk", "200", "tarvel", *names],
                               cwd=root, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for_runs(root, names)
    os.kill(pids[0], signal.SIGKILL)
    out, err = process.communicate(timeout=120)
    kinds = native_kinds(tmp_path)
    assert process.returncode == 1, err
    *lines, summary = err.splitlines()
    assert_each_stop_once_and_results_native(root, names, kinds, lines, summary)


def other_namespace(tree: Path, copy: Path | None) -> list:
    """A worker's prefix: its own mount namespace, a private tmpfs over tree, copy's files in it."""
    fill = f'cp -a "{copy}/." "$0"/ && ' if copy else ""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            f'mount -t tmpfs tmpfs "$0" && {fill}exec "$@"', str(tree)]


@pytest.mark.parametrize("sees", ["another tree", "nothing"])
def test_workers_that_see_other_files(tmp_path, workers, sees):
    if not unshare_works():
        pytest.skip("no mount namespace here (unshare --mount)")
    root = tmp_path / "tree"
    names = long_tree(root, 40)
    copy = tmp_path / "copy"
    shutil.copytree(root, copy)
    address = workers(2, other_namespace(root, copy if sees == "another tree" else None))
    before = tree_contents(root)
    done = subprocess.run(COMMAND + ["--scheduler", address, "tarvel", *names], cwd=root,
                          capture_output=True, timeout=120)
    assert done.returncode == 2
    assert done.stderr == (f"pointlists-batch: the workers at {address} do not see these files"
                           " at the same paths (use --send-files)\n").encode()
    assert tree_contents(root) == before

    sent = subprocess.run(COMMAND + ["--scheduler", address, "--send-files", "tarvel", *names],
                          cwd=root, capture_output=True, timeout=120)
    kinds = native_kinds(tmp_path)
    assert sent.returncode == 1, sent.stderr
    for index, name in enumerate(names):
        result = root / name / "output2.txt"
        assert (result.read_bytes() if result.exists() else None) == kinds[index % len(KINDS)]
    assert len(sent.stderr.splitlines()) == 1 + sum(
        1 for index in range(len(names)) if kinds[index % len(KINDS)] is None)


def test_the_failure_table_on_a_cluster_with_sent_files(tmp_path, workers):
    """The runner's failures read on the client under --send-files: the same lines."""
    address = workers(1)
    batch_root, native_root = tmp_path / "batch", tmp_path / "native"
    cases = [fault for fault in FAULTS if not fault[3] and fault[0] is not None]
    names = ["runs/good", "runs/stops"]
    held = []
    for root in (batch_root, native_root):
        ordinary(root)
        for case, name, _, _ in cases:
            held.append(case(Path(os.fsdecode(os.path.join(os.fsencode(root), b"runs",
                                                           os.fsencode(name))))))
    names += ["runs/" + name for _, name, _, _ in cases]
    for option in ([], ["--send-files"]):
        done = subprocess.run(COMMAND + ["--scheduler", address, *option, "tarvel", *names],
                              cwd=batch_root, capture_output=True, timeout=120)
        assert done.returncode == 3, done.stderr
        lines = done.stderr.splitlines()[:-1]
        for case, name, line, _ in cases:
            if line is not None:
                assert os.fsencode(f"runs/{name}: {line}") in lines
    _, native_lines = native_pass(native_root, "tarvel", binary("tarvel"), names, hung_after=1)
    for listener in held:
        if listener is not None:
            listener.close()
    assert tree_contents(batch_root) == tree_contents(native_root)


def test_cluster_failures_are_one_line(tmp_path, workers):
    (tmp_path / "d").mkdir()
    (tmp_path / "d" / "output2.txt").write_bytes(OLD)
    address = workers(0, wait=False)
    without_package = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    cases = [
        (["--scheduler", "foo"], rb"pointlists-batch: no cluster at foo: .*\n"),
        (["--scheduler", address, "--timeout", "2"],
         rb"pointlists-batch: no workers at tcp://127\.0\.0\.1:\d+ within 2 s \(--timeout\)\n"),
    ]
    for arguments, expected in cases:
        done = subprocess.run(COMMAND + [*arguments, "tarvel", "d"], cwd=tmp_path,
                              capture_output=True, timeout=60)
        assert done.returncode == 2, done.stderr
        assert re.fullmatch(expected, done.stderr), done.stderr
    import importlib.util

    if importlib.util.find_spec("pointlists") and "PYTHONPATH" not in os.environ:
        return
    workers(1, environment=without_package)
    done = subprocess.run(COMMAND + ["--scheduler", address, "tarvel", "d"], cwd=tmp_path,
                          capture_output=True, timeout=60)
    assert done.returncode == 2, done.stderr
    assert done.stderr == (f"pointlists-batch: a worker at {address} cannot import the package"
                           " pointlists: install python3-pointlists on every worker\n").encode()
    assert (tmp_path / "d" / "output2.txt").read_bytes() == OLD


def test_a_lost_scheduler_ends_the_pass_with_its_own_status(tmp_path, processes, workers):
    address = workers(2)
    root = tmp_path / "tree"
    names = long_tree(root, 8000)
    process = processes.start(COMMAND + ["--scheduler", address, "--chunk", "100", "tarvel", *names],
                               cwd=root, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for_runs(root, names)
    os.killpg(workers.scheduler.pid, signal.SIGKILL)
    out, err = process.communicate(timeout=120)
    assert process.returncode == 4, err
    assert b"Traceback" not in err
    assert re.fullmatch(rb"pointlists-batch: the cluster failed: .*: \d+ of 8000 directories done",
                        err.splitlines()[-1]), err[-500:]
    assert not any((root / name / "output2.txt").read_bytes() == OLD for name in names
                   if (root / name / "output2.txt").exists())


def test_only_the_cluster_needs_dask(tmp_path):
    (tmp_path / "d").mkdir()
    (tmp_path / "d" / "input2.txt").write_bytes(TRIANGLE)
    # As on a machine without Dask: its modules cannot be imported.
    without_dask = ("import sys\nsys.modules.update(dask=None, distributed=None)\n"
                    "from pointlists.batch import main\nsys.exit(main(sys.argv[1:]))\n")
    local = subprocess.run([PYTHON, "-c", without_dask, "tarvel", "d"], cwd=tmp_path,
                           capture_output=True, timeout=60)
    assert local.returncode == 0, local.stderr
    assert (tmp_path / "d" / "output2.txt").exists()
    remote = subprocess.run([PYTHON, "-c", without_dask, "--scheduler", "tcp://127.0.0.1:1",
                             "tarvel", "d"], cwd=tmp_path, capture_output=True, timeout=60)
    assert remote.returncode == 2
    assert remote.stderr == (b"pointlists-batch: --scheduler needs Dask's distributed:"
                             b" install python3-distributed\n")


def manual_displays() -> list[str]:
    """The literal displays of the command's manual page, unescaped."""
    page = (Path(__file__).parents[2] / "man" / "pointlists-batch.1").read_text()
    return [block.split("\n.Ed")[0].replace("\\e", "\\")
            for block in page.split(".Bd -literal -offset indent\n")[1:]]


def test_the_manual_example_does_what_the_page_says(tmp_path):
    script = os.environ.get("BATCH_COMMAND")
    if not script:
        pytest.skip("BATCH_COMMAND names no pointlists-batch script")
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "pointlists-batch").symlink_to(script)
    for name, content in (("a16", TRIANGLE), ("a17", b"3\n0 0\nzero 0\n1 1\n"), ("a18", None)):
        (tmp_path / "runs" / name).mkdir(parents=True)
        (tmp_path / "runs" / name / "output2.txt").write_bytes(OLD)
        if content is not None:
            (tmp_path / "runs" / name / "input2.txt").write_bytes(content)
    example = manual_displays()[0]
    done = subprocess.run(["sh", "-c", example], cwd=tmp_path, capture_output=True, timeout=60,
                          env={**os.environ, "PATH": f"{bin_dir}:{os.environ['PATH']}"})
    lines = sorted(masked(done.stderr.splitlines()[:-1]))
    assert lines == [b"runs/a17: Runtime error 106 at LLLLLLLL",
                     b"runs/a18: Runtime error   2 at LLLLLLLL"], done.stderr
    # The listing names the input left without a result.
    assert done.stdout == b"runs/a17/input2.txt\n"
    assert (tmp_path / "runs" / "a16" / "output2.txt").read_bytes() != OLD
    assert not (tmp_path / "runs" / "a18" / "output2.txt").exists()
    named = subprocess.run(["sh", "-c", "pointlists-batch tarvel runs/*/"], cwd=tmp_path,
                           capture_output=True, timeout=60,
                           env={**os.environ, "PATH": f"{bin_dir}:{os.environ['PATH']}"})
    assert sorted(masked(named.stderr.splitlines()[:-1])) == lines


@pytest.mark.parametrize("address,remote", [
    ("tcp://127.0.0.1:8786", False),
    ("localhost:8786", False),
    (f"tcp://{socket.gethostname()}:8786", False),
    ("tcp://[::1]:8786", False),
    ("tcp://192.0.2.1:8786", True),  # a documentation address: never this machine's
])
def test_files_are_sent_by_default_only_to_another_machine(address, remote):
    from pointlists import batch

    assert batch.is_remote(address) == remote


def test_one_worker_per_core_this_process_may_use(tmp_path, processes):
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 3:
        pytest.skip("fewer than 3 cores to choose 2 from")
    root = tmp_path / "tree"
    names = long_tree(root, 20000)
    cores = f"{allowed[0]},{allowed[1]}"
    process = processes.start(["taskset", "-c", cores, *COMMAND, "tarvel", *names], cwd=root,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for_runs(root, names)
    children = Path(f"/proc/{process.pid}/task/{process.pid}/children").read_text().split()
    out, err = process.communicate(timeout=120)
    assert process.returncode == 1, err
    assert len(children) == 2
