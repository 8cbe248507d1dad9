"""The Python module pointlists: the same answers as the native programs, checked arguments.

Environment: POINTLISTS_PELVANE2, POINTLISTS_TARVEL, POINTLISTS_TARVELW
(the native programs), PYTHONPATH (the built package).
"""

import multiprocessing
import os
import pickle
import re
import resource
import signal
import subprocess
import sys
import threading
import time
import types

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


def test_a_batch_of_many_chunks_gives_each_list_its_own_answer():
    rng = numpy.random.default_rng(6)
    sizes = rng.integers(0, 41, 6000)
    sizes[[10, 3000, 5999]] = [101, 0, 100]
    points = rng.integers(-4, 5, (int(sizes.sum()), 2)).astype(numpy.float64)
    offsets = numpy.concatenate([[0], numpy.cumsum(sizes)])
    points[offsets[77]] = numpy.nan
    for threads in (1, 3):
        hulls = pointlists.convex_hulls(points, offsets, threads=threads)
        verdicts = pointlists.are_convex(points, offsets, threads=threads)
        assert hulls.offsets[0] == 0 and hulls.offsets[-1] == len(hulls.hulls)
        for index in range(len(sizes)):
            one = points[offsets[index]:offsets[index + 1]]
            hull = hulls.hulls[hulls.offsets[index]:hulls.offsets[index + 1]]
            if index == 77:
                assert hulls.statuses[index] == verdicts.statuses[index] == pointlists.NOT_A_NUMBER
                continue
            try:
                assert numpy.array_equal(hull, pointlists.convex_hull(one)) and hulls.statuses[index] == 0
            except pointlists.RunError as stop:
                assert hulls.statuses[index] == stop.number and len(hull) == 0
            try:
                assert verdicts.convex[index] == pointlists.is_convex(one) and verdicts.statuses[index] == 0
            except pointlists.RunError as stop:
                assert verdicts.statuses[index] == stop.number and not verdicts.convex[index]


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
    (pointlists.convex_hull, ("abc",), TypeError, "points"),
    (pointlists.convex_hull, (None,), TypeError, "points"),
    (pointlists.convex_hull, (numpy.array([["0", "1"]] * 3),), TypeError, "points"),
    (pointlists.convex_hull, (numpy.zeros((3, 2), dtype=object),), TypeError, "points"),
    (pointlists.convex_hull, ([[0.0, 1.0], [None, 2.0]],), TypeError, "points"),
    (pointlists.convex_hull, (numpy.zeros((3, 2), dtype=numpy.complex128),), TypeError, "points"),
    (pointlists.convex_hull, (numpy.zeros((3, 2), dtype=numpy.longdouble),), TypeError, "points"),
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
    (pointlists.are_convex, (GOOD, [0, 2], 2.0), TypeError, "threads"),
    (pointlists.are_convex, (GOOD, [0, 2], True), TypeError, "threads"),
    (pointlists.convex_hulls, (GOOD, [0, 2], 2**70), ValueError, "threads"),
    (pointlists.convex_hulls, (GOOD, [0, 2], -2**70), ValueError, "threads"),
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
    (pointlists.run, ("\ud800", {}), ValueError, "program"),
    (pointlists.run, ("tarvel", {"\ud800": b""}), ValueError, "files"),
    (pointlists.run, ("tarvel", {}, ["\ud800"]), ValueError, "args"),
    (pointlists.run, ("tarvel", {"input2.txt": object()}), TypeError, "files"),
    (pointlists.run, ("tarvel", {}, (), -1), ValueError, "file_size_limit"),
    (pointlists.run, ("tarvel", {}, (), "10"), TypeError, "file_size_limit"),
    (pointlists.run, ("tarvel", {}, (), 1.5), TypeError, "file_size_limit"),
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


# ---- numpy's own rules: dtypes by value, what casts safely is taken --------

SQUARE = [[0, 0], [2, 0], [2, 2], [0, 2], [1, 1], [1, 0]]
SAFE_CASTS = [
    ("float32", lambda: numpy.array(SQUARE, dtype=numpy.float32)),
    ("float16", lambda: numpy.array(SQUARE, dtype=numpy.float16)),
    ("int64", lambda: numpy.array(SQUARE, dtype=numpy.int64)),
    ("int8", lambda: numpy.array(SQUARE, dtype=numpy.int8)),
    ("uint64", lambda: numpy.array(SQUARE, dtype=numpy.uint64)),
    ("bool", lambda: numpy.array(SQUARE, dtype=numpy.int64) > 0),
    ("big-endian float64", lambda: numpy.array(SQUARE, dtype=">f8")),
    ("a list of ints", lambda: SQUARE),
    ("unpickled float64", lambda: pickle.loads(pickle.dumps(numpy.array(SQUARE, dtype=float)))),
]


@pytest.mark.parametrize("case,make", SAFE_CASTS, ids=[case for case, _ in SAFE_CASTS])
def test_points_that_cast_safely_give_the_float64_answer(case, make):
    points = make()
    expected = numpy.asarray(points).astype(numpy.float64)
    assert numpy.array_equal(pointlists.convex_hull(points), pointlists.convex_hull(expected))
    assert pointlists.is_convex(points) == pointlists.is_convex(expected)
    offsets = [0, 4, len(expected)]
    for got, want in ((pointlists.convex_hulls(points, offsets), pointlists.convex_hulls(expected, offsets)),
                      (pointlists.are_convex(points, offsets), pointlists.are_convex(expected, offsets))):
        for field in got._fields:
            assert numpy.array_equal(getattr(got, field), getattr(want, field)), field


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


@pytest.mark.parametrize("threads", [numpy.int64(2), numpy.uint8(0), Index(3)], ids=repr)
def test_threads_takes_any_integer(threads):
    points, offsets = circles(600, 7)
    expected = pointlists.convex_hulls(points, offsets, threads=1)
    got = pointlists.convex_hulls(points, offsets, threads=threads)
    assert numpy.array_equal(got.hulls, expected.hulls) and numpy.array_equal(got.offsets, expected.offsets)


# ---- run(): any mapping, any buffer in C order, a file-size limit -----------

TRIANGLE = b"3\n0 0\n1 0\n0 1\n"


def strided_buffers():
    reversed_view = numpy.frombuffer(bytearray(TRIANGLE[::-1]), numpy.uint8)[::-1]
    every_other = memoryview(b"".join(bytes([byte]) + b"A" for byte in TRIANGLE))[::2]
    fortran = numpy.asfortranarray(numpy.frombuffer(TRIANGLE, numpy.uint8).reshape(2, -1))
    return [("numpy, step -1", reversed_view, TRIANGLE),
            ("memoryview, step 2", every_other, TRIANGLE),
            ("Fortran order", fortran, TRIANGLE)]


@pytest.mark.parametrize("case,content,expected", strided_buffers(), ids=[c for c, _, _ in strided_buffers()])
def test_run_reads_a_buffer_in_c_order_whatever_its_strides(case, content, expected):
    assert bytes(memoryview(content).tobytes()) == expected  # the fixture is what it says
    got = pointlists.run("tarvel", {"input2.txt": content})
    assert got.files == pointlists.run("tarvel", {"input2.txt": expected}).files
    assert got.files["input2.txt"] == expected


def test_run_takes_any_mapping():
    files = types.MappingProxyType({"input2.txt": TRIANGLE, "sub": pointlists.DIRECTORY})
    assert pointlists.run("tarvel", files).files == pointlists.run("tarvel", dict(files)).files


@pytest.mark.parametrize("limit", [0, 5, 10, 11, 29, 30, 10**30])
@pytest.mark.parametrize("program,name", [("tarvel", "input2.txt"), ("pelvane2", "input1.txt")])
def test_file_size_limit_is_the_processs_limit(tmp_path, program, name, limit):
    files = {name: TRIANGLE}
    (tmp_path / name).write_bytes(TRIANGLE)
    native_limit = resource.RLIM_INFINITY if limit > 2**62 else limit

    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write fails rather than kills
        resource.setrlimit(resource.RLIMIT_FSIZE, (native_limit, native_limit))

    done = subprocess.run([native(program)], cwd=tmp_path, capture_output=True,
                          preexec_fn=limited, restore_signals=False)
    after = {path.name: path.read_bytes() for path in tmp_path.iterdir()}
    result = pointlists.run(program, files, file_size_limit=limit)
    assert (result.exit_status, result.files, masked(result.stdout)) == \
        (done.returncode, after, masked(done.stdout))
    assert pointlists.run(program, files).exit_status == 0  # no limit by default


# ---- Every result crosses a process boundary -------------------------------

def every_kind_of_result():
    points, offsets = circles(3, 5)
    return [
        pointlists.run("tarvel", {"input2.txt": TRIANGLE, "sub": pointlists.DIRECTORY}),
        pointlists.run("tarvelw", {"input.txt": b"x\n"}),
        pointlists.convex_hull(points[:5]),
        pointlists.is_convex(points[:5]),
        pointlists.convex_hulls(points, offsets),
        pointlists.are_convex(points, offsets),
        pointlists.DIRECTORY,
        pointlists.RunError(201, pointlists.run("tarvel", {"input2.txt": b"101\n"}).stdout.decode()),
    ]


def same(a, b):
    if isinstance(a, pointlists.RunResult):
        return all(same(getattr(a, field), getattr(b, field))
                   for field in ("exit_status", "files", "stdout", "stderr", "message_box"))
    if isinstance(a, pointlists.MessageBox):
        return (a.caption, a.text) == (b.caption, b.text)
    if isinstance(a, pointlists.RunError):
        return (type(a), a.number, a.text, a.args) == (type(b), b.number, b.text, b.args)
    if isinstance(a, tuple):
        return type(a) is type(b) and all(same(x, y) for x, y in zip(a, b, strict=True))
    if isinstance(a, numpy.ndarray):
        return a.dtype == b.dtype and numpy.array_equal(a, b)
    return type(a) is type(b) and a == b


def test_every_result_pickles():
    results = every_kind_of_result()
    assert results[1].message_box is not None  # tarvelw's box is among them
    for result in results:
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            back = pickle.loads(pickle.dumps(result, protocol))
            assert same(back, result), (protocol, result)
    assert pickle.loads(pickle.dumps(pointlists.DIRECTORY)) is pointlists.DIRECTORY
    again = pickle.loads(pickle.dumps(results[0]))
    assert again.files["sub"] is pointlists.DIRECTORY


def test_the_calls_run_in_a_process_pool():
    points = [numpy.array(SQUARE, dtype=float)[:n] for n in (3, 4, 6)]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        hulls = pool.map(pointlists.convex_hull, points)
        outcome = pool.apply(pointlists.run, ("tarvel", {"input2.txt": TRIANGLE}))
    for one, hull in zip(points, hulls):
        assert numpy.array_equal(hull, pointlists.convex_hull(one))
    assert same(outcome, pointlists.run("tarvel", {"input2.txt": TRIANGLE}))


# ---- Threads: the cores this process may use; inputs another thread changes --

THREAD_COUNT_CHILD = """
import os, sys, threading, numpy
os.sched_setaffinity(0, {cpus})
import pointlists
angles = numpy.linspace(0, 6.28, 40, endpoint=False)
one = numpy.column_stack([numpy.cos(angles), numpy.sin(angles)])
points = numpy.tile(one, (100000, 1))
offsets = numpy.arange(100001) * 40
def tasks():
    return len(os.listdir("/proc/self/task"))
before, most, running = tasks(), 0, threading.Event()
def sample():
    global most
    while not running.is_set():
        most = max(most, tasks())
sampler = threading.Thread(target=sample)
sampler.start()
pointlists.are_convex(points, offsets, threads=0)
running.set()
sampler.join()
print(most - before - 1)  # less the sampler
"""


def test_threads_0_starts_a_thread_per_core_this_process_may_use():
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 2:
        pytest.skip("needs 2 cores to tell fewer from all")
    cpus = set(allowed[:2] if len(allowed) > 2 else allowed[:1])
    child = subprocess.run([sys.executable, "-c", THREAD_COUNT_CHILD.format(cpus=cpus)],
                           capture_output=True, text=True, check=True)
    # The calling thread is one of them.
    assert int(child.stdout) == len(cpus) - 1, child.stdout


RACE_CHILD = """
import threading, numpy, pointlists
n, lists = 300000, 100000
big = numpy.random.default_rng(5).uniform(-1, 1, (n + 97, 2))
points = big[:n]
offsets = numpy.arange(lists + 1, dtype=numpy.int64) * 3
expected = pointlists.convex_hulls(points, offsets.copy(), threads=1)
done = threading.Event()
def flip():
    while not done.is_set():
        offsets[-1] = n + 97
        offsets[-1] = n
flipper = threading.Thread(target=flip, daemon=True)
flipper.start()
answers, refused = 0, 0
for _ in range(40):
    try:
        got = pointlists.convex_hulls(points, offsets, threads=2)
    except ValueError as error:
        assert str(error).startswith("offsets: "), error
        refused += 1
        continue
    assert numpy.array_equal(got.hulls, expected.hulls)
    assert numpy.array_equal(got.offsets, expected.offsets)
    answers += 1
done.set()
flipper.join()
print(answers, refused)
"""


def test_offsets_changed_by_another_thread_change_nothing():
    try:
        child = subprocess.run([sys.executable, "-c", RACE_CHILD], capture_output=True, text=True,
                               timeout=120)
    except subprocess.TimeoutExpired:
        pytest.fail("the batch never ended on offsets another thread changes")
    # A crash shows as a signal's negative status.
    assert child.returncode == 0, (child.returncode, child.stderr[-2000:])


# ---- Ctrl-C stops a long batch --------------------------------------------

def test_ctrl_c_stops_a_long_batch_between_its_chunks():
    points, offsets = circles(40000, 50, 2)  # some 0.5 s on one thread, many checks' worth
    expected = pointlists.convex_hulls(points, offsets, threads=1)
    main = threading.get_ident()
    calling, finished = threading.Event(), threading.Event()
    ends = []

    # How the call itself ended: held to its end, the interrupt would come
    # only after it returned its answer.
    def watch(frame, event, argument):
        if argument is pointlists._native.convex_hulls:
            if event == "c_call":
                calling.set()
            elif event in ("c_return", "c_exception"):
                ends.append(event)

    def interrupt():
        calling.wait()
        while not finished.is_set():  # Ctrl-C, and again, until the call ends
            signal.pthread_kill(main, signal.SIGINT)
            finished.wait(0.02)

    handled = []

    def on_interrupt(number, frame):
        handled.append(number)
        if len(handled) == 1:
            raise KeyboardInterrupt

    previous = signal.signal(signal.SIGINT, on_interrupt)
    sender = threading.Thread(target=interrupt)
    sender.start()
    sys.setprofile(watch)
    try:
        with pytest.raises(KeyboardInterrupt):
            pointlists.convex_hulls(points, offsets, threads=1)
    finally:
        sys.setprofile(None)
        finished.set()
        sender.join()
        signal.signal(signal.SIGINT, previous)
    assert ends == ["c_exception"], ends
    # And the module works on afterwards, with the same answers.
    again = pointlists.convex_hulls(points, offsets, threads=2)
    assert numpy.array_equal(again.hulls, expected.hulls)


# ---- help() and the docstrings' examples ----------------------------------

def test_the_docstrings_examples_print_what_they_show():
    import doctest
    failed, tried = doctest.testmod(pointlists, extraglobs={"numpy": numpy, "pointlists": pointlists})
    assert tried > 0 and failed == 0


def test_help_shows_what_each_field_holds():
    import pydoc
    for kind in (pointlists.Hulls, pointlists.Convexity):
        text = pydoc.render_doc(kind, renderer=pydoc.plaintext)
        assert "Alias for field number" not in text
        for field in kind._fields:
            assert getattr(kind, field).__doc__.split()[0] in text
