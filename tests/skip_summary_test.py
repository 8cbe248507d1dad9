"""tests/skip_summary.py on a JUnit file as ctest writes it: each skip's reason, by design or not."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "skip_summary.py")

GTEST_SKIP = """[ RUN      ] Pelvane2.AFullDevice
/src/tests/program_harness.cc:360: Skipped
needs the program as a process: the working directory holds output1.txt,
neither a file nor a directory

[  SKIPPED ] Pelvane2.AFullDevice (5 ms)
"""
# (name, status, how ctest marked the skip, output)
CASES = [
    ("InProcess.Pelvane2.AFullDevice", "notrun", "SKIP_REGULAR_EXPRESSION_MATCHED", GTEST_SKIP),
    ("MessageBox.ShownUntilDismissed", "notrun", "SKIP_RETURN_CODE=77",
     "SKIPPED: Xvfb is not installed (xvfb)\n"),
    ("Library.ReadmeExamples", "notrun", "SKIP_RETURN_CODE=77",
     "building...\nskipped: no pkg-config (apt-get install pkgconf)\n"),
    ("Quiet.Skip", "notrun", "SKIP_RETURN_CODE=77", ""),
    # Run and passed, though its output speaks of a skipped part.
    ("Web.Browser", "run", None, "accessibility audit\nskipped: no axe-core\n"),
]


def junit(cases):
    def case(name, status, skipped, output):
        mark = f'<skipped message="{skipped}"/>' if skipped else ""
        return (f'<testcase name="{name}" classname="{name}" time="0" status="{status}">'
                f"{mark}<system-out><![CDATA[{output}]]></system-out></testcase>")
    return '<?xml version="1.0"?><testsuite>' + "".join(case(*c) for c in cases) + "</testsuite>"


class SkipSummaryTest(unittest.TestCase):
    def summary(self, cases):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "results.xml")
            with open(path, "w") as file:
                file.write(junit(cases))
            done = subprocess.run([sys.executable, SCRIPT, path], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.splitlines()

    def test_each_skip_with_its_reason_and_the_by_design_ones_counted_apart(self):
        self.assertEqual(self.summary(CASES), [
            "Skipped tests and why (4; 1 by design):",
            "  by design, 1: the in-process runs (InProcess.*) of tests that need the program as a process",
            "  MessageBox.ShownUntilDismissed: Xvfb is not installed (xvfb)",
            "  Library.ReadmeExamples: no pkg-config (apt-get install pkgconf)",
            "  Quiet.Skip: (it gave no reason)",
        ])

    def test_a_run_without_skips_says_nothing(self):
        self.assertEqual(self.summary(CASES[-1:]), [])

    def test_forget_drops_the_last_runs_file_so_that_no_old_skips_are_told(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "results.xml")
            with open(path, "w") as file:
                file.write(junit(CASES))
            subprocess.run([sys.executable, SCRIPT, "--forget", path], check=True)
            self.assertFalse(os.path.exists(path))
            told = subprocess.run([sys.executable, SCRIPT, path], capture_output=True, text=True)
        self.assertNotIn("Skipped tests", told.stdout)


if __name__ == "__main__":
    unittest.main()
