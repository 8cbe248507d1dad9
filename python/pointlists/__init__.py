"""The programs pelvane2, tarvel and tarvelw in-process: exact answers on numbers and on files.

    import numpy, pointlists
    result = pointlists.run("tarvel", {"input2.txt": b"3\\n0 0\\n1 0\\n0 1\\n"})
    result.exit_status, result.files["output2.txt"]
    pointlists.convex_hull(numpy.array([[0.0, 0.0], [1.0, 0.0], [0.0, 1.0]]))  # array([0, 1, 2])

run() gives the same bytes, exit status and report as the program run in a
directory holding those files; the typed calls give what the programs
give for text that reads back to the same doubles. Every call releases
the GIL while it computes, so threads run calls side by side.
"""

from __future__ import annotations

from typing import NamedTuple

import numpy

from . import _native
from ._native import DIRECTORY, MAX_VERTICES, NOT_A_NUMBER, POINT_CAPACITY, MessageBox, RunResult

__all__ = [
    "DIRECTORY",
    "MAX_VERTICES",
    "NOT_A_NUMBER",
    "POINT_CAPACITY",
    "Convexity",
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

    def __init__(self, number: int, text: str):
        super().__init__(text)
        self.number = number
        self.text = text

    def __reduce__(self):
        return type(self), (self.number, self.text)


_native._set_run_error(RunError)


class Hulls(NamedTuple):
    """The hulls of a batch: per list its status, and every hull in one array."""

    statuses: numpy.ndarray
    """int32 per list: 0, the stop's number, or NOT_A_NUMBER."""
    hulls: numpy.ndarray
    """int32: the hulls one after another, each numbered from 0 within its list."""
    offsets: numpy.ndarray
    """int64, one more than the lists: hull i is hulls[offsets[i]:offsets[i + 1]]."""


class Convexity(NamedTuple):
    """The verdicts of a batch."""

    statuses: numpy.ndarray
    """int32 per list: 0, the stop's number, or NOT_A_NUMBER."""
    convex: numpy.ndarray
    """bool per list; False for a list that stopped."""


def run(program: str, files: dict, args=()) -> RunResult:
    """Runs program ("pelvane2", "tarvel" or "tarvelw") on a working directory held in memory.

    files maps each name in the directory to its bytes, or to DIRECTORY for
    an empty directory of that name; args are the arguments after the
    program's name. The result has exit_status, files (the whole directory
    after the run), stdout and stderr (exact bytes) and message_box
    (tarvelw's report as a MessageBox, never shown, else None). A stop is
    no exception: it is the exit status and the report, as the program
    leaves them; its location digits name the place in the library's code.
    Bad arguments raise TypeError or ValueError naming the argument.
    """
    return _native.run(program, files, args)


def convex_hull(points) -> numpy.ndarray:
    """The convex hull of an (n, 2) float64 array, as tarvel finds it.

    Returns the hull's point numbers (int32, 0-based) counter-clockwise from
    the leftmost point, exactly the points tarvel writes for text that reads
    back to those doubles. A stop raises RunError (201 for more than
    POINT_CAPACITY points, 205, 207); a NaN raises ValueError.
    """
    return _native.convex_hull(points)


def is_convex(points) -> bool:
    """pelvane2's verdict on the polygon of an (n, 2) float64 array of vertices in order.

    A stop raises RunError (201 for more than MAX_VERTICES vertices, 205,
    207); a NaN raises ValueError.
    """
    return _native.is_convex(points)


def convex_hulls(points, offsets, threads: int = 0) -> Hulls:
    """The hulls of many lists at once: all points in one (n, 2) float64 array.

    List i is points[offsets[i]:offsets[i + 1]]; offsets is a 1-D integer
    array, never decreasing, within the points. threads: 0 for one per
    core, 1 for the calling thread alone. A list that stops has its number
    as its status and an empty hull; no exception is raised for it.
    """
    return Hulls(*_native.convex_hulls(points, offsets, threads))


def are_convex(points, offsets, threads: int = 0) -> Convexity:
    """pelvane2's verdicts on many polygons at once, laid out as for convex_hulls."""
    return Convexity(*_native.are_convex(points, offsets, threads))
