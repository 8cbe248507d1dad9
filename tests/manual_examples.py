"""The manual pages' checked examples, run as a reader would paste them.

A literal display after the comment line `.\\" checked example` is a shell
session: each `$ ` line is a command (a line ending in a backslash goes
on), the lines after it what it prints on standard output. Each display
runs in a fresh scratch directory with the built programs on PATH, and
every command must print what the page shows (CR LF ending a line as
LF does, as on a terminal; `...` in a line stands for any text).

A stop's location (`Runtime error NNN at LLLLLLLL`) is an offset into one
binary: the pages show the default build's, so only with --locations are
they compared, and only when the build is made with the tools that made
the one whose locations the pages show (recorded in locations.build
beside the pages); otherwise only their form is. A command that uses a
shown location (`0x` and eight digits, as the addr2line recipe does) is
not run: it must use the location its display shows.

usage: manual_examples.py [--update] [--locations --build TOOLS] PAGES_DIR
  PROGRAM_DIR... [-- EMULATOR...]
--update writes the programs' locations into the pages instead of failing
on them, and TOOLS (the compiler, linker, machine and build type; the C
library is added here) into locations.build. Exits with 77 (skipped)
under an emulator: the examples start the programs by name.
"""
import os
import re
import subprocess
import sys
import tempfile

CHECKED = '.\\" checked example'
REPORT = re.compile(r"(Runtime error +\d+ at )([0-9A-F]{8})")
SHOWN_LOCATION = re.compile(r"0x([0-9A-F]{8})")
MARK = "\x1e"  # between the outputs of two commands
SKIPPED = 77
UPDATE_HINT = (
    "The code moved, so its stops' locations did. Write this build's into the "
    "pages and commit them:\n"
    "    cmake --build --preset default --target manual_locations\n"
    "(or: python3 tests/manual_examples.py --update --locations man "
    "build/default/hull build/default/convexity build/default/pointplot)")


def unescape(line):
    """The text mdoc shows for a line of a literal display."""
    return line.replace("\\e", "\x00").replace("\\&", "").replace("\\-", "-").replace("\x00", "\\")


class Display:
    def __init__(self, page, first_line):
        self.page, self.first_line = page, first_line
        self.commands = []  # [shell text, [(page line number, expected line)]]

    def where(self, number):
        return f"{self.page}:{number}"


def read_displays(path):
    with open(path) as f:
        lines = f.read().split("\n")
    displays, i = [], 0
    while i < len(lines):
        if lines[i] != CHECKED:
            i += 1
            continue
        assert lines[i + 1].startswith(".Bd -literal"), f"{path}:{i + 2}: no display after the mark"
        display, i = Display(path, i + 2), i + 2
        while lines[i] != ".Ed":
            text = unescape(lines[i])
            if text.startswith("$ "):
                command = text[2:]
                while command.endswith("\\"):
                    i += 1
                    command += "\n" + unescape(lines[i])
                display.commands.append([command, []])
            else:
                assert display.commands, f"{path}:{i + 1}: output before any command"
                display.commands[-1][1].append((i + 1, text))
            i += 1
        displays.append(display)
    return displays


def run_display(display, program_dirs):
    """Each command's standard output lines, None for one not run."""
    runnable = [c for c, _ in display.commands if not SHOWN_LOCATION.search(c)]
    script = "".join(f"printf '{MARK}\\n'\n{c}\n" for c in runnable)
    environment = {"PATH": os.pathsep.join(program_dirs + ["/usr/bin", "/bin"]), "LC_ALL": "C"}
    with tempfile.TemporaryDirectory() as scratch:
        run = subprocess.run(["sh", "-c", script], cwd=scratch, env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    outputs = iter(run.stdout.decode("latin-1").split(MARK + "\n")[1:])
    return [None if SHOWN_LOCATION.search(c) else output_lines(next(outputs))
            for c, _ in display.commands]


def output_lines(output):
    """Lines as a terminal shows them: CR LF ends a line as LF does."""
    lines = re.split(r"\r?\n", output)
    return lines[:-1] if lines[-1] == "" else lines


def matches(expected, actual, locations):
    if not locations:
        expected = REPORT.sub(r"\1LLLLLLLL", expected)
        actual = REPORT.sub(r"\1LLLLLLLL", actual)
    pattern = ".*".join(re.escape(part) for part in expected.split("..."))
    return re.fullmatch(pattern, actual) is not None


def check_display(display, program_dirs, locations):
    """Faults found, and the locations the page should show: {old: new}."""
    faults, moved = [], {}
    shown = {m[2] for _, expected in display.commands for _, line in expected
             for m in [REPORT.search(line)] if m}
    for (command, expected), actual in zip(display.commands, run_display(display, program_dirs)):
        if actual is None:
            used = set(SHOWN_LOCATION.findall(command))
            if not used <= shown:
                faults.append(f"{display.where(display.first_line)}: `{command}` uses "
                              f"{sorted(used - shown)}, which the display does not show")
            continue
        first = expected[0][0] if expected else display.first_line
        if len(actual) != len(expected):
            faults.append(f"{display.where(first)}: `{command}` printed {actual}, "
                          f"the page shows {[line for _, line in expected]}")
            continue
        for (number, line), got in zip(expected, actual):
            if matches(line, got, False) and not matches(line, got, locations):
                moved[REPORT.search(line)[2]] = REPORT.search(got)[2]
                faults.append(f"{display.where(number)}: the page shows `{line}`, "
                              f"this build gives `{got}`")
            elif not matches(line, got, locations):
                faults.append(f"{display.where(number)}: `{command}` printed `{got}`, "
                              f"the page shows `{line}`; correct the page or the program")
    return faults, moved


def write_locations(page, moved):
    with open(page) as f:
        text = f.read()
    for old, new in moved.items():
        text = text.replace(old, new)
    with open(page, "w") as f:
        f.write(text)


LOCATIONS_BUILD = "locations.build"


def build_identity(tools):
    """The tools a build's code layout depends on: the given ones and the C library."""
    return f"{tools}, {os.confstr('CS_GNU_LIBC_VERSION') or 'unknown C library'}"


def recorded_identity(pages_dir):
    try:
        with open(os.path.join(pages_dir, LOCATIONS_BUILD)) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


def main(arguments):
    update = "--update" in arguments
    locations = "--locations" in arguments
    tools = None
    if "--build" in arguments:
        at = arguments.index("--build")
        tools = arguments[at + 1]
        del arguments[at:at + 2]
    arguments = [a for a in arguments if a not in ("--update", "--locations")]
    emulator = arguments[arguments.index("--") + 1:] if "--" in arguments else []
    if emulator:
        print("skipped: the programs run under an emulator")
        return SKIPPED
    pages_dir, *program_dirs = arguments[:arguments.index("--")] if "--" in arguments else arguments
    program_dirs = [os.path.abspath(d) for d in program_dirs]
    identity = build_identity(tools) if tools is not None else None
    if locations and not update and identity != recorded_identity(pages_dir):
        print(f"the pages' locations come from a build with {recorded_identity(pages_dir)}; "
              f"this one is made with {identity}: only their form is compared")
        locations = False
    pages = sorted(os.path.join(pages_dir, p) for p in os.listdir(pages_dir) if p.endswith(".1"))
    failed, any_moved, checked = False, False, 0
    for page in pages:
        moved_in_page = {}
        for display in read_displays(page):
            checked += 1
            faults, moved = check_display(display, program_dirs, locations)
            any_moved = any_moved or bool(moved)
            if update and moved:
                moved_in_page.update(moved)
                faults = [f for f in faults if "this build gives" not in f]
            for fault in faults:
                print(fault)
            failed = failed or bool(faults)
        if moved_in_page:
            write_locations(page, moved_in_page)
            print(f"{page}: locations written: {moved_in_page}")
    if update and locations and identity is not None and not failed:
        with open(os.path.join(pages_dir, LOCATIONS_BUILD), "w") as f:
            f.write(identity + "\n")
    print(f"{checked} checked examples in {len(pages)} pages")
    if any_moved and not update:
        print(UPDATE_HINT)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
