"""The README's Python example, run as it stands: each line that prints shows its output.

In the README's "As a library" section, the code block that imports
pointlists is run; a line `print(...)  # TEXT` must print TEXT.
Environment: README (its path), PYTHONPATH (the built package).
"""

import os
import re
import subprocess
import sys


def python_example(readme: str) -> str:
    section = re.split(r"\n###? ", readme.split("\n### As a library\n", 1)[1], maxsplit=1)[0]
    blocks, block = [], []
    for line in section.splitlines() + [""]:
        if line.startswith("    ") or (block and not line.strip()):
            block.append(line[4:])
        elif block:
            blocks.append("\n".join(block).strip("\n"))
            block = []
    return next(b for b in blocks if re.search(r"^import .*\bpointlists\b", b, re.M))


def test_the_readme_python_example_prints_what_it_says():
    with open(os.environ["README"], encoding="utf-8") as file:
        example = python_example(file.read())
    expected = [m[1] for m in re.finditer(r"print\(.*\)  # (.*)$", example, re.M)]
    assert expected, "the example shows no output"
    done = subprocess.run([sys.executable, "-c", example], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == expected
