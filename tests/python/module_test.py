"""The Python module pointlists: the same answers as the native programs, checked arguments.

Environment: POINTLISTS_PELVANE2, POINTLISTS_TARVEL, POINTLISTS_TARVELW
(the native programs), PYTHONPATH (the built package).
"""

import os
import re
import subprocess
import threading
import time

import numpy
import pytest

import pointlists

FILES = {
    "pelvane2": ("input1.txt", "output1.txt"),
    "tarvel": ("input2.txt", "output2.txt"),
    "tarvelw": ("input.txt", "output.txt"),
}
LOCATION = re.compile(rb"at [0-9A-F]{8}")


def native(program):
    path = os.environ.get(f"POINTLISTS_{program.upper()}")
    if not path:
        pytest.skip(f"POINTLISTS_{program.upper()} names no native {program}")
    return path


def native_run(tmp_path, program, files, args=()):
    """The program run in a directory holding files: (status, directory after, stdout, stderr)."""
    for name, content in files.items():
        if content is pointlists.DIRECTORY:
            (tmp_path / name).mkdir()
        else:
            (tmp_path / name).write_bytes(content)
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([native(program), *args], cwd=tmp_path, capture_output=True,
                          env=environment)
    after = {path.name: pointlists.DIRECTORY if path.is_dir() else path.read_bytes()
             for path in tmp_path.iterdir()}
    return done.returncode, after, done.stdout, done.stderr


def masked(data):
    return LOCATION.sub(b"at LLLLLLLL", data)


def number_text(value):
    """Text that reads back to the double: repr's digits, and beyond the extended range for infinities."""
    if numpy.isinf(value):
        return "1e5120" if value > 0 else "-1e5120"
    return repr(float(value))


def text_of(points):
    """The list as text that reads back to the same doubles."""
    return (f"{len(points)}\n" + "".join(f"{number_text(x)} {number_text(y)}\n" for x, y in points)).encode()


# ---- run(): the same bytes as the program ---------------------------------

RUN_CASES = [
    ("tarvel", "a square and its centre", {"input2.txt": b"5\n1 1\n0 0\n2 0\n2 2\n0 2\n"}),
    ("tarvel", "collinear", {"input2.txt": b"4\n0 0\n2 2\n1 1\n3 3\n"}),
    ("tarvel", "a count of 0", {"input2.txt": b"0\n"}),
    ("tarvel", "large magnitudes", {"input2.txt": b"3\n1e40 0\n0 1e40\n-1e40 -1\n"}),
    ("tarvel", "106, an old result kept", {"input2.txt": b"3\n0 0\nzero 0\n1 1\n",
                                           "output2.txt": b"old\r\n"}),
    ("tarvel", "201", {"input2.txt": b"101\n"}),
    ("tarvel", "205", {"input2.txt": b"2\n1e309 0\n1 1\n"}),
    ("tarvel", "207", {"input2.txt": b"3\n1e5120 0\n-1e5120 0\n0 1\n"}),
    ("tarvel", "no input", {}),
    ("tarvel", "the input a directory", {"input2.txt": pointlists.DIRECTORY}),
    ("tarvel", "the result a directory", {"input2.txt": b"1\n0 0\n", "output2.txt": pointlists.DIRECTORY}),
    ("tarvel", "other files stay", {"input2.txt": b"1\n5 5\n", "notes": b"x", "sub": pointlists.DIRECTORY}),
    ("pelvane2", "convex", {"input1.txt": b"4\n0 0\n1 0\n1 1\n0 1\n"}),
    ("pelvane2", "not convex", {"input1.txt": b"4\n0 0\n1 1\n1 0\n0 1\n"}),
    ("pelvane2", "201", {"input1.txt": b"100\n"}),
    ("tarvelw", "a hull", {"input.txt": b"3\n0 0\n1 0\n0 1\n"}),
    ("tarvelw", "a stop", {"input.txt": b"x\n"}),
]


@pytest.mark.parametrize("program,case,files", RUN_CASES, ids=[f"{p}: {c}" for p, c, _ in RUN_CASES])
def test_run_gives_the_programs_bytes(tmp_path, program, case, files):
    status, after, stdout, stderr = native_run(tmp_path, program, files)
    result = pointlists.run(program, files)
    assert result.exit_status == status
    assert result.files == after
    assert masked(result.stdout) == masked(stdout)
    if program == "tarvelw" and status != 0:
        # Natively, without a display, the box's text goes to standard error.
        assert result.message_box is not None
        assert result.message_box.caption == "Error"
        assert masked(b"Error: " + result.message_box.text.encode() + b"\n") == masked(stderr)
        assert result.stderr == b""
    else:
        assert result.message_box is None
        assert result.stderr == stderr


@pytest.mark.parametrize("program", sorted(FILES))
@pytest.mark.parametrize("args", [("--help",), ("--version",), ("ignored", "words")])
def test_run_with_arguments_as_the_program(tmp_path, program, args):
    files = {FILES[program][0]: b"3\n0 0\n1 0\n0 1\n"}
    status, after, stdout, stderr = native_run(tmp_path, program, files, args)
    result = pointlists.run(program, files, args=list(args))
    assert (result.exit_status, result.files, result.stdout, result.stderr) == (status, after, stdout, stderr)


def test_run_takes_names_as_bytes_and_any_buffer():
    text = b"3\n0 0\n1 0\n0 1\n"
    by_bytes = pointlists.run("tarvel", {b"input2.txt": bytearray(text)})
    by_str = pointlists.run("tarvel", {"input2.txt": memoryview(text)})
    assert by_bytes.files == by_str.files
    assert by_str.files["output2.txt"].count(b"\r\n") == 3


# ---- The typed calls against run() -----------------------------------------

def random_lists(seed, count):
    rng = numpy.random.default_rng(seed)
    for _ in range(count):
        n = int(rng.integers(0, 40))
        kind = rng.integers(0, 3)
        if kind == 0:
            points = rng.uniform(-100, 100, (n, 2))
        elif kind == 1:  # a coarse grid: repeated and collinear points
            points = rng.integers(-3, 4, (n, 2)).astype(numpy.float64)
        else:
            points = rng.normal(0, 1e-3, (n, 2)) * 10.0 ** float(rng.integers(-300, 300))
        yield points


def hull_by_run(points):
    result = pointlists.run("tarvel", {"input2.txt": text_of(points.tolist())})
    return result.exit_status, result.files.get("output2.txt")


def test_convex_hull_names_the_points_tarvel_writes():
    for points in random_lists(seed=1, count=200):
        status, written = hull_by_run(points)
        if status != 0:
            with pytest.raises(pointlists.RunError) as stop:
                pointlists.convex_hull(points)
            assert stop.value.number == status
            continue
        hull = pointlists.convex_hull(points)
        assert hull.dtype == numpy.int32
        if len(points) == 0:
            assert len(hull) == 0
            continue
        assert ((0 <= hull) & (hull < len(points))).all()
        # The hull's points, each written by the program's own formatter.
        lines = written.split(b"\r\n")[:-1]
        assert len(lines) == len(hull)
        for number, line in zip(hull, lines):
            one = pointlists.run("tarvel", {"input2.txt": text_of([points[number].tolist()])})
            assert one.files["output2.txt"] == line + b"\r\n"


def test_is_convex_is_pelvane2s_verdict():
    for points in random_lists(seed=2, count=300):
        result = pointlists.run("pelvane2", {"input1.txt": text_of(points.tolist())})
        if result.exit_status != 0:
            with pytest.raises(pointlists.RunError) as stop:
                pointlists.is_convex(points)
            assert stop.value.number == result.exit_status
        else:
            assert pointlists.is_convex(points) is (result.files["output1.txt"] == b"yes\r\n")


STOPS = [
    ("more than the capacity", numpy.zeros((101, 2))),
    ("infinities", numpy.array([[numpy.inf, 0.0], [-numpy.inf, 0.0], [0.0, 1.0]])),
    ("products beyond the double range", numpy.array([[1e300, 1e300], [-1e300, 1e300], [0.0, -1e300]])),
]


@pytest.mark.parametrize("case,points", STOPS, ids=[case for case, _ in STOPS])
@pytest.mark.parametrize("program,call", [("tarvel", pointlists.convex_hull), ("pelvane2", pointlists.is_convex)])
def test_a_stop_raises_run_error_with_the_programs_number(case, points, program, call):
    name = FILES[program][0]
    status = pointlists.run(program, {name: text_of(points.tolist())}).exit_status
    if status == 0:
        assert call(points) is not None
        return
    with pytest.raises(pointlists.RunError) as stop:
        call(points)
    assert stop.value.number == status
    assert str(status) in str(stop.value) and stop.value.text


def test_batch_forms_agree_with_the_single_calls():
    lists = list(random_lists(seed=3, count=300))
    lists[7] = numpy.zeros((101, 2))  # a stop among them
    lists[11] = numpy.array([[0.0, numpy.nan], [1.0, 1.0]])
    points = numpy.concatenate(lists) if lists else numpy.zeros((0, 2))
    offsets = numpy.cumsum([0] + [len(one) for one in lists])
    for threads in (1, 4, 0):
        hulls = pointlists.convex_hulls(points, offsets, threads=threads)
        verdicts = pointlists.are_convex(points, offsets, threads=threads)
        assert hulls.statuses.dtype == numpy.int32 and hulls.offsets.dtype == numpy.int64
        assert verdicts.convex.dtype == numpy.bool_
        for index, one in enumerate(lists):
            hull = hulls.hulls[hulls.offsets[index]:hulls.offsets[index + 1]]
            for status, single, expected in ((hulls.statuses[index], pointlists.convex_hull, hull),
                                             (verdicts.statuses[index], pointlists.is_convex,
                                              verdicts.convex[index])):
                if numpy.isnan(one).any():
                    assert status == pointlists.NOT_A_NUMBER
                    continue
                try:
                    answer = single(one)
                except pointlists.RunError as stop:
                    assert status == stop.number
                    continue
                assert status == 0
                assert numpy.array_equal(answer, expected)


def test_points_in_any_layout_give_the_same_hull():
    rng = numpy.random.default_rng(4)
    wide = rng.uniform(-1, 1, (50, 4))
    strided = wide[:, ::2]  # not contiguous
    fortran = numpy.asfortranarray(strided)
    as_list = strided.tolist()
    expected = pointlists.convex_hull(numpy.ascontiguousarray(strided))
    for layout in (strided, fortran, as_list):
        assert numpy.array_equal(pointlists.convex_hull(layout), expected)
    offsets = numpy.array([0, 20, 50], dtype=numpy.int32)
    assert numpy.array_equal(pointlists.convex_hulls(strided, offsets).hulls,
                             pointlists.convex_hulls(numpy.ascontiguousarray(strided),
                                                     offsets.astype(numpy.int64)).hulls)


# ---- Bad arguments: a clear error naming the argument ---------------------

GOOD = numpy.zeros((4, 2))
BAD_ARGUMENTS = [
    (pointlists.convex_hull, (numpy.zeros((3, 3)),), ValueError, "points"),
    (pointlists.convex_hull, (numpy.zeros(6),), ValueError, "points"),
    (pointlists.convex_hull, (numpy.zeros((3, 2), dtype=numpy.float32),), TypeError, "points"),
    (pointlists.convex_hull, (numpy.zeros((3, 2), dtype=numpy.int64),), TypeError, "points"),
    (pointlists.convex_hull, ("abc",), TypeError, "points"),
    (pointlists.convex_hull, (None,), TypeError, "points"),
    (pointlists.convex_hull, (numpy.array([[0.0, numpy.nan]]),), ValueError, "points"),
    (pointlists.is_convex, ([[0.0, 1.0], [2.0]],), TypeError, "points"),
    (pointlists.is_convex, (numpy.array([[numpy.nan, 0.0]] * 3),), ValueError, "points"),
    (pointlists.convex_hulls, (GOOD, [0, 3, 2]), ValueError, "offsets"),
    (pointlists.convex_hulls, (GOOD, [0, 5]), ValueError, "offsets"),
    (pointlists.convex_hulls, (GOOD, [-1, 2]), ValueError, "offsets"),
    (pointlists.convex_hulls, (GOOD, []), ValueError, "offsets"),
    (pointlists.convex_hulls, (GOOD, [[0, 4]]), ValueError, "offsets"),
    (pointlists.convex_hulls, (GOOD, [0.0, 4.0]), TypeError, "offsets"),
    (pointlists.convex_hulls, (GOOD, numpy.array([0, 2**63 + 5], dtype=numpy.uint64)), ValueError, "offsets"),
    (pointlists.are_convex, (GOOD, [0, 2], -1), ValueError, "threads"),
    (pointlists.are_convex, (GOOD, [0, 2], "2"), TypeError, "threads"),
    (pointlists.are_convex, (numpy.zeros((4, 1)), [0, 2]), ValueError, "points"),
    (pointlists.run, ("nonsuch", {}), ValueError, "program"),
    (pointlists.run, (7, {}), TypeError, "program"),
    (pointlists.run, ("tarvel", [("input2.txt", b"")]), TypeError, "files"),
    (pointlists.run, ("tarvel", {"a/b": b""}), ValueError, "files"),
    (pointlists.run, ("tarvel", {"..": b""}), ValueError, "files"),
    (pointlists.run, ("tarvel", {"input2.txt": "text, not bytes"}), TypeError, "files"),
    (pointlists.run, ("tarvel", {3: b""}), TypeError, "files"),
    (pointlists.run, ("tarvel", {"input2.txt\0x": b""}), ValueError, "files"),
    (pointlists.run, ("tarvel", {}, ["--help\0"]), ValueError, "args"),
    (pointlists.run, ("tarvel", {}, "--help"), TypeError, "args"),
    (pointlists.run, ("tarvel", {}, [b"--help"]), TypeError, "args"),
]


@pytest.mark.parametrize("call,arguments,error,named", BAD_ARGUMENTS,
                         ids=[f"{c.__name__}-{i}" for i, (c, *_) in enumerate(BAD_ARGUMENTS)])
def test_bad_arguments_raise_naming_the_argument(call, arguments, error, named):
    with pytest.raises(error, match=f"^{named}: "):
        call(*arguments)


# ---- The GIL is released while the library computes ------------------------

def longest_pause_of_this_thread(work):
    """Runs work on another thread; the longest gap between this thread's steps meanwhile."""
    looping, finished = threading.Event(), threading.Event()
    took = []

    def worker():
        looping.wait()  # this thread is stepping before the work starts
        begin = time.perf_counter()
        work()
        took.append(time.perf_counter() - begin)
        finished.set()

    thread = threading.Thread(target=worker)
    thread.start()
    longest, last = 0.0, time.perf_counter()
    looping.set()
    while not finished.is_set():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    thread.join()
    return longest, took[0]


def circles(lists, points, copies=1):
    angles = -2 * numpy.pi * numpy.arange(points) / points
    one = numpy.column_stack([numpy.cos(angles), numpy.sin(angles)])
    one = numpy.repeat(one, copies, axis=0)
    return numpy.tile(one, (lists, 1)), numpy.arange(lists + 1) * points * copies


# Sizes for a call of a few tenths of a second: the verdict is the quicker.
# The hull's circles have each point twice, so that the gift wrap runs its
# passes: a circle of distinct points is found far too soon to tell.
@pytest.mark.parametrize("call,lists,size,copies", [(pointlists.convex_hulls, 20000, 50, 2),
                                                    (pointlists.are_convex, 200000, 40, 1)])
def test_a_batch_leaves_other_threads_running(call, lists, size, copies):
    points, offsets = circles(lists, size, copies)
    pause, took = longest_pause_of_this_thread(lambda: call(points, offsets, threads=1))
    assert took > 0.05, "the batch is too short to tell"
    # Held, the GIL would stop this thread for the whole call.
    assert pause < took / 3, (pause, took)
