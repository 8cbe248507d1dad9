"""The site in headless Chromium, served from 127.0.0.1 with nothing else
reachable: the page driven as a person drives it, and pointlists.js's
run() compared byte for byte with the native programs of a reference
build; an accessibility audit with axe-core (its axe.min.js named by
AXE_CORE; skipped, and said so, without it). Leaves screenshots in
OUT_DIR (the page at 390x844 and 1366x768, light and dark, among them)
and prints the site's size, the time of one run against a native run, the
audit's findings, a 1 MB input's link and how long a click's point takes
to be shown.

usage: /usr/bin/python3 browser_test.py SITE_DIR NATIVE_BUILD OUT_DIR
Exit 77 (skipped) without Chromium, chromedriver or python3-selenium.
"""
import base64
import functools
import gzip
import http.server
import math
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
import zlib

# Skipped, as the other comparisons with the default build are, when its
# programs are not there to compare with.
for _program in ("convexity/pelvane2", "hull/tarvel", "hull/tarvelw", "pointplot/pointplot"):
    if __name__ == "__main__" and not os.access(os.path.join(sys.argv[2], _program), os.X_OK):
        print(f"SKIPPED: no {os.path.join(sys.argv[2], _program)}: build the default preset first")
        sys.exit(77)

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError as missing:
    print(f"SKIPPED: {missing} (install python3-selenium, run with /usr/bin/python3)")
    sys.exit(77)

CHROMIUM, CHROMEDRIVER = "/usr/bin/chromium", "/usr/bin/chromedriver"
SITE, NATIVE, OUT = (os.path.abspath(p) for p in sys.argv[1:4])

PROGRAMS = {  # input, result, native path in the build
    "pelvane2": ("input1.txt", "output1.txt", "convexity/pelvane2"),
    "tarvel": ("input2.txt", "output2.txt", "hull/tarvel"),
    "tarvelw": ("input.txt", "output.txt", "hull/tarvelw"),
}
NATIVE_PATHS = {**{p: v[2] for p, v in PROGRAMS.items()}, "pointplot": "pointplot/pointplot"}
STOP_TEXT = re.compile(rb"Runtime error ([ \d]{3}) at ([0-9A-F]{8})")
SEEDED_INPUTS = 200
ROUNDS, BATCHES = 5, 20  # timed: ten runs a batch


# ---- the native programs ------------------------------------------------------

def native_run(program, files, args=()):
    """A run in a fresh directory holding exactly the files; tarvelw
    without a display, so that it reports on standard error."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with tempfile.TemporaryDirectory() as work:
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        run = subprocess.run([os.path.join(NATIVE, NATIVE_PATHS[program]), *args], cwd=work,
                             env=env, capture_output=True, timeout=30)
        after = {}
        for name in os.listdir(work):
            with open(os.path.join(work, name), "rb") as f:
                after[name] = f.read()
    return {"exitStatus": run.returncode, "stdout": run.stdout, "stderr": run.stderr,
            "files": after}


def without_location(data):
    """The report with its location blanked, once its format is checked:
    eight hex digits, not all zero."""
    def blank(match):
        if match.group(2) == b"00000000":
            raise AssertionError(f"a zero location in {data!r}")
        return b"Runtime error " + match.group(1) + b" at ????????"
    return STOP_TEXT.sub(blank, data)


def comparable(outcome):
    return {"exitStatus": outcome["exitStatus"],
            "stdout": without_location(outcome["stdout"]),
            "stderr": without_location(outcome["stderr"]),
            "files": outcome["files"]}


# ---- inputs -------------------------------------------------------------------

def number_text(value):
    """A coordinate as the inputs write it: no + in the exponent."""
    return repr(value).replace("e+", "e")


def point_list(points, count=None, line_end="\n"):
    lines = [str(len(points) if count is None else count)]
    lines += [f"{number_text(x)} {number_text(y)}" for x, y in points]
    return (line_end.join(lines) + line_end).encode()


# The worked cases of the hull and the convexity rules; each goes through
# every program.
WORKED_CASES = [
    b"", b"0\n", b"-3\n1 1\n",
    *(point_list(p) for p in [
        [(3, 4)], [(5, 1), (2, 7)], [(1, 1), (1, 1)], [(0, 0), (1, 0), (1, 1), (0, 1)],
        [(0, 0), (0, 1), (1, 1), (1, 0)], [(1, 1), (0, 0), (2, 0), (2, 2), (0, 2)],
        [(0, 0), (1, 0), (2, 0), (1, 2)], [(0, 0), (2, 0), (1, 0), (1, 2)],
        [(2, 2), (0, 0), (3, 3), (1, 1)], [(0, 2), (0, 0), (2, 1)],
        [(0, 1), (0, 0), (0, 2), (2, 1)], [(0, 0), (2, 0), (1, 2), (0, 0)],
        [(0, 0), (2, 0), (1, 0), (1, 2), (0, 0)], [(0, 0), (2, 0), (1, 2), (2, 0)],
        [(0, 0), (2, 0), (2, 0), (1, 2)],
        [(0, 0), (1, 0), (2, 0)], [(0, 0), (1, 1), (3, 3)], [(7, 7), (7, 7), (7, 7)],
        [(0, 0), (1, 0), (2, 0), (2, 2), (0, 2)], [(0, 0), (0, 2), (2, 2), (2, 0), (1, 0)],
        [(0, 0), (1, 0), (1, 1), (0, 1), (0, 0)], [(0, 0), (0, 1), (1, 1), (1, 0), (0, 0)],
        [(0, 0), (2, 0), (1, 1), (2, 2), (0, 2)],
        [(0, 0), (1e200, 0), (1e200, 1e200)],
        [(0, 0), (1, 0), (1, 1), (0, 1)] * 2,
    ]),
    b"1\n1e5120 0\n", b"2\n1e5120 0\n0 0\n", b"2\n0 0\n1,5 2\n", b"1\n1e309 0\n",
    b"3\n0 0\n1e5000 1\n2 2\n", b"101\n", b"100\n", b"99\n", b"$1F\n1 1\n", b"3\n1 1\n",
    b"2\r\n0.005 1.005\r\n-2.675 3\r\n", b"3\n0 0\n2 0\n\x1a1 2\n",
]


def star():
    import math
    corners = [(math.cos(2 * math.pi * k / 5), math.sin(2 * math.pi * k / 5)) for k in range(5)]
    order = [0, 2, 4, 1, 3]
    return [point_list([corners[k] for k in order]), point_list([corners[k] for k in order[::-1]])]


class VariedInputs:
    """Seeded inputs of every shape the reading and the hull rules meet:
    grids with copies and collinear runs, points on one line, long tokens,
    ties at two decimals, the exponent notation's edge, counts in other
    notations or beyond capacity, values at the limits, Ctrl-Z."""

    def __init__(self, seed):
        self.random = random.Random(seed)

    def below(self, n):
        return self.random.randrange(n)

    def digits(self, n):
        return "".join(str(self.below(10)) for _ in range(n))

    def count(self, points):
        if self.below(8) == 0:
            return ["$1F", "x10", "0x0A", "-3", "0", "100", "101", "3.0"][self.below(8)]
        return str(points + (self.below(3) if self.below(6) == 0 else 0))

    def limit(self):
        if self.below(12) == 0:
            return "1x"
        exponents = ["308", "309", "-308", "-324", "-400", "4931", "4932", "4933", "5119",
                     "5120", "-4950"]
        return f"1.{self.digits(self.below(4))}e{exponents[self.below(11)]}"

    def coordinate(self, near_limits):
        sign = "-" if self.below(3) == 0 else ""
        if self.below(3 if near_limits else 300) == 0:
            return sign + self.limit()
        kind = self.below(9)
        d = self.digits
        return sign + [
            lambda: d(1 + self.below(3)),
            lambda: d(1 + self.below(4)) + "." + d(self.below(20)),
            lambda: d(1 + self.below(25)) + "." + d(1 + self.below(45)),
            lambda: "0." + d(17) + "e-" + d(1),
            lambda: d(1 + self.below(2)) + "." + d(2) + "5",
            lambda: "1.329228e36",
            lambda: "." + d(1 + self.below(8)) + "e" + str(self.below(80) - 40),
            lambda: d(1 + self.below(6)) + ".e" + str(self.below(600) - 300),
            lambda: d(1 + self.below(17)) + "e" + str(self.below(40)),
        ][kind]()

    def next(self):
        near_limits = self.below(5) == 0
        points = self.below(12) if near_limits or self.below(3) == 0 else self.below(101)
        text = self.count(points) + "\n"
        line_end = "\r\n" if self.below(4) == 0 else "\n"
        shape = self.below(4)
        for _ in range(points):
            if shape == 0:
                text += f"{self.below(5) - 2} {self.below(5) - 2}"
            elif shape == 1:
                t = self.coordinate(near_limits)
                text += f"{t} {t}"
            else:
                text += f"{self.coordinate(near_limits)} {self.coordinate(near_limits)}"
            text += line_end
        if self.below(20) == 0:
            text += "\x1a5 5\n"
        return text.encode()


def circle():
    """99 points on a circle listed clockwise: each hull pass accepts one."""
    import math
    lines = ["99"] + ["%.17g %.17g" % (1000 * math.cos(-2 * math.pi * i / 99),
                                       1000 * math.sin(-2 * math.pi * i / 99)) for i in range(99)]
    return ("\r\n".join(lines) + "\r\n").encode()


# ---- the server and the browser ----------------------------------------------

class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".mjs": "text/javascript", ".svg": "image/svg+xml",
                      ".txt": "text/plain"}
    missing = []

    def log_message(self, *args):
        pass

    def send_error(self, code, *args, **kwargs):
        SiteHandler.missing.append((code, self.path))
        super().send_error(code, *args, **kwargs)


def start_server():
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(SiteHandler, directory=SITE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                 "--window-size=1200,1000", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-default-apps",
                 "--disable-extensions", "--force-color-profile=srgb",
                 # Nothing but the site's own server can be reached.
                 "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                 "--proxy-server=http://127.0.0.1:9", "--proxy-bypass-list=<-loopback>;127.0.0.1"]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_script_timeout(600)
    return driver


# ---- run() in the page ----------------------------------------------------------

RUN_CASES_SCRIPT = """
const [cases, done] = arguments;
const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const encode = (bytes) => {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
import("/pointlists.js").then(async ({ run }) => {
  const outcomes = [];
  for (const c of cases) {
    const files = {};
    for (const [name, data] of Object.entries(c.files)) files[name] = decode(data);
    try {
      const r = await run(c.program, { files, args: c.args });
      const after = {};
      for (const [name, data] of r.files) if (data instanceof Uint8Array) after[name] = encode(data);
      outcomes.push({ exitStatus: r.exitStatus, stdout: encode(r.stdout),
                      stderr: encode(r.stderr), files: after });
    } catch (e) {
      outcomes.push({ error: String((e && e.stack) || e) });
    }
  }
  done(outcomes);
}, (e) => done([{ error: String(e) }]));
"""

# The page's clock ticks in 0.1 ms steps, so runs are timed ten at a time.
TIME_RUNS_SCRIPT = """
const [input, batches, done] = arguments;
const bytes = Uint8Array.from(atob(input), (c) => c.charCodeAt(0));
import("/pointlists.js").then(async ({ run }) => {
  const times = [];
  for (let i = 0; i < batches + 1; ++i) {
    const start = performance.now();
    for (let j = 0; j < 10; ++j) {
      const r = await run("tarvel", { files: { "input2.txt": bytes } });
      if (r.exitStatus !== 0) return done({ error: "exit status " + r.exitStatus });
    }
    if (i >= 1) times.push((performance.now() - start) / 10);
  }
  done({ times });
}, (e) => done({ error: String(e) }));
"""


def b64(data):
    return base64.b64encode(data).decode()


def web_runs(driver, cases):
    """Each case (program, files, args) through run(), in one script."""
    sent = [{"program": p, "files": {k: b64(v) for k, v in f.items()}, "args": list(a)}
            for p, f, a in cases]
    outcomes = []
    for outcome in driver.execute_async_script(RUN_CASES_SCRIPT, sent):
        if "error" in outcome:
            outcomes.append(outcome)
            continue
        outcomes.append({"exitStatus": outcome["exitStatus"],
                         "stdout": base64.b64decode(outcome["stdout"]),
                         "stderr": base64.b64decode(outcome["stderr"]),
                         "files": {k: base64.b64decode(v) for k, v in outcome["files"].items()}})
    return outcomes


# ---- the checks -----------------------------------------------------------------

class Checks:
    def __init__(self, driver, base):
        self.driver, self.base = driver, base
        self.passed, self.failed = [], []

    def check(self, name, function):
        self.driver.get_log("browser")  # what came before is not this check's
        try:
            function()
            errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
            assert not errors, f"the browser's console: {errors}"
            assert not SiteHandler.missing, f"the server answered {SiteHandler.missing}"
            self.passed.append(name)
            print(f"PASS {name}", flush=True)
        except Exception:
            self.failed.append(name)
            print(f"FAIL {name}\n{traceback.format_exc()}", flush=True)
            SiteHandler.missing.clear()


def element(driver, css):
    return driver.find_element(By.CSS_SELECTOR, css)


def text_of(driver, css):
    return element(driver, css).get_property("textContent")


def runs_shown(driver):
    return int(element(driver, "#outcome").get_attribute("data-runs") or 0)


def wait_for_runs(driver, count, timeout=30):
    WebDriverWait(driver, timeout).until(lambda d: runs_shown(d) >= count)


def open_page(driver, url):
    driver.get("about:blank")
    driver.get(url)
    wait_for_runs(driver, 1)


def type_input(driver, data):
    area = element(driver, "#input")
    area.clear()
    area.send_keys(data.decode())


def press_run(driver):
    before = runs_shown(driver)
    element(driver, "#run").click()
    return before


def download_bytes(driver):
    link = element(driver, "#download")
    data = driver.execute_async_script(
        "const [href, done] = arguments;"
        "fetch(href).then((r) => r.arrayBuffer()).then((b) => {"
        "  let t = ''; for (const c of new Uint8Array(b)) t += String.fromCharCode(c);"
        "  done(btoa(t)); });", link.get_attribute("href"))
    return link.get_attribute("download"), base64.b64decode(data)


def shown_console(stdout):
    """The console report as the page shows it: the zero byte as NUL."""
    return without_location(stdout).decode().replace("\0", "NUL")


def linked(driver):
    """The program and the input bytes that the page's address holds:
    deflated in base64url after z=, or plain after input=."""
    fields = dict(part.split("=", 1) for part in
                  driver.execute_script("return location.hash")[1:].split("&") if "=" in part)
    if "z" in fields:
        packed = fields["z"] + "=" * (-len(fields["z"]) % 4)
        return fields["program"], zlib.decompress(base64.urlsafe_b64decode(packed), -15)
    if "input" in fields:
        return fields["program"], urllib.parse.unquote_to_bytes(fields["input"])
    return fields.get("program"), None


def page_location_free(text):
    return re.sub(r"at ([0-9A-F]{8})", lambda m: "at ????????", text)


PAGE_INPUTS = {
    "pelvane2": b"5\n0 0\n2 0\n1 1\n2 2\n0 2\n",
    "tarvel": b"5\n1 1\n0 0\n2 0\n2 2\n0 2\n",
    "tarvelw": b"5\n0 0\n2 0\n1 0\n1 2\n0 0\n",
}
BAD_INPUT = b"2\n0 0\n1,5 2\n"


def check_each_program(driver, program):
    input_name, result_name, _ = PROGRAMS[program]
    Select(element(driver, "#program")).select_by_value(program)
    option = element(driver, f"#program option[value='{program}']").text
    assert input_name in option and result_name in option, option
    data = PAGE_INPUTS[program]
    type_input(driver, data)
    assert text_of(driver, "#count").startswith(f"{len(data)} bytes"), text_of(driver, "#count")
    before = press_run(driver)
    wait_for_runs(driver, before + 1)
    expected = native_run(program, {input_name: data})
    assert expected["exitStatus"] == 0
    assert text_of(driver, "#result") == expected["files"][result_name].decode()
    assert text_of(driver, "#status").startswith("Exit status 0"), text_of(driver, "#status")
    name, downloaded = download_bytes(driver)
    assert (name, downloaded) == (result_name, expected["files"][result_name])
    console = text_of(driver, "#console")
    if program == "tarvelw":
        assert "no console" in console, console
    else:
        assert "prints nothing" in console, console
    assert driver.find_elements(By.CSS_SELECTOR, "#picture svg .outline"), "no outline in #picture"
    check_diagnosis(driver, input_name, data)  # the check runs beside a complete run too


def check_console_stop(driver, program):
    input_name, result_name, _ = PROGRAMS[program]
    Select(element(driver, "#program")).select_by_value(program)
    type_input(driver, BAD_INPUT)
    before = press_run(driver)
    wait_for_runs(driver, before + 1)
    expected = native_run(program, {input_name: BAD_INPUT})
    console = text_of(driver, "#console")
    assert page_location_free(console).startswith(shown_console(expected["stdout"])), console
    assert STOP_TEXT.search(console.encode()), console
    assert text_of(driver, "#status").startswith(f"Exit status {expected['exitStatus']}:")
    assert f"No {result_name}" in text_of(driver, "#result")
    check_diagnosis(driver, input_name, BAD_INPUT)
    # pointplot reads the input as the programs do, and stops on it too.
    picture = text_of(driver, "#picture")
    assert picture.startswith(f"No picture: pointplot: {input_name}: a count or coordinate"), picture


PLAIN_COUNT = re.compile(r"[^:]+:\d+:\d+: count [^:]*: \S+ reads \d+ (points|vertices)$")


def check_diagnosis(driver, input_name, data):
    """What pointplot --check finds, line by line, under a stop or beside a
    complete run; beside a complete run nothing when it only names the
    count."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, input_name), "wb") as f:
            f.write(data)
        check = subprocess.run([os.path.join(NATIVE, "pointplot/pointplot"), "--check", input_name],
                               cwd=work, capture_output=True)
    findings = [line for line in check.stdout.decode().splitlines()
                if re.match(r"[^:]+:\d+:\d+: ", line)]
    if check.returncode == 0 and all(PLAIN_COUNT.match(line) for line in findings):
        findings = []
    WebDriverWait(driver, 10).until(lambda d: text_of(d, "#diagnosis") != "")
    WebDriverWait(driver, 10).until(
        lambda d: len(d.find_elements(By.CSS_SELECTOR, "#diagnosis li")) == len(findings))
    shown = [e.get_property("textContent")
             for e in driver.find_elements(By.CSS_SELECTOR, "#diagnosis li")]
    assert shown == findings, (shown, findings)
    return findings


def dialog_open(driver):
    return element(driver, "dialog#error").get_property("open")


def check_windowed_stop(driver, screenshot):
    Select(element(driver, "#program")).select_by_value("tarvelw")
    type_input(driver, BAD_INPUT)
    expected = native_run("tarvelw", {"input.txt": BAD_INPUT})
    line = without_location(expected["stderr"]).decode()
    assert line.startswith("Error: ") and line.endswith("\n"), line
    dismissals = [("the OK button", lambda: element(driver, "#error button").click()),
                  ("Enter", lambda: ActionChains(driver).send_keys(Keys.ENTER).perform()),
                  ("Escape", lambda: ActionChains(driver).send_keys(Keys.ESCAPE).perform())]
    for how, dismiss in dismissals:
        before = press_run(driver)
        WebDriverWait(driver, 30).until(dialog_open)
        box = element(driver, "dialog#error")
        assert box.find_element(By.CSS_SELECTOR, ".caption").text == "Error"
        text = box.find_element(By.CSS_SELECTOR, "#error-text").get_property("textContent")
        assert len(text) == 29, text
        assert without_location(text.encode()).decode() == line[len("Error: "):-1], text
        assert len(box.find_elements(By.TAG_NAME, "button")) == 1
        time.sleep(0.3)  # the status must keep waiting
        assert text_of(driver, "#status") == "", f"status shown under the box: {text_of(driver, '#status')}"
        assert runs_shown(driver) == before
        assert text_of(driver, "#result") == "", "a result under the box"
        if screenshot:
            driver.save_screenshot(os.path.join(OUT, "page-dialog.png"))
            screenshot = False
        dismiss()
        WebDriverWait(driver, 10).until(lambda d: not dialog_open(d))
        wait_for_runs(driver, before + 1)
        status = text_of(driver, "#status")
        assert status.startswith(f"Exit status {expected['exitStatus']}:"), f"after {how}: {status}"
    assert check_diagnosis(driver, "input.txt", BAD_INPUT), "pointplot --check found nothing"


def picture_geometry(driver):
    return driver.execute_script("""
        const svg = document.querySelector('#picture svg');
        const r = svg.getBoundingClientRect();
        const n = (a) => Number(svg.getAttribute('data-' + a));
        return {left: r.left, top: r.top, width: r.width, height: r.height,
                viewWidth: svg.viewBox.baseVal.width, viewHeight: svg.viewBox.baseVal.height,
                minX: n('min-x'), maxY: n('max-y'), scale: n('scale'), margin: n('margin')};""")


def counted_points(data):
    """The count and the points' lines as typed: one point per line."""
    lines = data.decode().replace("\r", "").strip("\n").split("\n")
    return int(lines[0]), [tuple(float(v) for v in line.split()[:2]) for line in lines[1:]]


def check_picture_click(driver):
    Select(element(driver, "#program")).select_by_value("tarvel")
    type_input(driver, PAGE_INPUTS["tarvel"])
    before = press_run(driver)
    wait_for_runs(driver, before + 1)
    svg = element(driver, "#picture svg")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", svg)
    g = picture_geometry(driver)
    # Near the top right corner, beyond every point: a new hull corner.
    to_client = g["width"] / g["viewWidth"]
    place = (g["viewWidth"] - 15, 15)
    dx = round(place[0] * to_client - g["width"] / 2)
    dy = round(place[1] * to_client - g["height"] / 2)
    before = runs_shown(driver)
    ActionChains(driver).move_to_element_with_offset(svg, dx, dy).click().perform()
    wait_for_runs(driver, before + 1)
    clicked = ((dx + g["width"] / 2) / to_client, (dy + g["height"] / 2) / to_client)
    expected = (g["minX"] + (clicked[0] - g["margin"]) / g["scale"],
                g["maxY"] - (clicked[1] - g["margin"]) / g["scale"])
    count, points = counted_points(element(driver, "#input").get_property("value").encode())
    assert count == 6 and len(points) == 6, (count, points)
    one_pixel = 1.5 / (to_client * g["scale"]) + 0.005
    assert all(abs(a - b) <= one_pixel for a, b in zip(points[-1], expected)), (points, expected)
    assert "count 6" in text_of(driver, "#count"), text_of(driver, "#count")
    added = "%.2f %.2f" % points[-1]
    assert added in text_of(driver, "#result"), text_of(driver, "#result")
    assert linked(driver) == ("tarvel", element(driver, "#input").get_property("value").encode())
    # The same from the keyboard: the cross stays where the click was, in
    # the new picture's frame, and moves by 10 of its units a key.
    g = picture_geometry(driver)
    driver.execute_script("document.getElementById('picture').focus()")
    ActionChains(driver).send_keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT, Keys.ARROW_DOWN,
                                   Keys.ENTER).perform()
    wait_for_runs(driver, before + 2)
    count, points = counted_points(element(driver, "#input").get_property("value").encode())
    assert count == 7 and len(points) == 7, (count, points)
    steps = (-2 * 10 / g["scale"], -10 / g["scale"])
    moved = tuple(a + b for a, b in zip(expected, steps))
    assert all(abs(a - b) <= 0.006 for a, b in zip(points[-1], moved)), (points, moved)


def check_shared_link(driver):
    # A lone CR ends no line: the count line swallows "5 5", which a text
    # area would have turned into a point; the link keeps the bytes.
    data = b"3\r5 5\n0 0\n2 0\n1 2\n"
    url = f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}"
    open_page(driver, url)
    expected = native_run("tarvel", {"input2.txt": data})
    assert element(driver, "#program").get_property("value") == "tarvel"
    assert text_of(driver, "#count").startswith(f"{len(data)} bytes")
    assert text_of(driver, "#result") == expected["files"]["output2.txt"].decode()
    # A link made by the page opens the same run.
    Select(element(driver, "#program")).select_by_value("pelvane2")
    type_input(driver, PAGE_INPUTS["pelvane2"])
    before = press_run(driver)
    wait_for_runs(driver, before + 1)
    self_url = driver.current_url
    open_page(driver, self_url)
    assert element(driver, "#program").get_property("value") == "pelvane2"
    assert element(driver, "#input").get_property("value").encode() == PAGE_INPUTS["pelvane2"]
    assert text_of(driver, "#result") == "no\r\n", text_of(driver, "#result")


def check_ctrl_enter_and_examples(driver):
    open_page(driver, driver.base)
    for program, (input_name, _, _) in PROGRAMS.items():
        Select(element(driver, "#program")).select_by_value(program)
        with open(os.path.join(SITE, "examples", program, input_name), "rb") as f:
            example = f.read()
        # A text area holds CR LF as LF; the byte count shows the file's own.
        shown = example.decode().replace("\r\n", "\n")
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.ID, "input").get_property("value") == shown)
        assert text_of(driver, "#count").startswith(f"{len(example)} bytes")
    before = runs_shown(driver)
    element(driver, "#input").send_keys(Keys.CONTROL, Keys.ENTER)
    wait_for_runs(driver, before + 1)


def check_labels_and_schemes(driver):
    unlabelled = driver.execute_script("""
        return [...document.querySelectorAll('select, textarea, input, button')]
          .filter((c) => !(c.labels && c.labels.length) && !c.textContent.trim()
                         && !c.getAttribute('aria-label'))
          .map((c) => c.outerHTML);""")
    assert not unlabelled, unlabelled
    assert "same bytes" in text_of(driver, "header")
    colours = {}
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        colours[scheme] = driver.execute_script(
            "return getComputedStyle(document.body).backgroundColor")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    assert colours["light"] != colours["dark"], colours


def check_hull_screenshot(driver):
    open_page(driver, driver.base)  # tarvel on its shipped example
    assert element(driver, "#program").get_property("value") == "tarvel"
    assert text_of(driver, "#status").startswith("Exit status 0")
    # The whole page in one picture, then the window as it was.
    size = driver.get_window_size()
    chrome = driver.execute_script("return window.outerHeight - window.innerHeight")
    height = driver.execute_script("return document.documentElement.scrollHeight")
    driver.set_window_size(size["width"], height + chrome)
    try:
        driver.save_screenshot(os.path.join(OUT, "page-hull.png"))
    finally:
        driver.set_window_size(size["width"], size["height"])


# ---- the page as people use it ----------------------------------------------------

def emulate(driver, width, height, scheme=None):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": scheme or "light"}]})


def stop_emulating(driver):
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def choose_and_run(driver, program, data):
    Select(element(driver, "#program")).select_by_value(program)
    type_input(driver, data)
    before = press_run(driver)
    wait_for_runs(driver, before + 1)


def horizontal_overflow(driver):
    return driver.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")


def check_phone_width(driver):
    try:
        emulate(driver, 390, 844)
        open_page(driver, driver.base)
        for program in PROGRAMS:
            Select(element(driver, "#program")).select_by_value(program)
            assert horizontal_overflow(driver) <= 0, f"{program}: {horizontal_overflow(driver)} px too wide"
        choose_and_run(driver, "tarvel", BAD_INPUT)  # a console report in its pre
        assert horizontal_overflow(driver) <= 0, f"a stop: {horizontal_overflow(driver)} px too wide"
        # The columns keep their size whichever program is chosen.
        for width, height in ((390, 844), (1366, 768)):
            emulate(driver, width, height)
            widths = set()
            for program in PROGRAMS:
                Select(element(driver, "#program")).select_by_value(program)
                widths.add(driver.execute_script("return document.getElementById('form').offsetWidth"))
            assert len(widths) == 1, (width, widths)
    finally:
        stop_emulating(driver)


def check_screenshots(driver):
    try:
        for width, height in ((390, 844), (1366, 768)):
            for scheme in ("light", "dark"):
                emulate(driver, width, height, scheme)
                open_page(driver, driver.base)
                driver.save_screenshot(os.path.join(OUT, f"page-{width}x{height}-{scheme}.png"))
    finally:
        stop_emulating(driver)


def check_crafted_names(driver):
    for name in ("__proto__", "constructor", "toString", "hasOwnProperty", "foo"):
        open_page(driver, f"{driver.base}#program={name}&input=3%0A0%200")
        assert element(driver, "#program").get_property("value") == "tarvel", name
        assert element(driver, "#input").get_property("value") != "", name
        assert text_of(driver, "#status").startswith("Exit status 0"), (name, text_of(driver, "#status"))


def check_unknown_name_said(driver):
    for name in ("foo", "toString"):
        open_page(driver, f"{driver.base}#program={name}&input=3%0A0%200")
        notices = driver.find_elements(By.CSS_SELECTOR, "header [role='alert']")
        assert notices and f'"{name}"' in notices[0].text, name


def check_program_only_address(driver):
    # The page writes such an address for an input too large for a link.
    for program in PROGRAMS:
        open_page(driver, f"{driver.base}#program={program}")
        assert element(driver, "#program").get_property("value") == program
        assert driver.execute_script("return location.hash") == f"#program={program}"
        assert f"names {program} only" in text_of(driver, "#page-notice"), text_of(driver, "#page-notice")


def check_switching_program(driver):
    open_page(driver, driver.base)  # tarvel on its example, run
    typed = PAGE_INPUTS["tarvel"]
    choose_and_run(driver, "tarvel", typed)
    assert text_of(driver, "#result") != ""
    Select(element(driver, "#program")).select_by_value("pelvane2")
    WebDriverWait(driver, 10).until(lambda d: linked(d)[0] == "pelvane2")
    assert linked(driver) == ("pelvane2", typed), linked(driver)
    assert text_of(driver, "#result-name") == "output1.txt"
    assert text_of(driver, "#result") == "", f"tarvel's result under pelvane2: {text_of(driver, '#result')}"
    assert not element(driver, "#download").is_displayed()
    assert not driver.find_elements(By.CSS_SELECTOR, "#picture svg"), "tarvel's picture under pelvane2"
    # tarvelw's box stands over no picture of another list.
    choose_and_run(driver, "tarvel", PAGE_INPUTS["tarvel"])
    Select(element(driver, "#program")).select_by_value("tarvelw")
    type_input(driver, BAD_INPUT)
    before = press_run(driver)
    WebDriverWait(driver, 30).until(dialog_open)
    assert not driver.find_elements(By.CSS_SELECTOR, "#picture svg"), "the last picture under the box"
    element(driver, "#error button").click()
    wait_for_runs(driver, before + 1)


def picture_click(driver, fraction_x, fraction_y):
    """A click at a fraction of the picture's plot area; the client place."""
    svg = element(driver, "#picture svg")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", svg)
    g = picture_geometry(driver)
    to_client = g["width"] / g["viewWidth"]
    # A mouse event's place is in whole pixels.
    x = round(g["left"] + (g["margin"] + fraction_x * 600) * to_client)
    y = round(g["top"] + (g["margin"] + fraction_y * (g["viewHeight"] - 2 * g["margin"] - 26)) * to_client)
    before = runs_shown(driver)
    for kind in ("mousePressed", "mouseReleased"):
        driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
    wait_for_runs(driver, before + 1)
    # In the picture's units, apart from the page's layout moving after.
    return (x - g["left"]) / to_client, (y - g["top"]) / to_client, 1 / to_client


def last_circle(driver):
    return driver.execute_script("""
        const c = [...document.querySelectorAll('#picture svg .points circle')].pop();
        return [Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))];""")


CLICK_CASES = [  # input, clicks as fractions of the plot area
    (b"0\n", [(0.3, 0.3), (0.6, 0.35), (0.45, 0.7)]),
    (b"3\n0 0\n0.01 0\n0 0.01\n", [(0.2, 0.6)]),
    (b"3\n0 0\n1e-300 0\n0 1e-300\n", [(0.25, 0.55)]),
    (b"3\n0 0\n1e300 0\n0 1e300\n", [(0.2, 0.7)]),
]


def check_click_lands(driver):
    for data, clicks in CLICK_CASES:
        open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
        heights = set()
        for i, (fx, fy) in enumerate(clicks):
            x, y, pixel = picture_click(driver, fx, fy)
            drawn = last_circle(driver)
            assert abs(drawn[0] - x) <= pixel and abs(drawn[1] - y) <= pixel, (data, i, (x, y), drawn)
            heights.add(picture_geometry(driver)["viewHeight"])
        count, points = counted_points(element(driver, "#input").get_property("value").encode())
        assert count == len(points) and len(set(points)) == len(points), (data, points)
        assert len(heights) == 1, f"the frame changed while adding points: {heights}"


def check_count_hint(driver):
    # The hint against the program's own reading: a count it stops on is
    # named as such, and a click still adds a point.
    tokens = ["$FFFFFFFF", "-$FFFFFFFF", "2147483647", "2147483648", "-2147483648", "$100000000",
              "$0FFFFFFF", "0x7FFFFFFF", "0" * 32 + "3", "+3", "3.0", "x", "99", "100", "101"]
    for program, token in [(p, t) for p in ("tarvel", "pelvane2") for t in tokens]:
        data = f"{token}\n0 0\n2 0\n1 2\n".encode()
        open_page(driver, f"{driver.base}#program={program}&input={urllib.parse.quote(data, safe='')}")
        hint = text_of(driver, "#count")
        status = native_run(program, {PROGRAMS[program][0]: data})["exitStatus"]
        assert ("stops with 106" in hint) == (status == 106), (token, hint, status)
        assert ("stops with 201" in hint) == (status == 201), (token, hint, status)
        if token == "$FFFFFFFF":
            assert "a count of -1" in hint, hint
        # A click adds a point where the count leaves room for one.
        if driver.find_elements(By.CSS_SELECTOR, "#picture svg") and \
                "no more" not in text_of(driver, "#picture-limit"):
            picture_click(driver, 0.5, 0.5)


def check_long_links(driver, figures):
    rng = random.Random(20261225)
    lines = ["100"] + ["%.17g %.17g" % (rng.uniform(-1e4, 1e4), rng.uniform(-1e4, 1e4))
                       for _ in range(30000)]
    text = ("\n".join(lines) + "\n").encode()[:1 << 20]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "input2.txt")
        with open(path, "wb") as f:
            f.write(text)
        open_page(driver, driver.base)
        before = runs_shown(driver)
        element(driver, "#file").send_keys(path)
        WebDriverWait(driver, 10).until(lambda d: text_of(d, "#count").startswith(f"{len(text)} bytes"))
        element(driver, "#run").click()
        wait_for_runs(driver, before + 1)
        url = driver.current_url
        start = time.perf_counter()
        open_page(driver, url)
        figures["reopen"] = (len(text), len(url), time.perf_counter() - start)
        assert linked(driver) == ("tarvel", text)
        assert text_of(driver, "#count").startswith(f"{len(text)} bytes")
        expected = native_run("tarvel", {"input2.txt": text})
        assert text_of(driver, "#result") == expected["files"]["output2.txt"].decode()
        assert element(driver, "#link-too-long").get_property("hidden")
        # Random bytes do not compress: no link, and the file to download.
        with open(path, "wb") as f:
            f.write(rng.randbytes(1 << 20))
        before = runs_shown(driver)
        element(driver, "#file").send_keys(path)
        WebDriverWait(driver, 10).until(lambda d: "not text" in text_of(d, "#input-notes"))
        element(driver, "#run").click()
        wait_for_runs(driver, before + 1)
        assert not element(driver, "#link-too-long").get_property("hidden")
        assert linked(driver) == ("tarvel", None) and len(driver.current_url) < 100, driver.current_url[:200]
        assert element(driver, "#input-download").get_attribute("download") == "input2.txt"


INPUT_NOTES = [  # bytes, the note's word, whether the check warns on a complete run
    (b"4\r0 0\r2 0\r2 2\r0 2\r", "lone CR", True),
    (b"\xef\xbb\xbf3\n0 0\n2 0\n1 2\n", "byte-order mark", False),
    (b"3\n0 0\x00\n2 0\n1 2\n", "zero byte", False),
    (b"3\n0 0\n2 0\n1 2\nextra\n", None, True),
]


def check_silent_traps(driver):
    for data, word, complete in INPUT_NOTES:
        open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
        findings = check_diagnosis(driver, "input2.txt", data)
        assert bool(findings) == (complete or not text_of(driver, "#status").startswith("Exit status 0"))
        if word:
            assert word in text_of(driver, "#input-notes"), (word, text_of(driver, "#input-notes"))
        if complete:
            assert text_of(driver, "#status").startswith("Exit status 0")
            heading = element(driver, "#diagnosis p")
            assert "warning" in heading.get_attribute("class"), heading.get_attribute("outerHTML")


def check_undo(driver):
    data = PAGE_INPUTS["tarvel"]
    open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
    area = element(driver, "#input")
    # Ctrl+Z in the text area takes back a click's point, and so does Undo.
    picture_click(driver, 0.9, 0.1)
    assert area.get_property("value").encode() != data
    before = runs_shown(driver)
    area.send_keys(Keys.CONTROL, "z")
    wait_for_runs(driver, before + 1, timeout=5)
    assert area.get_property("value").encode() == data, area.get_property("value")
    picture_click(driver, 0.9, 0.1)
    before = runs_shown(driver)
    element(driver, "#undo").click()
    wait_for_runs(driver, before + 1)
    assert area.get_property("value").encode() == data and linked(driver)[1] == data
    before = runs_shown(driver)
    element(driver, "#clear").click()
    wait_for_runs(driver, before + 1)
    assert area.get_property("value") == ""
    before = runs_shown(driver)
    element(driver, "#undo").click()
    wait_for_runs(driver, before + 1)
    assert area.get_property("value").encode() == data
    # Full: the page says so, and a click adds nothing.
    full = point_list([(i, i * i % 7) for i in range(100)])
    open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(full, safe='')}")
    assert "no more" in text_of(driver, "#picture-limit"), text_of(driver, "#picture-limit")
    element(driver, "#picture svg").click()
    time.sleep(0.3)
    assert element(driver, "#input").get_property("value").encode() == full


def contrast(a, b):
    def luminance(colour):
        channels = [int(v) / 255 for v in re.findall(r"[\d.]+", colour)[:3]]
        channels = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2]
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def check_focus_and_keys(driver):
    try:
        for scheme in ("light", "dark"):
            emulate(driver, 1366, 768, scheme)
            open_page(driver, driver.base)
            element(driver, "#input").click()
            ActionChains(driver).send_keys(Keys.TAB).perform()  # the keyboard shows the ring
            colours = driver.execute_script("""
                const f = document.activeElement;
                return [f.id, getComputedStyle(f).outlineColor,
                        getComputedStyle(f.closest('.panel')).backgroundColor,
                        getComputedStyle(document.body).backgroundColor];""")
            for background in colours[2:]:
                assert contrast(colours[1], background) >= 3, (scheme, colours)
    finally:
        stop_emulating(driver)
    # Space adds nothing; Enter twice at one place adds one point; the
    # cross's place is written out.
    data = PAGE_INPUTS["tarvel"]
    open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
    driver.execute_script("document.getElementById('picture').focus()")
    ActionChains(driver).send_keys(Keys.ARROW_UP, " ").perform()
    time.sleep(0.3)
    assert element(driver, "#input").get_property("value").encode() == data
    assert re.match(r"Cross at x -?[\d.e-]+, y -?[\d.e-]+\.", text_of(driver, "#cross-place"))
    before = runs_shown(driver)
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    wait_for_runs(driver, before + 1)
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    time.sleep(0.3)
    count, points = counted_points(element(driver, "#input").get_property("value").encode())
    assert count == 6 and len(points) == 6, points


def manual_has(driver, href):
    """Whether the manual page and the anchor that a link names exist."""
    return driver.execute_async_script("""
        const [href, done] = arguments;
        const url = new URL(href, location.href);
        fetch(url).then((r) => r.text()).then((html) => {
          const page = new DOMParser().parseFromString(html, 'text/html');
          done(url.hash === '' || page.getElementById(url.hash.slice(1)) !== null);
        }, () => done(false));""", href)


def check_manual_and_buttons(driver):
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": driver.base.rstrip("/"),
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    open_page(driver, driver.base)
    for program, manual in (("pelvane2", "pelvane2"), ("tarvel", "tarvel"), ("tarvelw", "tarvel")):
        Select(element(driver, "#program")).select_by_value(program)
        link = element(driver, "#manual-link").get_attribute("href")
        assert link.endswith(f"manual/{manual}.html") and manual_has(driver, link), link
    # Each stop's number leads to its line, and the location to its paragraph.
    for data, status in ((BAD_INPUT, 106), (b"101\n", 201), (b"1\n1e309 0\n", 205)):
        choose_and_run(driver, "tarvel", data)
        link = element(driver, "#status a").get_attribute("href")
        assert link.endswith(f"#status-{status}") and manual_has(driver, link), link
        location = element(driver, "#location-help a").get_attribute("href")
        assert element(driver, "#location-help").is_displayed() and manual_has(driver, location), location
    assert "." in text_of(driver, "#decimal-hint")
    choose_and_run(driver, "tarvel", PAGE_INPUTS["tarvel"])
    copied = {}
    for button, expected in (("#copy-result", text_of(driver, "#result")), ("#copy-link", driver.current_url)):
        element(driver, button).click()
        copied[button] = driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('failed: ' + e))")
        assert copied[button] == expected, (button, copied[button][:100], expected[:100])
    # The picture's file is pointplot's own picture.
    link = element(driver, "#picture-download")
    data = driver.execute_async_script(
        "fetch(arguments[0]).then((r) => r.text()).then(arguments[1])", link.get_attribute("href"))
    result = native_run("tarvel", {"input2.txt": PAGE_INPUTS["tarvel"]})["files"]["output2.txt"]
    plot = native_run("pointplot", {"input2.txt": PAGE_INPUTS["tarvel"], "output2.txt": result},
                      ("input2.txt", "output2.txt"))
    assert link.get_attribute("download").endswith(".svg") and data.encode() == plot["stdout"]
    # pelvane2's vertices carry their numbers in input order.
    choose_and_run(driver, "pelvane2", PAGE_INPUTS["pelvane2"])
    numbers = [e.get_property("textContent") for e in
               driver.find_elements(By.CSS_SELECTOR, "#picture svg .vertex-numbers text")]
    assert numbers == [str(i) for i in range(1, 6)], numbers


def check_audit(driver, report):
    axe = os.environ.get("AXE_CORE", "")
    if not os.path.exists(axe):
        report.append(f"skipped: no axe-core at {axe!r} "
                      "(npm install --prefix build/web/test-tools axe-core@4)")
        return
    with open(axe) as f:
        source = f.read()
    pages = [("page", driver.base), ("manual", driver.base + "manual/tarvel.html"),
             ("page mid-edit", driver.base + "#program=nosuch")]
    serious = []
    try:
        for scheme in ("light", "dark"):
            for name, url in pages:
                emulate(driver, 1366, 768, scheme)
                if name == "page":
                    open_page(driver, url)
                    choose_and_run(driver, "tarvel", BAD_INPUT)  # every part shown
                elif name == "page mid-edit":
                    # A link's notice, a stale run, the repairs and one's preview.
                    open_page(driver, url)
                    driver.execute_script(  # as a paste: typing a tab moves the focus
                        "const area = document.getElementById('input'); area.value = arguments[0];"
                        "area.dispatchEvent(new Event('input', {bubbles: true}))", "x\ty\n0\t0\n2,5\t0\n1\t2,5\n")
                    element(driver, "#fixes button[data-repair='header']").click()
                else:
                    driver.get(url)
                driver.execute_script(source)
                found = driver.execute_async_script(
                    "axe.run(document).then((r) => arguments[0](r.violations.map((v) =>"
                    " ({id: v.id, impact: v.impact, nodes: v.nodes.length,"
                    "   targets: v.nodes.slice(0, 3).map((n) => n.target.join(' '))}))))")
                report.append(f"{name}, {scheme}: {len(found)} findings" +
                              "".join(f"\n    {v['impact']} {v['id']} ({v['nodes']}): {v['targets']}"
                                      for v in found))
                serious += [(name, scheme, v) for v in found if v["impact"] in ("serious", "critical")]
    finally:
        stop_emulating(driver)
    assert not serious, serious


def click_timings(driver):
    """How long a click takes to show its point, on the 99-point circle:
    from the click to the run shown whole; each point taken back again."""
    data = circle()
    open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
    times = []
    for _ in range(50):
        svg = element(driver, "#picture svg")
        times.append(driver.execute_async_script("""
            const [svg, done] = arguments;
            const outcome = document.getElementById('outcome');
            const runs = Number(outcome.dataset.runs);
            const r = svg.getBoundingClientRect();
            const start = performance.now();
            svg.dispatchEvent(new MouseEvent('click', {bubbles: true,
              clientX: r.left + r.width / 2, clientY: r.top + r.height / 2}));
            new MutationObserver((_, observer) => {
              if (Number(outcome.dataset.runs) <= runs) return;
              observer.disconnect();
              done(performance.now() - start);
            }).observe(outcome, {attributes: true, attributeFilter: ['data-runs']});""", svg))
        before = runs_shown(driver)
        element(driver, "#undo").click()
        wait_for_runs(driver, before + 1)
    return statistics.median(times)


# ---- the page as people use it: large inputs, mistakes, touch -------------------

def large_input(points):
    rng = random.Random(points)
    lines = [str(points)] + [f"{rng.randrange(-99999, 99999)} {rng.randrange(-99999, 99999)}"
                             for _ in range(points)]
    return ("\n".join(lines) + "\n").encode()


def open_file(driver, path, size):
    """The file through the file input, until its count line shows."""
    element(driver, "#file").send_keys(path)
    WebDriverWait(driver, 120).until(lambda d: text_of(d, "#count").startswith(f"{size} bytes"))


# A keystroke in the text area, at the end of the count line: from the
# key to the next frame after its handlers ran.
KEYSTROKE_SCRIPT = """
const [done] = arguments;
const area = document.getElementById('input');
const at = area.value.indexOf('\\n');
area.focus();
area.setSelectionRange(at, at);
const start = performance.now();
document.execCommand('insertText', false, '0');
requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
"""


def first_run_ms(driver):
    """From the navigation's start to the first run shown whole."""
    driver.get("about:blank")
    driver.get(driver.base)
    return driver.execute_async_script("""
        const [done] = arguments;
        const wait = () => document.getElementById('outcome').dataset.runs
          ? done(performance.now()) : requestAnimationFrame(wait);
        wait();""")


def keystroke_ms(driver, times=5):
    return statistics.median(driver.execute_async_script(KEYSTROKE_SCRIPT) for _ in range(times))


def check_large_input(driver, figures):
    with tempfile.TemporaryDirectory() as work:
        for megabytes, points in ((2, 200000), (10, 1050000)):
            data = large_input(points)
            path = os.path.join(work, "input2.txt")
            with open(path, "wb") as f:
                f.write(data)
            open_page(driver, driver.base)
            start = time.perf_counter()
            open_file(driver, path, len(data))
            shown = time.perf_counter() - start
            # The text area holds the first lines; the rest is kept beside it.
            area = element(driver, "#input").get_property("value")
            assert len(area) < 100000 and data.decode().startswith(area), len(area)
            assert element(driver, "#held").is_displayed(), "no note of the bytes held"
            figures[f"keystroke {megabytes}"] = keystroke_ms(driver)
            figures[f"open {megabytes}"] = shown
            # An edit of the first lines runs with the rest as it was.
            edited = b"99\n" + data[data.index(b"\n") + 1:]
            element(driver, "#input").send_keys(Keys.CONTROL, Keys.HOME)
            element(driver, "#input").send_keys(Keys.SHIFT, Keys.END)
            element(driver, "#input").send_keys("99")
            assert text_of(driver, "#count").startswith(f"{len(edited)} bytes; count 99"), text_of(driver, "#count")
            before = press_run(driver)
            wait_for_runs(driver, before + 1, timeout=120)
            expected = native_run("tarvel", {"input2.txt": edited})
            assert text_of(driver, "#result") == expected["files"]["output2.txt"].decode()
            if element(driver, "#link-too-long").get_property("hidden"):
                assert linked(driver) == ("tarvel", edited)
                continue
            name, given = driver.execute_async_script("""
                const [done] = arguments;
                const link = document.getElementById('input-download');
                fetch(link.href).then((r) => r.arrayBuffer()).then((b) => {
                  const bytes = new Uint8Array(b);
                  let sum = 0;
                  for (const byte of bytes) sum = (sum * 31 + byte) % 1000000007;
                  done([link.download, [bytes.length, sum]]); });""")
            total = 0
            for byte in edited:
                total = (total * 31 + byte) % 1000000007
            assert (name, given) == ("input2.txt", [len(edited), total]), (name, given)


def check_large_paste(driver):
    open_page(driver, driver.base)
    driver.execute_script("""
        const area = document.getElementById('input');
        area.select();
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        area.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
        """, large_input(50000).decode())
    assert text_of(driver, "#count").startswith(f"{len(large_input(50000))} bytes"), text_of(driver, "#count")
    assert len(element(driver, "#input").get_property("value")) < 100000
    # Emptying the text area empties the input, the part held beside it too.
    element(driver, "#input").send_keys(Keys.CONTROL, "a")
    element(driver, "#input").send_keys(Keys.DELETE)
    assert text_of(driver, "#count").startswith("0 bytes"), text_of(driver, "#count")


def check_past_capacity(driver):
    # Past 100 points the picture shows the first 100, and says so.
    rng = random.Random(5000)
    many = point_list([(rng.randrange(1000), rng.randrange(1000)) for _ in range(5000)])
    open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(many, safe='')}")
    assert text_of(driver, "#status").startswith("Exit status 201")
    assert len(driver.find_elements(By.CSS_SELECTOR, "#picture svg .points circle")) == 100
    assert "first 100 of the 5,000 points" in text_of(driver, "#picture-note"), text_of(driver, "#picture-note")


def check_split_and_run(driver):
    # The manual's way forward, as a button: parts, then the hull of the hulls.
    points = [(int(997 * math.sin(i * i)) / 100, int(991 * math.cos(i)) / 100) for i in range(1, 251)]
    data = point_list(points)
    open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
    element(driver, "#split").click()
    WebDriverWait(driver, 30).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#parts-hull"))
    hulls = b""
    for start in range(0, 250, 100):
        part = point_list(points[start:start + 100])
        outcome = native_run("tarvel", {"input2.txt": part})
        assert outcome["exitStatus"] == 0
        hulls += outcome["files"]["output2.txt"]
    lines = [line for line in hulls.split(b"\r\n") if line.strip()]
    whole = native_run("tarvel", {"input2.txt": b"%d\n" % len(lines) + b"".join(l + b"\n" for l in lines)})
    assert text_of(driver, "#parts-hull") == whole["files"]["output2.txt"].decode()
    assert len(driver.find_elements(By.CSS_SELECTOR, "#parts li")) == 3


def check_outcome_in_view(driver):
    try:
        emulate(driver, 1366, 768)
        open_page(driver, driver.base)
        type_input(driver, PAGE_INPUTS["tarvel"])
        before = press_run(driver)
        wait_for_runs(driver, before + 1)
        shown = verdicts_in_view(driver, 0)
        assert shown, "the outcome is out of sight after Run"
        # Announced: in a live region.
        assert any(driver.execute_script("return arguments[0].closest('[role=status], [aria-live=polite]')"
                                         " !== null", e) for e in shown)
    finally:
        stop_emulating(driver)


def check_outcome_after_ctrl_enter(driver):
    try:
        # At 200% zoom Ctrl+Enter from the text area brings it into view.
        emulate(driver, 683, 384)
        open_page(driver, driver.base)
        driver.execute_script("window.scrollTo(0, 0)")
        type_input(driver, BAD_INPUT)
        before = runs_shown(driver)
        element(driver, "#input").send_keys(Keys.CONTROL, Keys.ENTER)
        wait_for_runs(driver, before + 1)
        assert verdicts_in_view(driver, 106), "the outcome is out of sight after Ctrl+Enter"
    finally:
        stop_emulating(driver)


def check_link_problem_at_top(driver):
    try:
        # A broken link says so where the page opens.
        emulate(driver, 1366, 768)
        driver.get("about:blank")
        driver.get(f"{driver.base}#program=tarvel&z=AAAA")
        WebDriverWait(driver, 30).until(lambda d: shown_with(d, "could not be read"))
        notices = shown_with(driver, "could not be read")
        assert notices and driver.execute_script(IN_VIEW, notices[0]), "the link's problem is out of sight"
    finally:
        stop_emulating(driver)


def verdicts_in_view(driver, status):
    """The shown elements that say the run's exit status, wholly in view."""
    said = [e for e in driver.find_elements(
        By.XPATH, f"//*[contains(translate(text(), 'E', 'e'), 'exit status {status}')]") if e.is_displayed()]
    return [e for e in said if driver.execute_script(IN_VIEW, e)]


IN_VIEW = """const r = arguments[0].getBoundingClientRect();
return r.height > 0 && r.top >= -1 && r.bottom <= innerHeight + 1;"""


def copied_input(url):
    fields = dict(part.split("=", 1) for part in url.split("#", 1)[1].split("&"))
    packed = fields["z"] + "=" * (-len(fields["z"]) % 4)
    return fields["program"], zlib.decompress(base64.urlsafe_b64decode(packed), -15)


def check_stale_marked(driver):
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": driver.base.rstrip("/"),
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    choose_and_run(driver, "tarvel", PAGE_INPUTS["tarvel"])
    assert not element(driver, "#stale").is_displayed()
    element(driver, "#input").send_keys("3 3\n")
    assert element(driver, "#stale").is_displayed(), "the last run is not marked stale"
    before = press_run(driver)
    wait_for_runs(driver, before + 1)
    assert not element(driver, "#stale").is_displayed()


def check_copy_link_after_edit(driver):
    driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": driver.base.rstrip("/"),
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    choose_and_run(driver, "tarvel", PAGE_INPUTS["tarvel"])
    element(driver, "#input").send_keys("3 3\n")
    element(driver, "#copy-link").click()
    WebDriverWait(driver, 10).until(lambda d: text_of(d, "#copy-link") == "Copied")
    link = driver.execute_async_script("navigator.clipboard.readText().then(arguments[0])")
    assert copied_input(link) == ("tarvel", PAGE_INPUTS["tarvel"] + b"3 3\n"), link[:200]


def check_copy_fallback(driver):
    choose_and_run(driver, "tarvel", PAGE_INPUTS["tarvel"])
    # As on a plain-HTTP address: no clipboard at all.
    driver.execute_script("Object.defineProperty(Navigator.prototype, 'clipboard',"
                          " {get: () => undefined, configurable: true})")
    element(driver, "#copy-result").click()
    WebDriverWait(driver, 5).until(lambda d: "Ctrl+C" in text_of(d, "#copy-result"))
    selection = driver.execute_script("return getSelection().toString()")
    assert selection.replace("\r", "").strip() == text_of(driver, "#result").replace("\r", "").strip()
    element(driver, "#copy-link").click()
    WebDriverWait(driver, 5).until(lambda d: "Ctrl+C" in text_of(d, "#copy-link"))
    field = element(driver, "#link-text")
    selected = driver.execute_script(
        "const f = arguments[0]; return [document.activeElement === f, f.selectionStart, f.selectionEnd,"
        " f.value]", field)
    assert selected[:3] == [True, 0, len(selected[3])], selected[:3]
    assert copied_input(selected[3]) == ("tarvel", PAGE_INPUTS["tarvel"])


def check_file_input_cleared(driver):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "input2.txt")
        open_page(driver, driver.base)
        for data in (PAGE_INPUTS["tarvel"], point_list([(0, 0), (4, 0), (0, 4)])):
            with open(path, "wb") as f:
                f.write(data)
            open_file(driver, path, len(data))
            assert element(driver, "#input").get_property("value").encode() == data
            assert element(driver, "#file").get_property("value") == "", "the file input keeps the file"


def check_file_name_after_edit(driver):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "input2.txt")
        with open(path, "wb") as f:
            f.write(PAGE_INPUTS["tarvel"])
        open_page(driver, driver.base)
        open_file(driver, path, len(PAGE_INPUTS["tarvel"]))
        element(driver, "#input").send_keys("1 1\n")
        row = element(driver, "#file").find_element(By.XPATH, "..")
        shown = row.text + " " + element(driver, "#file").get_property("value")
        assert "input2.txt" not in shown, f"the old file's name stays after an edit: {shown}"


TOUCH_TARGETS = ["#program", "#file", "#example", "#run", "#copy-link", "#undo", "#clear", "#status a",
                 "#copy-result", "#download", "#picture-download"]


def emulate_phone(driver, scheme=None):
    emulate(driver, 390, 844, scheme)
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def stop_phone(driver):
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    stop_emulating(driver)


def target_size(driver, css):
    return driver.execute_script("const r = arguments[0].getBoundingClientRect();"
                                 "return [r.width, r.height]", element(driver, css))


def on_phone(check):
    """The check at 390x844 with touch: no hover, a coarse pointer."""
    def on_phone_check(driver):
        try:
            emulate_phone(driver)
            open_page(driver, driver.base)
            check(driver)
        finally:
            stop_phone(driver)
    return on_phone_check


@on_phone
def check_touch_targets(driver):
    small = {css: target_size(driver, css) for css in TOUCH_TARGETS if min(target_size(driver, css)) < 44}
    Select(element(driver, "#program")).select_by_value("tarvelw")
    type_input(driver, BAD_INPUT)
    before = press_run(driver)
    WebDriverWait(driver, 30).until(dialog_open)
    if min(target_size(driver, "#error-ok")) < 44:
        small["#error-ok"] = target_size(driver, "#error-ok")
    element(driver, "#error-ok").click()
    wait_for_runs(driver, before + 1)
    assert not small, f"touch targets under 44x44 CSS px: {small}"


def shown_with(driver, words):
    return [e for e in driver.find_elements(By.XPATH, f"//*[contains(text(), '{words}')]") if e.is_displayed()]


@on_phone
def check_no_keyboard_words(driver):
    # No keyboard: no Ctrl+Enter, and no place of a cross that is not shown.
    assert not shown_with(driver, "runs too"), "Ctrl+Enter offered on a phone"
    assert text_of(driver, "#cross-place") == "", text_of(driver, "#cross-place")


@on_phone
def check_picture_one_tap_away(driver):
    address = driver.current_url
    driver.execute_script("window.scrollTo(0, 0)")
    jump = element(driver, "header a[href='#picture-panel']")
    assert driver.execute_script(IN_VIEW, jump)
    jump.click()
    assert driver.execute_script(IN_VIEW, element(driver, "#picture-heading"))
    assert driver.current_url == address, "the jump replaced the run's link"


@on_phone
def check_picture_legible(driver):
    sizes = driver.execute_script("""
        const h = (css) => Math.min(...[...document.querySelectorAll(css)].map(
          (e) => e.getBoundingClientRect().height));
        return {order: h('#picture svg .order text'), caption: h('#picture svg text.caption'),
                dot: h('#picture svg .points circle')};""")
    # Heights of the text boxes, about 1.2 times the text size, and the dots across.
    assert sizes["order"] >= 12 and sizes["caption"] >= 12 and sizes["dot"] >= 4, sizes


@on_phone
def check_picture_stays(driver):
    # After Clear, the first point and the next keep the picture in place.
    before = runs_shown(driver)
    element(driver, "#clear").click()
    wait_for_runs(driver, before + 1)
    top = lambda: driver.execute_script(
        "return document.querySelector('#picture svg').getBoundingClientRect().top")
    driver.execute_script("document.querySelector('#picture svg').scrollIntoView({block: 'center'})")
    for fraction in (0.3, 0.6):
        first = top()
        picture_click(driver, fraction, fraction)
        assert abs(top() - first) < 0.5, (fraction, first, top())


def check_empty_list_explained(driver):
    open_page(driver, driver.base)
    before = runs_shown(driver)
    element(driver, "#clear").click()
    wait_for_runs(driver, before + 1)
    assert text_of(driver, "#result").strip() == "0.00 0.00"
    assert shown_with(driver, "0.00 0.00") and any(
        "start" in e.text for e in shown_with(driver, "0.00 0.00") if e.tag_name != "pre"), \
        "the start ring of an empty list is not explained"


def check_last_undo_focus(driver):
    open_page(driver, driver.base)
    picture_click(driver, 0.9, 0.1)
    before = runs_shown(driver)
    element(driver, "#undo").click()
    wait_for_runs(driver, before + 1)
    focused = driver.execute_script("return document.activeElement.id")
    assert focused in ("clear", "picture"), f"the last Undo leaves the focus on {focused or 'the body'}"


LONG_TOKEN = b"2\n0 0\n" + b"7" * 40 + b"x" * 300 + b" 1\n"


def check_long_tokens(driver):
    try:
        for width, height in ((390, 844), (1366, 768)):
            emulate(driver, width, height)
            open_page(driver, driver.base)
            choose_and_run(driver, "tarvel", LONG_TOKEN)
            WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#diagnosis li"))
            assert horizontal_overflow(driver) <= 0, (width, horizontal_overflow(driver))
            wide = driver.execute_script("return [...document.querySelectorAll('#diagnosis li, #count')]"
                                         ".filter((e) => e.scrollWidth > e.clientWidth + 1).length")
            assert wide == 0, (width, wide)
    finally:
        stop_emulating(driver)


def check_zoomed_picture_and_verdict(driver):
    try:
        # At 200% zoom the picture and the verdict above it fit the window together.
        emulate(driver, 683, 384)
        open_page(driver, driver.base)
        svg = element(driver, "#picture svg")
        driver.execute_script("arguments[0].scrollIntoView({block: 'end'})", svg)
        assert driver.execute_script(IN_VIEW, svg), "the picture is taller than the window"
        assert verdicts_in_view(driver, 0), "no verdict in sight beside the picture"
    finally:
        stop_emulating(driver)


LOOK_ALIKES = [  # the character, its name as the page gives it
    ("\u00a0", "a no-break space (U+00A0) between 0 and 0"),
    ("\u2212", "a minus sign (U+2212)"),
    ("\u200b", "a zero-width space (U+200B)"),
    ("\uff11", "the full-width digit 1 (U+FF11)"),
    ("\u202e", "a right-to-left override (U+202E)"),
]


def check_look_alikes(driver):
    for character, name in LOOK_ALIKES:
        data = f"3\n0{character}0 5\n2 0\n1 2\n".encode()
        open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
        status = native_run("tarvel", {"input2.txt": data})["exitStatus"]
        assert status == 106, (name, status)
        assert text_of(driver, "#status").startswith("Exit status 106")
        assert f"Line 2 holds {name}" in text_of(driver, "#input-notes"), (name, text_of(driver, "#input-notes"))


def check_count_line_as_the_run(driver):
    for character, _ in LOOK_ALIKES:
        data = f"3\n0{character}0 5\n2 0\n1 2\n".encode()
        open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
        assert "stops with 106" in text_of(driver, "#count"), (character, text_of(driver, "#count"))


def linked_after_run(driver):
    before = press_run(driver)
    wait_for_runs(driver, before + 1)
    return linked(driver)[1]


REPAIRS = [  # the input, the repair's button, the input it leaves
    (b"\xef\xbb\xbf3\r\n0 0\r\n2 0\r\n1 2\r\n", "mark", b"3\r\n0 0\r\n2 0\r\n1 2\r\n"),
    (b"4\r0 0\r2 0\r2 2\r0 2\r", "lone-cr", b"4\n0 0\n2 0\n2 2\n0 2\n"),
    (b"0 0\n2 0\n1 2\n", "count", b"3\n0 0\n2 0\n1 2\n"),
    (b"3\n0 0\n1,5 2\n2,25 0,5\n", "comma", b"3\n0 0\n1.5 2\n2.25 0.5\n"),
    (b"x\ty\n0\t0\n2\t0\n1\t2\n", "header", b"3\n0\t0\n2\t0\n1\t2\n"),
    # A spreadsheet's paste: its header, then its decimal commas.
    (b"x\ty\n0\t0\n2,5\t0\n1\t2,5\n", "header", b"3\n0\t0\n2,5\t0\n1\t2,5\n"),
    (b"3\n0\t0\n2,5\t0\n1\t2,5\n", "comma", b"3\n0\t0\n2.5\t0\n1\t2.5\n"),
]


def check_repairs(driver):
    for data, repair, repaired in REPAIRS:
        open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
        button = element(driver, f"#fixes button[data-repair='{repair}']")
        button.click()
        preview = text_of(driver, "#fix-text")
        assert preview == repaired.decode().replace("\r\n", "\n").replace("\r", "\n").rstrip("\n") or \
            preview == repaired.decode(), (repair, preview)
        assert linked(driver)[1] == data, "the input changed before the repair was accepted"
        element(driver, "#fix-apply").click()
        assert linked_after_run(driver) == repaired, (repair, linked(driver)[1])
        assert native_run("tarvel", {"input2.txt": repaired})["exitStatus"] == 0 or repair == "header"
        assert not driver.find_elements(By.CSS_SELECTOR, f"#fixes button[data-repair='{repair}']")


def check_edit_says_line_ends(driver):
    # What an edit changes of what the text area does not hold, it says.
    for data, edited, words in ((b"\xef\xbb\xbf3\r\n0 0\r\n2 0\r\n1 2\r\n", b"3\n0 0\n2 0\n1 2\n2 2\n",
                                 ("CR LF line ends LF", "dropped the byte-order mark")),
                                (b"4\r0 0\r2 0\r2 2\r0 2\r", b"4\n0 0\n2 0\n2 2\n0 2\n2 2\n",
                                 ("5 lone CRs line ends",))):
        open_page(driver, f"{driver.base}#program=tarvel&input={urllib.parse.quote(data, safe='')}")
        element(driver, "#input").send_keys(Keys.CONTROL, Keys.END)
        element(driver, "#input").send_keys("2 2\n")
        assert all(word in text_of(driver, "#input-notes") for word in words), text_of(driver, "#input-notes")
        assert linked_after_run(driver) == edited, linked(driver)[1]


# ---- run() against the native programs --------------------------------------------

def api_cases():
    cases = []
    for data in WORKED_CASES + star():
        for program, (input_name, result_name, _) in PROGRAMS.items():
            cases.append((program, {input_name: data}, ()))
            # An old result comes back as it was when the run stops first.
            cases.append((program, {input_name: data, result_name: b"old result\r\n"}, ()))
    for program, (input_name, result_name, _) in PROGRAMS.items():
        # No input; another program's input only, which must not be read.
        other = "input.txt" if program == "tarvel" else "input2.txt"
        cases += [(program, {}, ()), (program, {other: b"1\n1 1\n"}, ()),
                  (program, {input_name: b"1\n1 1\n"}, ("--help",)),
                  (program, {input_name: b"1\n1 1\n"}, ("--version",)),
                  (program, {input_name: b"1\n1 1\n"}, ("ignored", "words"))]
    # The page's pictures and diagnoses: pointplot on each input and the
    # result the program left, and pointplot --check.
    for data in WORKED_CASES:
        for program, (input_name, result_name, _) in PROGRAMS.items():
            result = native_run(program, {input_name: data})["files"].get(result_name)
            if result is not None:
                cases.append(("pointplot", {input_name: data, result_name: result},
                              (input_name, result_name)))
            cases.append(("pointplot", {input_name: data}, ("--check", input_name)))
    for program, (input_name, result_name, _) in PROGRAMS.items():
        inputs = VariedInputs(20261224 + len(program))
        for i in range(SEEDED_INPUTS):
            files = {input_name: inputs.next()}
            if i % 2:
                files[result_name] = b"old result"
            cases.append((program, files, ()))
    return cases


def check_api(driver, counts):
    cases = api_cases()
    got = web_runs(driver, cases)
    mismatches = []
    for (program, files, args), outcome in zip(cases, got):
        counts[program] = counts.get(program, 0) + 1
        expected = native_run(program, files, args)
        if "error" in outcome or comparable(outcome) != comparable(expected):
            mismatches.append((program, files, args, outcome, expected))
    for program, files, args, outcome, expected in mismatches[:5]:
        print(f"  {program} {args} on {files!r}:\n    run(): {outcome}\n    native: {expected}")
    counts["mismatches"] = len(mismatches)
    assert not mismatches, f"{len(mismatches)} of {len(cases)} runs differ from the native ones"


# ---- figures ----------------------------------------------------------------------

def site_size():
    total, files = 0, []
    for folder, _, names in os.walk(SITE):
        for name in sorted(names):
            path = os.path.join(folder, name)
            files.append((os.path.relpath(path, SITE), os.path.getsize(path)))
            total += files[-1][1]
    return total, files


def site_gzip_size():
    total = 0
    for folder, _, names in os.walk(SITE):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                total += len(gzip.compress(f.read(), compresslevel=9, mtime=0))
    return total


def timings(driver):
    data = circle()
    browser, native = [], []
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "input2.txt"), "wb") as f:
            f.write(data)
        program = os.path.join(NATIVE, PROGRAMS["tarvel"][2])
        here = os.getcwd()
        os.chdir(work)  # posix_spawn starts in the caller's directory
        try:
            # Rounds in turn, so that both see the same state of the machine.
            for _ in range(ROUNDS):
                outcome = driver.execute_async_script(TIME_RUNS_SCRIPT, b64(data), BATCHES)
                assert "error" not in outcome, outcome
                browser += outcome["times"]
                for _ in range(BATCHES * 10):
                    start = time.perf_counter()
                    pid = os.posix_spawn(program, [program], env)
                    _, status = os.waitpid(pid, 0)
                    native.append((time.perf_counter() - start) * 1000)
                    assert os.waitstatus_to_exitcode(status) == 0
        finally:
            os.chdir(here)
    return statistics.median(browser), statistics.median(native)


def main():
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.path.exists(path):
            print(f"SKIPPED: no {path} (install chromium and chromium-driver)")
            return 77
    os.makedirs(OUT, exist_ok=True)
    server = start_server()
    driver = start_browser()
    driver.base = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        open_page(driver, driver.base)
        page = Checks(driver, driver.base)
        page.check("hull run on load, screenshot", lambda: check_hull_screenshot(driver))
        for program in PROGRAMS:
            page.check(f"{program}: typed input, Run, result, status, console, picture",
                       lambda: check_each_program(driver, program))
        for program in ("pelvane2", "tarvel"):
            page.check(f"{program}: a stop on the console", lambda: check_console_stop(driver, program))
        page.check("tarvelw: the Error dialog, dismissed by OK, Enter and Escape",
                   lambda: check_windowed_stop(driver, True))
        page.check("a click on the picture adds a point and runs", lambda: check_picture_click(driver))
        page.check("a shared link opens and runs its input", lambda: check_shared_link(driver))
        page.check("examples prefilled, Ctrl+Enter runs", lambda: check_ctrl_enter_and_examples(driver))
        page.check("labels, the same-bytes sentence, two schemes",
                   lambda: check_labels_and_schemes(driver))
        page.check("no sideways scroll at 390 px, steady columns at 1366 px",
                   lambda: check_phone_width(driver))
        page.check("a link naming no program of the page's own falls back",
                   lambda: check_crafted_names(driver))
        page.check("switching program shows no other program's run",
                   lambda: check_switching_program(driver))
        page.check("a click's point lands within a pixel of the click",
                   lambda: check_click_lands(driver))
        page.check("the count hint reads the count as the programs do",
                   lambda: check_count_hint(driver))
        figures = {}
        page.check("a 1 MB input's link reopens; a longer one offers the file",
                   lambda: check_long_links(driver, figures))
        page.check("a lone CR, a byte-order mark and a zero byte are shown and checked",
                   lambda: check_silent_traps(driver))
        page.check("Undo, Ctrl+Z and Clear; the limit", lambda: check_undo(driver))
        page.check("focus contrast, Space and Enter on the picture",
                   lambda: check_focus_and_keys(driver))
        page.check("the manual pages and the buttons", lambda: check_manual_and_buttons(driver))
        audit = []
        for name, function in [
            ("a 2 MB and a 10 MB file held beside the text area, an edit run exactly",
             lambda: check_large_input(driver, figures)),
            ("a large paste held beside the text area", lambda: check_large_paste(driver)),
            ("unknown program names said at the top", lambda: check_unknown_name_said(driver)),
            ("an address naming a program alone keeps it", lambda: check_program_only_address(driver)),
            ("past 100 points the picture shows the first 100", lambda: check_past_capacity(driver)),
            ("past 100 points the list split into parts and run", lambda: check_split_and_run(driver)),
            ("the outcome in view after Run", lambda: check_outcome_in_view(driver)),
            ("the outcome in view after Ctrl+Enter at 200%", lambda: check_outcome_after_ctrl_enter(driver)),
            ("a link's problem shown at the top", lambda: check_link_problem_at_top(driver)),
            ("an edit marks the run stale", lambda: check_stale_marked(driver)),
            ("Copy link copies the input as it is now", lambda: check_copy_link_after_edit(driver)),
            ("no clipboard: the text selected, Ctrl+C said", lambda: check_copy_fallback(driver)),
            ("the same file chosen again is read again", lambda: check_file_input_cleared(driver)),
            ("no old file's name after an edit", lambda: check_file_name_after_edit(driver)),
            ("touch targets of 44x44 on a phone", lambda: check_touch_targets(driver)),
            ("no Ctrl+Enter and no cross's place on a phone", lambda: check_no_keyboard_words(driver)),
            ("the picture one tap from the top on a phone", lambda: check_picture_one_tap_away(driver)),
            ("the picture's text and dots legible on a phone", lambda: check_picture_legible(driver)),
            ("the picture stays in place while points are added", lambda: check_picture_stays(driver)),
            ("an empty list's start ring explained", lambda: check_empty_list_explained(driver)),
            ("the last Undo keeps the focus on a control", lambda: check_last_undo_focus(driver)),
            ("long tokens wrap at 390 and 1366 px", lambda: check_long_tokens(driver)),
            ("at 200% the picture and its verdict together", lambda: check_zoomed_picture_and_verdict(driver)),
            ("look-alike characters named", lambda: check_look_alikes(driver)),
            ("the count line says the stop the run makes", lambda: check_count_line_as_the_run(driver)),
            ("repairs shown before they replace the input", lambda: check_repairs(driver)),
            ("an edit says what it changed of the line ends and the mark",
             lambda: check_edit_says_line_ends(driver)),
        ]:
            page.check(name, function)
        page.check("the accessibility audit", lambda: check_audit(driver, audit))
        page.check("screenshots at 390x844 and 1366x768, light and dark",
                   lambda: check_screenshots(driver))

        api = Checks(driver, driver.base)
        counts = {}
        open_page(driver, driver.base)
        api.check("run() against the native programs", lambda: check_api(driver, counts))

        total, files = site_size()
        print(f"\nsite: {total} bytes ({total / 1024:.1f} KiB) in {len(files)} files, "
              f"{site_gzip_size()} bytes as a server sends it gzip-compressed (level 9, file by file)")
        for name, size in files:
            print(f"  {size:8d}  {name}")
        open_page(driver, driver.base)
        browser_ms, native_ms = timings(driver)
        print(f"tarvel on the 99-point circle, {ROUNDS} rounds of {BATCHES * 10} runs each: "
              f"one run() in headless Chromium {browser_ms:.3f} ms (median of batches of "
              f"ten), a native whole run {native_ms:.3f} ms (median, posix_spawn and wait), "
              f"ratio {browser_ms / native_ms:.2f}")
        print("accessibility audit, axe-core (serious and critical findings fail):")
        for line in audit:
            print(f"  {line}")
        if "reopen" in figures:
            size, length, seconds = figures["reopen"]
            print(f"a {size}-byte input: a link of {length} characters, reopened in {seconds:.2f} s")
        for megabytes in (2, 10):
            if f"keystroke {megabytes}" in figures:
                print(f"a {megabytes} MB input from a file: its count line shown in "
                      f"{figures[f'open {megabytes}']:.2f} s, a keystroke {figures[f'keystroke {megabytes}']:.1f} ms "
                      "(median of 5, from the key to the next frame)")
        print(f"time to the first run shown whole: {statistics.median(first_run_ms(driver) for _ in range(5)):.0f} ms "
              "(median of 5, from the navigation's start)")
        click_ms = click_timings(driver)
        print(f"a click-added point on the 99-point circle: shown in {click_ms:.1f} ms "
              "(median of 50, from the click to the run and its picture shown)")
        print(f"\npage: {len(page.passed)} passed, {len(page.failed)} failed")
        print(f"API: {sum(v for k, v in counts.items() if k != 'mismatches')} runs compared "
              f"({', '.join(f'{k} {v}' for k, v in counts.items() if k != 'mismatches')}), "
              f"{counts.get('mismatches', '?')} differ")
        print(f"screenshots: {OUT}/page-hull.png, {OUT}/page-dialog.png, "
              f"{OUT}/page-390x844-light.png (and -dark, and 1366x768)")
        return 1 if page.failed or api.failed else 0
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
