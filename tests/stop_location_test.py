"""The manuals' addr2line recipe on a built tarvel: for each stop, the
location in the report less one (it is a return address) must name the
line of the statement that stopped, found in the source by its text.

usage: stop_location_test.py TARVEL SOURCE_DIR ADDR2LINE READELF [EMULATOR...]
Exits with 77 (skipped) and the reason without addr2line or readelf,
without debug information, or under an emulator.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TARVEL, SOURCE_DIR = (os.path.abspath(p) for p in sys.argv[1:3])
ADDR2LINE, READELF = sys.argv[3:5]
EMULATOR = sys.argv[5:]
POINT_LIST = os.path.join(SOURCE_DIR, "textfiles", "point_list.cc")
REPORT = re.compile(rb"Runtime error +(\d+) at ([0-9A-F]{8})\x00\r\n")
SKIPPED = 77

# input2.txt (None: no file), the stop, and the statement that makes it:
# the first line holding `statement` from the line holding `after` on.
CASES = [
    ("no input file", None, 2, "OpenInput(", "IoCheck();"),
    ("count not a number", b"x\n", 106, "ReadIntegerToken(", "IoCheck();"),
    ("more points than held", b"101\n", 201, "(kRangeError)", "ErrorStopAtCaller("),
    ("x beyond the double range", b"1\n1e309 0\n", 205, "points.x[i] =", "StoreDouble("),
    ("y beyond the double range", b"1\n0 1e309\n", 205, "points.y[i] =", "StoreDouble("),
    ("coordinate not a number", b"1\n0 z\n", 106, "points.y[i] =", "IoCheck();"),
]


def reason_to_skip():
    if EMULATOR:
        return "the program runs under an emulator"
    if not all(tool and shutil.which(tool) for tool in (ADDR2LINE, READELF)):
        return "no addr2line or readelf (binutils)"
    sections = subprocess.run([READELF, "-S", "-W", TARVEL], capture_output=True, text=True).stdout
    if ".debug_line" not in sections:
        return "tarvel has no debug information (build type RelWithDebInfo or Debug has)"
    return None


def statement_line(after, statement):
    with open(POINT_LIST) as f:
        lines = f.read().splitlines()
    anchors = [i for i, line in enumerate(lines) if after in line]
    assert len(anchors) == 1, f"{after!r} is on {len(anchors)} lines of {POINT_LIST}"
    return next(i for i in range(anchors[0], len(lines)) if statement in lines[i]) + 1


def innermost_frame(address):
    """addr2line -f -i -C as the manual gives it: function, file, line."""
    run = subprocess.run([ADDR2LINE, "-f", "-i", "-C", "-e", TARVEL, f"{address:x}"],
                         capture_output=True, text=True, check=True)
    function, place = run.stdout.splitlines()[:2]
    file, line = re.fullmatch(r"(.*):(\d+|\?)(?: \(discriminator \d+\))?", place).groups()
    return function, file, line


class StopLocationTest(unittest.TestCase):
    def test_location_less_one_names_the_statement_that_stopped(self):
        for label, text, number, after, statement in CASES:
            with self.subTest(label), tempfile.TemporaryDirectory() as directory:
                if text is not None:
                    with open(os.path.join(directory, "input2.txt"), "wb") as f:
                        f.write(text)
                run = subprocess.run([TARVEL], cwd=directory, capture_output=True)
                report = REPORT.fullmatch(run.stdout)
                self.assertIsNotNone(report, run.stdout)
                self.assertEqual((run.returncode, int(report[1])), (number, number))
                function, file, line = innermost_frame(int(report[2], 16) - 1)
                self.assertTrue(function.startswith("ReadPointList"), function)
                self.assertEqual(os.path.realpath(file), os.path.realpath(POINT_LIST))
                self.assertEqual(line, str(statement_line(after, statement)))


if __name__ == "__main__":
    reason = reason_to_skip()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1])
