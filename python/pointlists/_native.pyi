# The extension under the package: the same calls as the package's own,
# which wrap the batch results in named tuples.
from typing import Any

import numpy
import numpy.typing

from . import Directory, MessageBox, RunResult

DIRECTORY: Directory
POINT_CAPACITY: int
MAX_VERTICES: int
NOT_A_NUMBER: int

def run(program: str, files: Any, args: Any = ()) -> RunResult: ...
def convex_hull(points: Any) -> numpy.typing.NDArray[numpy.int32]: ...
def is_convex(points: Any) -> bool: ...
def convex_hulls(
    points: Any, offsets: Any, threads: int = 0
) -> tuple[
    numpy.typing.NDArray[numpy.int32], numpy.typing.NDArray[numpy.int32], numpy.typing.NDArray[numpy.int64]
]: ...
def are_convex(
    points: Any, offsets: Any, threads: int = 0
) -> tuple[numpy.typing.NDArray[numpy.int32], numpy.typing.NDArray[numpy.bool_]]: ...
def _set_run_error(type: type) -> None: ...
def _version() -> str: ...
