"""One run() of tarvel in headless Chromium, on the 99-point circle and on
a triangle, against the native in-process run on the same bytes (the
Python module's run() over libpointlists.so.1): rounds in turn, each
figure the middle of the rounds' medians. The page's clock ticks in
0.1 ms steps, so runs are timed a hundred at a time. Prints figures;
nothing is judged.

usage: /usr/bin/python3 bench/web_browser_timing.py [SITE_DIR [NATIVE_BUILD]]
(by default build/web/site and build/default; needs chromium,
chromium-driver and python3-selenium)
"""
import functools
import http.server
import math
import os
import statistics
import subprocess
import sys
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/web/site")
NATIVE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/default")
ROUNDS, BATCHES, BATCH = 5, 8, 100

INPUTS = {
    "99-point circle": "99\n" + "".join(
        f"{1000 * math.cos(-2 * math.pi * i / 99)!r} {1000 * math.sin(-2 * math.pi * i / 99)!r}\r\n"
        for i in range(99)),
    "3-point triangle": "3\n0 0\n1 0\n0 1\n",
}

TIME_RUNS = """
const [text, batches, batch, done] = arguments;
const bytes = new TextEncoder().encode(text);
import("/pointlists.js").then(async ({ run }) => {
  const times = [];
  for (let i = 0; i < batches + 1; ++i) {
    const start = performance.now();
    for (let j = 0; j < batch; ++j) {
      const r = await run("tarvel", { files: { "input2.txt": bytes } });
      if (r.exitStatus !== 0) return done({ error: "exit status " + r.exitStatus });
    }
    if (i >= 1) times.push((performance.now() - start) / batch);
  }
  done({ times });
}, (e) => done({ error: String(e) }));
"""

IN_PROCESS = """
import statistics, sys, time
import pointlists
data = open(sys.argv[1], "rb").read()
times = []
for _ in range(int(sys.argv[2]) + 50):
    start = time.perf_counter()
    r = pointlists.run("tarvel", {"input2.txt": data})
    times.append(time.perf_counter() - start)
    assert r.exit_status == 0
print(statistics.median(times[50:]) * 1e6)
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    flags = ["--headless=new", "--disable-dev-shm-usage", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-extensions", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
             "--proxy-server=http://127.0.0.1:9", "--proxy-bypass-list=<-loopback>;127.0.0.1"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root without it
    for flag in flags:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(600)
    return driver


def in_process_round(path):
    run = subprocess.run(["/usr/bin/python3", "-c", IN_PROCESS, path, str(BATCHES * BATCH)],
                         env={**os.environ, "PYTHONPATH": os.path.join(NATIVE, "python")},
                         capture_output=True, text=True, check=True)
    return float(run.stdout)


def main():
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=SITE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    driver = start_browser()
    try:
        driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
        version = driver.capabilities.get("browserVersion", "?")
        with tempfile.TemporaryDirectory() as work:
            for label, text in INPUTS.items():
                path = os.path.join(work, "input2.txt")
                with open(path, "w") as f:
                    f.write(text)
                browser, native = [], []
                for _ in range(ROUNDS):
                    outcome = driver.execute_async_script(TIME_RUNS, text, BATCHES, BATCH)
                    assert "error" not in outcome, outcome
                    browser.append(statistics.median(outcome["times"]) * 1000)
                    native.append(in_process_round(path))
                web_us, native_us = statistics.median(browser), statistics.median(native)
                print(f"tarvel, {label}, {ROUNDS} rounds of {BATCHES} batches of {BATCH} runs:")
                print(f"  run() in headless Chromium {version}  {web_us:.1f} us")
                print(f"  native in-process run (Python's run())  {native_us:.1f} us, "
                      f"ratio {web_us / native_us:.2f}")
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    main()
