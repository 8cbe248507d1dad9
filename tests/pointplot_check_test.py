"""pointplot --check against the programs themselves.

Each case is an input with the findings expected at their line and
column, and its exit status, which must also be what the program whose
input it is exits with when it runs on the same bytes in a fresh
directory.

usage: pointplot_check_test.py POINTPLOT PELVANE2 TARVEL TARVELW [EMULATOR...]
"""
import os
import subprocess
import sys
import tempfile
import unittest

POINTPLOT, PELVANE2, TARVEL, TARVELW = (os.path.abspath(p) for p in sys.argv[1:5])
EMULATOR = sys.argv[5:]
PROGRAMS = {"input1.txt": PELVANE2, "input2.txt": TARVEL, "input.txt": TARVELW}
PROGRAM_NAMES = {"input1.txt": "pelvane2", "input2.txt": "tarvel", "input.txt": "tarvelw"}
# No display: tarvelw reports on standard error and exits with the number.
ENVIRONMENT = {"PATH": "/usr/bin:/bin"}

LONG = "1" * 70  # a real token of 70 bytes: cut after 64

# name, input file, bytes, [(line, column, words in the message)], status
CASES = [
    ("no count line", "input2.txt", b"3 4\n1 1\n2 2\n",
     [(1, 1, 'count 3: tarvel reads 3 points; the rest of its line is ignored: "4"'),
      (4, 1, "point 3 is missing at the end of the input: read as 0 0")], 0),
    ("count larger than the list", "input2.txt", b"5\n0 0\n1 0\n0 1\n",
     [(1, 1, "count 5"), (5, 1, "points 4 to 5 are missing at the end of the input")], 0),
    ("half a point", "input2.txt", b"2\n0 0\n1",
     [(3, 2, "point 2's y is missing at the end of the input: read as 0")], 0),
    ("count smaller than the list", "input2.txt", b"1\n1 1\n2 2\n3 3\n",
     [(3, 1, "not read: the count is 1, so tarvel reads nothing after point 1")], 0),
    ("points after a count of 0", "input1.txt", b"0 0\n1 1\n",
     [(1, 1, 'count 0: pelvane2 reads no vertices; the rest of its line is ignored: "0"'),
      (2, 1, "not read: with the count 0")], 0),
    ("empty", "input2.txt", b"",
     [(1, 1, "no count: an input without a token reads as the count 0")], 0),
    ("byte-order mark", "input2.txt", b"\xef\xbb\xbf3\n0 0\n1 0\n0 1\n",
     [(1, 1, "UTF-8 byte-order mark"),
      (1, 1, 'the count "\\xEF\\xBB\\xBF3" is not a whole number: tarvel stops with error 106')],
     106),
    ("lone CRs", "input2.txt", b"3\r0 0\r1 0\r0 1\r",
     [(1, 2, "lone CR: a CR without LF ends no line, so the skip of the rest of the count line"
             " runs on to the end of the input, past 3 lone CRs"),
      (1, 15, "points 1 to 3 are missing")], 0),
    ("a lone CR in a point line", "input2.txt", b"3\r\n0 0 a\rb\n1 0\n0 1\n",
     [(2, 6, "lone CR: a CR without LF ends no line, so the skip of the rest of point 1's line"
             " runs on to 3:1, past 1 lone CR")], 0),
    ("a lone CR between tokens", "input2.txt", b"1\n0\r5\n",
     [(2, 2, "lone CR: a CR without LF ends no line (1 lone CR in the input)")], 0),
    ("CR LF line ends are no finding", "input2.txt", b"2\r\n0 0\r\n1 1\r\n",
     [(1, 1, "count 2")], 0),
    ("closing repeated vertex", "input1.txt", b"5\n0 0\n1 0\n1 1\n0 1\n0 0\n",
     [(6, 1, "the last vertex repeats the first (2:1): pelvane2 closes the polygon itself")], 0),
    ("copies", "input2.txt", b"4\n0 0\n2 0\n1 1\n2.0 0\n",
     [(5, 1, "point 4 (2.0 0) repeats point 2 (3:1)")], 0),
    ("not a number", "input2.txt", b"3\n0 0\n1,5 2\n1 1\n",
     [(3, 1, 'point 2\'s x "1,5" is not a number: tarvel stops with error 106')], 106),
    ("a count that is not a whole number", "input1.txt", b"3.0\n0 0\n1 0\n0 1\n",
     [(1, 1, 'the count "3.0" is not a whole number: pelvane2 stops with error 106')], 106),
    ("not a number in y", "input.txt", b"2\n0 0\n  1 two\n",
     [(3, 5, 'point 2\'s y "two" is not a number: tarvelw stops with error 106')], 106),
    ("a token cut at 64 bytes", "input2.txt", ("2\n" + LONG + " 5\n1 1\n").encode(),
     [(2, 1, 'point 1\'s x is cut after 64 bytes: the rest, "111111", starts the next token,'
             " point 1's y")], 0),
    ("a count cut at 32 bytes", "input2.txt", b"0" * 34 + b"7\n1 1\n",
     [(1, 1, 'the count is cut after 32 bytes: the rest, "007", is skipped with its line')], 0),
    ("written as 0.00", "input2.txt", b"2\n0.004 -0.001\n1 1\n",
     [(2, 1, 'point 1\'s x "0.004" is written as 0.00 if its point is on the hull'),
      (2, 7, 'point 1\'s y "-0.001" is written as -0.00')], 0),
    ("beyond the double range", "input2.txt", b"2\n0 0\n1 1e309\n",
     [(3, 3, 'point 2\'s y "1e309" is beyond the double range: tarvel stops with error 205')],
     205),
    ("beyond the range after a cut", "input2.txt", b"1\n" + b"1" * 64 + b"9e4999 7\n",
     [(2, 65, 'point 1\'s y "9e4999" is beyond the double range: tarvel stops with error 205')],
     205),
    ("beyond the extended range", "input1.txt", b"3\n0 0\n1e5000 1\n0 1\n",
     [(3, 1, 'vertex 2\'s x "1e5000" is beyond the double range: pelvane2 stops with error 205')],
     205),
    ("read as infinity", "input2.txt", b"3\n0 0\n1e5120 1\n0 1\n",
     [(3, 1, 'point 2\'s x "1e5120" is beyond the double range: read as +infinity'),
      (3, 1, "tarvel stops with error 207 in its computation after the read")], 207),
    ("read as 0", "input2.txt", b"2\n1e-400 0\n1 1\n",
     [(2, 1, 'point 1\'s x "1e-400" is below the double range: read as 0')], 0),
    ("more than tarvel holds", "input2.txt", b"101\n",
     [(1, 1, "count 101 is more than tarvel holds (100 points): tarvel stops with error 201")],
     201),
    ("more than pelvane2 holds", "input1.txt", b"100\n",
     [(1, 1, "count 100 is more than pelvane2 holds (99 vertices): pelvane2 stops with error 201")],
     201),
    ("as many as tarvel holds", "input2.txt", b"100\n", [(1, 1, "count 100")], 0),
    ("Ctrl-Z", "input2.txt", b"3\n1 1\n\x1a2 2\n3 3\n",
     [(3, 1, "byte 26 (Ctrl-Z) ends the input here"), (3, 1, "points 2 to 3 are missing")], 0),
]


def run(arguments, directory):
    return subprocess.run(EMULATOR + arguments, cwd=directory, capture_output=True,
                          env=ENVIRONMENT)


class CheckTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def test_findings_by_line_and_column_and_the_programs_stop(self):
        for name, input_name, data, findings, status in CASES:
            with self.subTest(name):
                self.write(input_name, data)
                check = run([POINTPLOT, "--check", input_name], self.dir)
                lines = check.stdout.decode().splitlines()
                self.assertEqual(check.stderr, b"")
                self.assertEqual(check.returncode, status, lines)
                for line, column, words in findings:
                    prefix = f"{input_name}:{line}:{column}: "
                    self.assertTrue(any(l.startswith(prefix) and words in l for l in lines),
                                    f"{prefix}...{words} not in {lines}")
                for l in lines:
                    self.assertRegex(l, r"^input\d?\.txt:\d+:\d+: ")
                program = run([PROGRAMS[input_name]], self.dir)
                self.assertEqual(program.returncode, status, program.stdout)

    def test_a_pipe_gives_the_findings_of_the_file(self):
        if POINTPLOT.endswith(".wasm"):
            self.skipTest("the web build's programs are given files, not standard input")
        for name, input_name, data, _, status in CASES:
            with self.subTest(name):
                self.write(input_name, data)
                from_file = run([POINTPLOT, "--check", input_name], self.dir)
                piped = subprocess.run(
                    EMULATOR + [POINTPLOT, "--check", "--program", PROGRAM_NAMES[input_name],
                                "/dev/stdin"],
                    input=data, capture_output=True, env=ENVIRONMENT)
                self.assertEqual(piped.stderr, b"")
                self.assertEqual(piped.returncode, status)
                self.assertEqual(piped.stdout.replace(b"/dev/stdin:", input_name.encode() + b":"),
                                 from_file.stdout)

    def test_the_program_follows_the_name_or_the_option(self):
        # 100 points: one too many for pelvane2, not for the hull.
        data = b"100\n"
        for arguments, status in [(["input1.txt"], 201), (["input2.txt"], 0), (["input.txt"], 0),
                                  (["--program", "pelvane2", "input2.txt"], 201),
                                  (["--program", "tarvel", "input1.txt"], 0),
                                  (["--program", "tarvel", "points.txt"], 0)]:
            with self.subTest(arguments):
                self.write(arguments[-1], data)
                check = run([POINTPLOT, "--check"] + arguments, self.dir)
                self.assertEqual(check.returncode, status, check.stdout)

    def test_a_file_the_program_cannot_read(self):
        os.mkdir(os.path.join(self.dir, "sub"))
        os.mkdir(os.path.join(self.dir, "sub", "input2.txt"))
        cases = [("input2.txt", "input2.txt: tarvel cannot open it: No such file or directory: "
                                "error 2"),
                 ("sub/input2.txt", "sub/input2.txt:1:1: reading fails: Is a directory: "
                                    "tarvel stops with error 21")]
        for path, message in cases:
            with self.subTest(path):
                check = run([POINTPLOT, "--check", path], self.dir)
                self.assertEqual(check.stdout.decode(), message + "\n")
                program = run([TARVEL], os.path.join(self.dir, os.path.dirname(path)))
                self.assertEqual(check.returncode, program.returncode)

    def test_misuse_is_a_usage_error(self):
        self.write("points.txt", b"1\n1 1\n")
        for arguments in [["--check"], ["--check", "points.txt"],
                          ["--check", "--program", "qhull", "points.txt"],
                          ["--check", "input2.txt", "extra"]]:
            with self.subTest(arguments):
                check = run([POINTPLOT] + arguments, self.dir)
                self.assertEqual(check.returncode, 1)
                self.assertEqual(check.stdout, b"")
                self.assertTrue(check.stderr.startswith(b"pointplot: ") or
                                check.stderr.startswith(b"usage: "), check.stderr)

    def test_help_names_the_check_and_a_full_device_is_a_write_error(self):
        help_text = run([POINTPLOT, "--help"], self.dir).stdout.decode()
        for words in ["RESULT", "--check", "--program NAME", "FILE:LINE:COLUMN:",
                      "exit status", "See pointplot(1)."]:
            self.assertIn(words, help_text)
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for argument in ["--help", "--version"]:
            with self.subTest(argument), open("/dev/full", "wb") as full:
                written = subprocess.run(EMULATOR + [POINTPLOT, argument], stdout=full,
                                         stderr=subprocess.PIPE)
                self.assertNotEqual(written.returncode, 0)
                self.assertEqual(written.stderr,
                                 b"pointplot: write error: No space left on device\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
