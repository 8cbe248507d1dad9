"""The site in headless Chromium, served from 127.0.0.1 with nothing else
reachable: the page driven as a person drives it, and pointlists.js's
run() compared byte for byte with the native programs of a reference
build. Leaves two screenshots in OUT_DIR and prints the site's size and
the time of one run against a native run.

usage: /usr/bin/python3 browser_test.py SITE_DIR NATIVE_BUILD OUT_DIR
Exit 77 (skipped) without Chromium, chromedriver or python3-selenium.
"""
import base64
import functools
import gzip
import http.server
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


def check_diagnosis(driver, input_name, data):
    """Under a stop, what pointplot --check finds, line by line; nothing
    where pointplot has no such option."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, input_name), "wb") as f:
            f.write(data)
        check = subprocess.run([os.path.join(NATIVE, "pointplot/pointplot"), "--check", input_name],
                               cwd=work, capture_output=True)
    findings = [line for line in check.stdout.decode().splitlines()
                if re.match(r"[^:]+:\d+:\d+: ", line)]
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
    assert urllib.parse.unquote(driver.execute_script("return location.hash")).endswith(
        added + "\n"), driver.current_url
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
        print(f"\npage: {len(page.passed)} passed, {len(page.failed)} failed")
        print(f"API: {sum(v for k, v in counts.items() if k != 'mismatches')} runs compared "
              f"({', '.join(f'{k} {v}' for k, v in counts.items() if k != 'mismatches')}), "
              f"{counts.get('mismatches', '?')} differ")
        print(f"screenshots: {OUT}/page-hull.png, {OUT}/page-dialog.png")
        return 1 if page.failed or api.failed else 0
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
