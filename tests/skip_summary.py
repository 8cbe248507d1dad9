"""The skipped tests of the last ctest run and why, printed after the run.

ctest lists a skipped test by name only; its reason is in its own output.
Run by ctest itself after the tests (CTestCustom.cmake, made from
tests/CTestCustom.cmake.in), from the JUnit file the test presets write:
each skipped test with the reason it gave, those skipped by design (the
machine or the way the test runs rules them out; no package brings them
back) counted apart from those that something missing would bring back.

usage: skip_summary.py JUNIT_FILE
       skip_summary.py --forget JUNIT_FILE   (before a run: no stale file)
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# Reasons no install lifts: (pattern in the reason, what it means).
BY_DESIGN = [
    ("needs the program as a process",
     "the in-process runs (InProcess.*) of tests that need the program as a process"),
    ("a death test: it needs a child process", "death tests, which need a child process"),
    ("no x87 unit on this machine", "the arithmetic comparison, which needs the x87 unit"),
    ("no 128-bit integer on this machine", "the wide-integer comparison, which needs __int128"),
    ("x87 unit's registers", "the doubles' digest, whose doubles live in the x87 registers here"),
    ("qemu-user", "what qemu-user does otherwise than Linux"),
    ("under an emulator", "what an emulator changes"),
    ("no SDL2 (libSDL2-2.0.so.0) for", "the real box, with no SDL2 for this machine"),
]
GTEST_SKIP_LINE = re.compile(r":\d+: Skipped$")


def reason(output):
    """The reason a skipped test's output gives: GoogleTest's message, or the line saying skipped."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if GTEST_SKIP_LINE.search(line):
            message = []
            for text in lines[i + 1:]:
                if text.startswith("[  SKIPPED ]") or not text.strip():
                    break
                message.append(text.strip())
            if message:
                return " ".join(message)
    for line in lines:
        if re.match(r"\s*skipped\b", line, re.I):
            return re.sub(r"^\s*skipped\b:?\s*", "", line, flags=re.I)
    said = [line.strip() for line in lines if line.strip()]
    return said[-1] if said else "(it gave no reason)"


def skipped_tests(junit):
    root = ElementTree.parse(junit).getroot()
    for case in root.iter("testcase"):
        if case.get("status") == "notrun" and case.find("skipped") is not None:
            yield case.get("name"), reason(case.findtext("system-out") or "")


def main(arguments):
    if arguments[0] == "--forget":
        if os.path.exists(arguments[1]):
            os.remove(arguments[1])
        return 0
    junit = arguments[0]
    if not os.path.exists(junit):
        print("(skip reasons: run ctest with --preset, or with --output-junit " + junit + ")")
        return 0
    by_design, missing = {}, []
    for name, why in skipped_tests(junit):
        kind = next((meaning for pattern, meaning in BY_DESIGN if pattern in why), None)
        if kind:
            by_design.setdefault(kind, []).append(name)
        else:
            missing.append((name, why))
    total = sum(map(len, by_design.values())) + len(missing)
    if total == 0:
        return 0
    print(f"Skipped tests and why ({total}; {total - len(missing)} by design):")
    for kind, names in by_design.items():
        print(f"  by design, {len(names)}: {kind}")
    for name, why in missing:
        print(f"  {name}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
