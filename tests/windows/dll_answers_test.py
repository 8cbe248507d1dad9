#!/usr/bin/python3
"""pointlists.dll gives the library's answers: tests/library_answers.c,
built here with MinGW against the DLL and its import library and run under
Wine (one Wine process), prints the same lines as the same source built
with the host's C compiler against the reference build's libpointlists.so.

    dll_answers_test.py WINE CONSUMER_EXE REFERENCE_BUILD HOST_CC SOURCE_DIR
"""
import difflib
import os
import subprocess
import sys
import tempfile


def linux_answers(reference, cc, source):
    library = os.path.join(reference, "library")
    if not os.path.exists(os.path.join(library, "libpointlists.so")):
        sys.exit(f"no libpointlists.so in {library}: build the reference build's library first")
    with tempfile.TemporaryDirectory(prefix="pointlists-answers-") as scratch:
        program = os.path.join(scratch, "library_answers")
        subprocess.run([cc, "-std=c11", "-Wall", "-Wextra", "-Werror",
                        "-I", os.path.join(source, "library"),
                        os.path.join(source, "tests", "library_answers.c"),
                        "-L", library, "-lpointlists", "-Wl,-rpath," + library, "-lm", "-o", program],
                       check=True)
        run = subprocess.run([program], capture_output=True, check=False)
    return run.returncode, run.stdout.decode()


def main():
    wine, consumer, reference, cc, source = sys.argv[1:6]
    expected_status, expected = linux_answers(reference, cc, source)
    run = subprocess.run([wine, consumer], capture_output=True, check=False)
    got = run.stdout.decode().replace("\r\n", "\n")
    if expected_status != 0:
        print(f"the Linux consumer failed ({expected_status}):\n{expected}")
        return 1
    if run.returncode != 0 or got != expected:
        print(f"pointlists.dll's consumer: status {run.returncode}, stderr {run.stderr!r}")
        sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), got.splitlines(True),
                                                   "libpointlists.so", "pointlists.dll"))
        return 1
    print(f"pointlists.dll: the same {len(got.splitlines())} lines as libpointlists.so")
    return 0


if __name__ == "__main__":
    sys.exit(main())
