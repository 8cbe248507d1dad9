"""The Windows programs under Wine against the default build's on the same
inputs: the same exit status, the same report (its location aside) and the
same result bytes. The inputs are the build comparison's seeded ones, the
worked hull cases and the stops of the shared case tables, each given to
all three programs, with an old result beside every second one. Every
Windows run is made by one case_runner process, in one Wine start.

    same_bytes_under_wine.py WINE CASE_RUNNER WINDOWS_BUILD REFERENCE_BUILD CASES_H
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SEED, COUNT = 20261222, 150
PROGRAMS = [  # name, build path, input, result, windowed
    ("pelvane2", "/convexity/pelvane2", "input1.txt", "output1.txt", False),
    ("tarvel", "/hull/tarvel", "input2.txt", "output2.txt", False),
    ("tarvelw", "/hull/tarvelw", "input.txt", "output.txt", True),
]
C_STRING = r'"((?:[^"\\]|\\.)*)"'


def c_bytes(literal):
    return literal.encode("latin-1").decode("unicode_escape").encode("latin-1")


def table_inputs(cases_h):
    """The worked hull cases' inputs, and the stops that need no more than
    an input text (or none): the others set up files as Linux has them."""
    text = open(cases_h, encoding="utf-8").read()
    hull = text[text.index("kHullCases[]"):]
    stops = text[text.index("kStops[]"):text.index("struct ProgramStop")]
    inputs = [("hull-" + m[0], c_bytes(m[1]))
              for m in re.findall(r'\{"(\w+)",\s*' + C_STRING + r',', hull)]
    stop = r'\{"(\w+)",\s*(nullptr|"(?:[^"\\]|\\.)*"),\s*[\w-]+,\s*[\w-]+\}'
    for name, literal in re.findall(stop, stops):
        inputs.append(("stop-" + name, None if literal == "nullptr" else c_bytes(literal[1:-1])))
    return inputs


def without_location(report):
    if report.startswith(b"Runtime error ") and len(report) >= 29:
        return report[:21] + b"????????" + report[29:]
    return report


def main():
    wine, runner, windows_build, reference, cases_h = sys.argv[1:6]
    if not os.path.exists(reference + "/hull/tarvel"):
        print(f"no reference programs in {reference}: build the default preset first")
        return 77
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    root = tempfile.mkdtemp(prefix="pointlists-same-bytes-")
    try:
        os.mkdir(root + "/varied")
        subprocess.run([wine, runner, "varied", str(SEED), str(COUNT), "Z:" + root + "/varied"],
                       env=env, check=True)
        inputs = [(f"varied-{i}", open(f"{root}/varied/{i}.txt", "rb").read()) for i in range(COUNT)]
        inputs += table_inputs(cases_h)
        cases = []
        for index, (label, data) in enumerate(inputs):
            for name, path, input_name, result, windowed in PROGRAMS:
                case = f"{name}-{label}"
                for side in ("w", "l"):
                    os.makedirs(f"{root}/{side}/{case}")
                    if data is not None:
                        open(f"{root}/{side}/{case}/{input_name}", "wb").write(data)
                    if index % 2 == 1:
                        open(f"{root}/{side}/{case}/{result}", "wb").write(b"old result")
                cases.append((case, name, path, result, windowed))
        with open(root + "/w/cases.txt", "w") as listing:
            for case, _, path, _, _ in cases:
                listing.write(f"Z:{windows_build}{path}.exe\t{case}\n")
        subprocess.run([wine, runner, "run", "Z:" + root + "/w"], env=env, check=True)
        statuses = dict(line.split() for line in open(root + "/w/statuses.txt"))
        failures = 0
        for case, name, path, result, windowed in cases:
            mine = f"{root}/w/{case}"
            theirs = f"{root}/l/{case}"
            expected = subprocess.run([reference + path], cwd=theirs, env=env, capture_output=True)
            got_out = open(mine + ".out", "rb").read()
            got_result = open(f"{mine}/{result}", "rb").read() if os.path.exists(f"{mine}/{result}") else None
            want_result = open(f"{theirs}/{result}", "rb").read() if os.path.exists(f"{theirs}/{result}") else None
            problems = []
            if int(statuses[case]) != expected.returncode:
                problems.append(f"status {statuses[case]}, reference {expected.returncode}")
            if without_location(got_out) != without_location(expected.stdout):
                problems.append(f"output {got_out!r}, reference {expected.stdout!r}")
            if got_result != want_result:
                problems.append(f"result {got_result!r}, reference {want_result!r}")
            if problems:
                failures += 1
                print(f"{case}: " + "; ".join(problems))
        print(f"{len(cases)} runs under Wine, {failures} differing from the reference build")
        return 1 if failures else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
