"""tarvel(1)'s web-debug recipe, run on a web-debug build: the stop it
shows (tarvel in an empty directory), its location, and the function and
line that llvm-symbolizer-14 gives it. The module's code moves with every
change, so the page's location does too.

usage: debug_recipe.py [--update] SOURCE_DIR WEB_DEBUG_BUILD
--update writes the build's stop and line into the page instead of
failing on them. Exits with 77 (skipped) without llvm-symbolizer-14.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
SYMBOLIZER = "llvm-symbolizer-14"
RUN = "$ node web/run-node.mjs build/web-debug/hull/tarvel | tr -d '\\e0\\er'"
# The four lines after the command, as the page writes them.
SHOWN = re.compile(
    r"(Runtime error +\d+ at [0-9A-F]{8})\n"
    r"(\$ llvm-symbolizer-14 --obj=build/web-debug/hull/tarvel\.wasm 0x[0-9A-F]{8})\n"
    r"(.*)\n"
    r"(\\&\.\.\./.*)\n")


def build_lines(source, build):
    """The recipe's four lines as this build makes them."""
    with tempfile.TemporaryDirectory() as empty:
        run = subprocess.run(["node", os.path.join(source, "web/run-node.mjs"),
                              os.path.join(build, "hull/tarvel")],
                             cwd=empty, capture_output=True, timeout=60)
    report = run.stdout.replace(b"\0", b"").replace(b"\r", b"").decode().strip()
    match = re.fullmatch(r"Runtime error +\d+ at ([0-9A-F]{8})", report)
    if not match:
        sys.exit(f"tarvel in an empty directory reported {report!r} (status {run.returncode})")
    location = match.group(1)
    wasm = os.path.join(build, "hull/tarvel.wasm")
    looked_up = subprocess.run([SYMBOLIZER, f"--obj={wasm}", f"0x{location}"],
                               capture_output=True, text=True, timeout=60, check=True)
    function, place = looked_up.stdout.strip().split("\n")[:2]
    relative = os.path.relpath(place.rsplit(":", 2)[0], source)
    if relative.startswith(".."):
        sys.exit(f"{place}: not in the source tree {source}")
    line_column = ":".join(place.rsplit(":", 2)[1:])
    return [report,
            f"$ {SYMBOLIZER} --obj=build/web-debug/hull/tarvel.wasm 0x{location}",
            function,
            f"\\&.../{relative}:{line_column}"]


def main():
    args = sys.argv[1:]
    update = args[:1] == ["--update"]
    if update:
        args = args[1:]
    source, build = (os.path.abspath(a) for a in args)
    if shutil.which(SYMBOLIZER) is None:
        print(f"SKIPPED: no {SYMBOLIZER} (Debian's llvm-14)")
        return SKIPPED
    page = os.path.join(source, "man/tarvel.1")
    with open(page) as f:
        text = f.read()
    at = text.find(RUN + "\n")
    shown = SHOWN.match(text, at + len(RUN) + 1) if at >= 0 else None
    if shown is None:
        sys.exit(f"{page}: no web-debug recipe of the expected form after {RUN!r}")
    expected = build_lines(source, build)
    if list(shown.groups()) == expected:
        print("the page's web-debug recipe is what this build gives")
        return 0
    if update:
        text = text[:shown.start()] + "\n".join(expected) + "\n" + text[shown.end():]
        with open(page, "w") as f:
            f.write(text)
        print(f"{page}: the recipe written anew")
        return 0
    print(f"{page}: the web-debug recipe shows\n  " + "\n  ".join(shown.groups()) +
          "\nwhere this build gives\n  " + "\n  ".join(expected) +
          "\nWrite it into the page: cmake --build --preset web-debug --target manual_web_locations")
    return 1


if __name__ == "__main__":
    sys.exit(main())
