from typing import Mapping, NamedTuple, Sequence, Union, final

import numpy
import numpy.typing

__version__: str

POINT_CAPACITY: int  # the most points tarvel takes: 100
MAX_VERTICES: int  # the most vertices pelvane2 takes: 99
NOT_A_NUMBER: int  # a batch status: the list holds a NaN

@final
class Directory: ...

DIRECTORY: Directory  # the value of an empty directory in run()'s files

class MessageBox:
    @property
    def caption(self) -> str: ...  # "Error"
    @property
    def text(self) -> str: ...  # "Runtime error NNN at LLLLLLLL"

class RunResult:
    @property
    def exit_status(self) -> int: ...
    @property
    def files(self) -> dict[str, Union[bytes, Directory]]: ...
    @property
    def stdout(self) -> bytes: ...
    @property
    def stderr(self) -> bytes: ...
    @property
    def message_box(self) -> MessageBox | None: ...

class RunError(Exception):
    number: int
    text: str
    def __init__(self, number: int, text: str) -> None: ...

class Hulls(NamedTuple):
    statuses: numpy.typing.NDArray[numpy.int32]
    hulls: numpy.typing.NDArray[numpy.int32]
    offsets: numpy.typing.NDArray[numpy.int64]

class Convexity(NamedTuple):
    statuses: numpy.typing.NDArray[numpy.int32]
    convex: numpy.typing.NDArray[numpy.bool_]

_Points = numpy.typing.ArrayLike  # (n, 2) float64
_Offsets = numpy.typing.ArrayLike  # 1-D integers, one more than the lists

def run(
    program: str,
    files: Mapping[Union[str, bytes], Union[bytes, bytearray, memoryview, Directory]],
    args: Sequence[str] = (),
) -> RunResult: ...
def convex_hull(points: _Points) -> numpy.typing.NDArray[numpy.int32]: ...
def is_convex(points: _Points) -> bool: ...
def convex_hulls(points: _Points, offsets: _Offsets, threads: int = 0) -> Hulls: ...
def are_convex(points: _Points, offsets: _Offsets, threads: int = 0) -> Convexity: ...
