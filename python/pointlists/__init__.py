"""The programs pelvane2, tarvel and tarvelw in-process: exact answers on numbers and on files.

    >>> import numpy, pointlists
    >>> result = pointlists.run("tarvel", {"input2.txt": b"3\\n0 0\\n1 0\\n0 1\\n"})
    >>> result.exit_status, result.files["output2.txt"]
    (0, b'0.00 0.00\\r\\n1.00 0.00\\r\\n0.00 1.00\\r\\n')
    >>> pointlists.convex_hull(numpy.array([[0.0, 0.0], [1.0, 0.0], [0.0, 1.0]]))
    array([0, 1, 2], dtype=int32)

run() gives the same bytes, exit status and report as the program run in a
directory holding those files; the typed calls give what the programs
give for text that reads back to the same doubles. Every call releases
the GIL while it computes, so threads run calls side by side; it works
on its own copy of every argument, so another thread that changes an
array meanwhile changes nothing of the call. Every result pickles, so the
calls can run in other processes (multiprocessing, concurrent.futures).
"""

import os
# typing by its module: the package's names are its API alone.
import typing
from typing import Any, Optional, SupportsIndex, Union

import numpy
import numpy.typing

from . import _native
from ._native import DIRECTORY as DIRECTORY
from ._native import MAX_VERTICES as MAX_VERTICES
from ._native import NOT_A_NUMBER as NOT_A_NUMBER
from ._native import POINT_CAPACITY as POINT_CAPACITY
from ._native import Directory as Directory
from ._native import MessageBox as MessageBox
from ._native import RunResult as RunResult

__all__ = [
    "DIRECTORY",
    "MAX_VERTICES",
    "NOT_A_NUMBER",
    "POINT_CAPACITY",
    "Convexity",
    "Directory",
    "Hulls",
    "MessageBox",
    "RunError",
    "RunResult",
    "are_convex",
    "convex_hull",
    "convex_hulls",
    "is_convex",
    "run",
]

__version__ = _native._version()


class RunError(Exception):
    """A stop of the program on the points given: .number (201, 205, 207, ...) and .text."""

    def __init__(self, number: int, text: str) -> None:
        super().__init__(text)
        self.number = number
        self.text = text

    def __reduce__(self) -> "tuple[type[RunError], tuple[int, str]]":
        return type(self), (self.number, self.text)


_native._set_run_error(RunError)


def _usable_cores() -> int:
    """The cores this process may use (its affinity mask), counted once at import."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


_native._set_usable_cores(_usable_cores())


class Hulls(typing.NamedTuple):
    """The hulls of a batch: per list its status, and every hull in one array."""

    statuses: numpy.typing.NDArray[numpy.int32]
    hulls: numpy.typing.NDArray[numpy.int32]
    offsets: numpy.typing.NDArray[numpy.int64]


class Convexity(typing.NamedTuple):
    """The verdicts of a batch."""

    statuses: numpy.typing.NDArray[numpy.int32]
    convex: numpy.typing.NDArray[numpy.bool_]


# Shown by help() in place of "Alias for field number N".
Hulls.statuses.__doc__ = "int32 per list: 0, the stop's number, or NOT_A_NUMBER."
Hulls.hulls.__doc__ = "int32: the hulls one after another, each numbered from 0 within its list."
Hulls.offsets.__doc__ = "int64, one more than the lists: hull i is hulls[offsets[i]:offsets[i + 1]]."
Convexity.statuses.__doc__ = "int32 per list: 0, the stop's number, or NOT_A_NUMBER."
Convexity.convex.__doc__ = "bool per list; False for a list that stopped."

_Points = numpy.typing.ArrayLike  # (n, 2), cast safely to float64
_Offsets = numpy.typing.ArrayLike  # 1-D integers, one more than the lists
# Any buffer: bytes, bytearray, memoryview, a numpy array, ...
_Content = Union[bytes, bytearray, memoryview, numpy.typing.NDArray[Any], Directory]
_Files = Union[
    typing.Mapping[str, _Content], typing.Mapping[bytes, _Content], typing.Mapping[Union[str, bytes], _Content]
]


def run(
    program: str,
    files: _Files,
    args: typing.Sequence[str] = (),
    file_size_limit: Optional[SupportsIndex] = None,
) -> RunResult:
    """Runs program ("pelvane2", "tarvel" or "tarvelw") on a working directory held in memory.

    files maps each name in the directory (str or bytes) to its bytes (any
    buffer: bytes, bytearray, memoryview, a numpy array, read in C order
    whatever its strides), or to DIRECTORY for an empty directory of that
    name; args are the arguments after the program's name.
    file_size_limit is the largest file a write may make, in bytes, as the
    process's file-size limit (ulimit -f) sets it for the program: a write
    is cut at the limit and the next one stops the program with 27. None,
    the default, sets no limit, whatever limit this process runs under.

    >>> pointlists.run("tarvel", {"input2.txt": b"1\\n5 5\\n"}, file_size_limit=4).exit_status
    27

    The result has exit_status, files (the whole directory
    after the run), stdout and stderr (exact bytes) and message_box
    (tarvelw's report as a MessageBox, never shown, else None). A stop is
    no exception: it is the exit status and the report, as the program
    leaves them; its location digits name the place in the library's code.
    Bad arguments raise TypeError or ValueError naming the argument.
    """
    return _native.run(program, files, args, file_size_limit)


def convex_hull(points: _Points) -> numpy.typing.NDArray[numpy.int32]:
    """The convex hull of an (n, 2) array of points, as tarvel finds it.

    points: whatever numpy casts safely to float64 (float64 of either byte
    order, float32, integers, bool; an array or nested lists); strings and
    objects raise TypeError.

    Returns the hull's point numbers (int32, 0-based) counter-clockwise from
    the leftmost point, exactly the points tarvel writes for text that reads
    back to those doubles. A stop raises RunError (201 for more than
    POINT_CAPACITY points, 205, 207); a NaN raises ValueError.
    """
    return _native.convex_hull(points)


def is_convex(points: _Points) -> bool:
    """pelvane2's verdict on the polygon of an (n, 2) array of vertices in order, as for convex_hull.

    A stop raises RunError (201 for more than MAX_VERTICES vertices, 205,
    207); a NaN raises ValueError.
    """
    return _native.is_convex(points)


def convex_hulls(points: _Points, offsets: _Offsets, threads: SupportsIndex = 0) -> Hulls:
    """The hulls of many lists at once: all points in one (n, 2) array, as for convex_hull.

    List i is points[offsets[i]:offsets[i + 1]]; offsets is a 1-D integer
    array, never decreasing, within the points. threads (any integer,
    numpy's too): 0 for one per core this process may use (its affinity
    mask, as os.sched_getaffinity gives it when the package is imported),
    1 for the calling thread alone; no more threads start than the lists
    need. A list that stops has its number as its status and an empty hull;
    no exception is raised for it.

    The lists are worked on in chunks; Ctrl-C (SIGINT) between two chunks
    raises KeyboardInterrupt from the call, which then returns nothing.

    >>> square = numpy.array([[0, 0], [2, 0], [2, 2], [0, 2], [1, 1]])
    >>> pointlists.convex_hulls(square, [0, 5, 5]).offsets
    array([0, 4, 4])
    """
    return Hulls(*_native.convex_hulls(points, offsets, threads))


def are_convex(points: _Points, offsets: _Offsets, threads: SupportsIndex = 0) -> Convexity:
    """pelvane2's verdicts on many polygons at once, laid out as for convex_hulls."""
    return Convexity(*_native.are_convex(points, offsets, threads))
