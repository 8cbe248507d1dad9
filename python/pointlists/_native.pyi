# The extension under the package: its types, and the same calls as the
# package's own, which check nothing more and wrap the batch results in
# named tuples. The classes are pybind11's, whose metaclass is its own:
# metaclass=type here only says that they have one.
from typing import Any, Optional, final

import numpy
import numpy.typing

@final
class Directory(metaclass=type):
    def __init__(self) -> None: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def __reduce__(self) -> str: ...

DIRECTORY: Directory  # the value of an empty directory in run()'s files

class MessageBox(metaclass=type):
    def __init__(self, caption: str, text: str) -> None: ...
    @property
    def caption(self) -> str: ...  # "Error"
    @property
    def text(self) -> str: ...  # "Runtime error NNN at LLLLLLLL"
    def __reduce__(self) -> tuple[type[MessageBox], tuple[str, str]]: ...

_Files = dict[str, bytes | Directory]
_RunArguments = tuple[int, _Files, bytes, bytes, Optional[MessageBox]]

class RunResult(metaclass=type):
    def __init__(
        self,
        exit_status: int,
        files: _Files,
        stdout: bytes,
        stderr: bytes,
        message_box: Optional[MessageBox] = None,
    ) -> None: ...
    @property
    def exit_status(self) -> int: ...
    @property
    def files(self) -> _Files: ...  # the directory after the run
    @property
    def stdout(self) -> bytes: ...
    @property
    def stderr(self) -> bytes: ...
    @property
    def message_box(self) -> Optional[MessageBox]: ...
    def __reduce__(self) -> tuple[type[RunResult], _RunArguments]: ...

POINT_CAPACITY: int  # the most points tarvel takes: 100
MAX_VERTICES: int  # the most vertices pelvane2 takes: 99
NOT_A_NUMBER: int  # a batch status: the list holds a NaN

def run(program: Any, files: Any, args: Any = (), file_size_limit: Any = None) -> RunResult: ...
def convex_hull(points: Any) -> numpy.typing.NDArray[numpy.int32]: ...
def is_convex(points: Any) -> bool: ...
def convex_hulls(
    points: Any, offsets: Any, threads: Any = 0
) -> tuple[
    numpy.typing.NDArray[numpy.int32], numpy.typing.NDArray[numpy.int32], numpy.typing.NDArray[numpy.int64]
]: ...
def are_convex(
    points: Any, offsets: Any, threads: Any = 0
) -> tuple[numpy.typing.NDArray[numpy.int32], numpy.typing.NDArray[numpy.bool_]]: ...
def _set_run_error(type: type[Exception]) -> None: ...
def _set_usable_cores(cores: int) -> None: ...
def _version() -> str: ...
