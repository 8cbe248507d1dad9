// One run of tarvel, on the 99-point circle and on a triangle: through the
// web build's run wrapper under node (the site's module, compiled and
// instantiated once, its instance set back before each run), against the
// native in-process run on the same bytes (the Python module's run() over
// libpointlists.so.1) and the native program's whole run (a process of
// its own). Rounds in turn, so that all three see the same state of the
// machine; each figure the middle of the rounds' medians. Prints figures;
// nothing is judged.
//
//   node bench/web_timing.mjs [WEB_BUILD [NATIVE_BUILD]]
import {spawnSync} from "node:child_process";
import {existsSync, mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {resolve} from "node:path";
import {pathToFileURL} from "node:url";

const web = resolve(process.argv[2] ?? "build/web");
const native = resolve(process.argv[3] ?? "build/default");
const kRounds = 5;
const kRunsPerRound = 400;
const kSpawnsPerRound = 40;

let circle = "99\n";
for (let i = 0; i < 99; ++i) {
  const angle = (-2 * Math.PI * i) / 99;
  circle += `${1000 * Math.cos(angle)} ${1000 * Math.sin(angle)}\r\n`;
}
const inputs = {"99-point circle": circle, "3-point triangle": "3\n0 0\n1 0\n0 1\n"};

const {run} = await import(pathToFileURL(`${web}/site/pointlists.js`));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function webRound(bytes) {
  const times = [];
  for (let i = 0; i < kRunsPerRound; ++i) {
    const start = performance.now();
    const r = await run("tarvel", {files: {"input2.txt": bytes}});
    times.push(performance.now() - start);
    if (r.exitStatus !== 0) throw new Error(`status ${r.exitStatus}`);
  }
  return median(times) * 1000;
}

// The Python module's run() in a loop of its own: microseconds, a median.
const kInProcess = `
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
`;
const pythonModule = `${native}/python`;

function inProcessRound(path) {
  const r = spawnSync("/usr/bin/python3", ["-c", kInProcess, path, String(kRunsPerRound)],
                      {env: {...process.env, PYTHONPATH: pythonModule}, encoding: "utf8"});
  if (r.status !== 0) throw new Error(`python: ${r.stderr}`);
  return Number(r.stdout);
}

function wholeRunRound(directory) {
  const times = [];
  for (let i = 0; i < kSpawnsPerRound; ++i) {
    const start = performance.now();
    const r = spawnSync(`${native}/hull/tarvel`, {cwd: directory});
    times.push(performance.now() - start);
    if (r.status !== 0) throw new Error(`status ${r.status}`);
  }
  return median(times) * 1000;
}

const hasModule = existsSync(`${pythonModule}/pointlists`);
const scratch = mkdtempSync(`${tmpdir()}/web-timing-`);
try {
  for (const [label, text] of Object.entries(inputs)) {
    const bytes = new TextEncoder().encode(text);
    const directory = `${scratch}/${label.replace(/\W/g, "")}`;
    spawnSync("mkdir", [directory]);
    writeFileSync(`${directory}/input2.txt`, bytes);
    await webRound(bytes);  // the first run fetches, compiles and instantiates
    const figures = {web: [], inProcess: [], wholeRun: []};
    for (let round = 0; round < kRounds; ++round) {
      figures.web.push(await webRound(bytes));
      if (hasModule) figures.inProcess.push(inProcessRound(`${directory}/input2.txt`));
      figures.wholeRun.push(wholeRunRound(directory));
    }
    const webUs = median(figures.web);
    console.log(`tarvel, ${label}, ${kRounds} rounds of ${kRunsPerRound} runs:`);
    console.log(`  run() under node ${process.version}   ${webUs.toFixed(1)} us`);
    if (hasModule) {
      const inProcessUs = median(figures.inProcess);
      console.log(`  native in-process run (Python's run())  ${inProcessUs.toFixed(1)} us, ` +
                  `ratio ${(webUs / inProcessUs).toFixed(2)} (goal at most 3)`);
    } else {
      console.log(`  native in-process run: no Python module in ${pythonModule}`);
    }
    console.log(`  native whole run (spawned from node)    ${median(figures.wholeRun).toFixed(1)} us`);
  }
} finally {
  rmSync(scratch, {recursive: true, force: true});
}
