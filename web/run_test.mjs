// The run wrapper under node: traps as numbered stops, the error numbers
// of failed file operations, and the promises a native run keeps.
//
//   node --test web/run_test.mjs   (BUILD_DIR: the web build, build/web)
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {test} from "node:test";
import {pathToFileURL} from "node:url";

import {directory, run} from "./site/pointlists.js";

const build = process.env.BUILD_DIR ?? new URL("../build/web", import.meta.url).pathname;
const programs = {
  pelvane2: `${build}/convexity/pelvane2.wasm`,
  tarvel: `${build}/hull/tarvel.wasm`,
  tarvelw: `${build}/hull/tarvelw.wasm`,
  probe: `${build}/web/trap_probe.wasm`,
  windowedProbe: `${build}/web/windowed_trap_probe.wasm`,
  pointplot: `${build}/pointplot/pointplot.wasm`,
};
const url = (name) => pathToFileURL(programs[name]);
const bytes = (text) => new TextEncoder().encode(text);
const text = (array) => new TextDecoder("latin1").decode(array);

// The code section's size in a module: every location is an offset into it.
function codeSection(path) {
  const wasm = readFileSync(path);
  let at = 8;
  const leb = () => {
    let value = 0, shift = 0, byte;
    do {
      byte = wasm[at++];
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return value;
  };
  while (at < wasm.length) {
    const id = wasm[at++];
    const size = leb();
    if (id === 10) return size;
    at += size;
  }
  throw new Error(`${path}: no code section`);
}

const kReport = /^Runtime error ([ \d]{3}) at ([0-9A-F]{8})$/;

// The console report: 29 characters, a zero byte, CR LF; its location.
function consoleReport(stdout, number) {
  const bytesOut = [...stdout];
  assert.deepEqual(bytesOut.slice(29), [0, 13, 10], "zero byte, CR LF");
  const match = kReport.exec(text(stdout.slice(0, 29)));
  assert.ok(match, text(stdout));
  assert.equal(Number(match[1]), number);
  return parseInt(match[2], 16);
}

function assertInCode(location, program) {
  const size = codeSection(programs[program]);
  assert.ok(location > 0 && location < size, `${location.toString(16)} beyond the code, ${size.toString(16)}`);
}

test("each trap kind stops with its number, located in the code", async (t) => {
  const cases = [
    ["bounds", 216], ["divide", 200], ["overflow", 215], ["stack", 202], ["unreachable", 255],
  ];
  for (const [mode, number] of cases) {
    await t.test(mode, async () => {
      const r = await run(url("probe"), {args: [mode]});
      assert.equal(r.exitStatus, number);
      assert.equal(r.stderr.length, 0);
      assertInCode(consoleReport(r.stdout, number), "probe");
    });
  }
});

test("a stop is located by its call, in the same code as a trap", async () => {
  const r = await run(url("probe"), {args: ["write-then", "stop"]});
  assert.equal(r.exitStatus, 5);
  assertInCode(consoleReport(r.stdout, 5), "probe");
  const again = await run(url("probe"), {args: ["write-then", "stop"]});
  assert.deepEqual(again.stdout, r.stdout, "the same location on every run");
});

test("only whole 128-byte blocks reach a file before a stop or a trap", async (t) => {
  for (const [mode, number] of [["stop", 5], ["bounds", 216], ["divide", 200]]) {
    await t.test(mode, async () => {
      const r = await run(url("probe"), {args: ["write-then", mode],
                                         files: {"output.txt": bytes("old")}});
      assert.equal(r.exitStatus, number);
      assert.equal(text(r.files.get("output.txt")), "b".repeat(256));
    });
  }
});

test("the windowed report of a trap: its box, or one line on standard error", async () => {
  const alone = await run(url("windowedProbe"), {args: ["divide"]});
  assert.equal(alone.exitStatus, 200);
  assert.equal(alone.stdout.length, 0);
  assert.match(text(alone.stderr), /^Error: Runtime error 200 at [0-9A-F]{8}\n$/);
  assert.equal(alone.messageBox, null);

  const shown = [];
  let dismiss;
  const running = run(url("windowedProbe"), {
    args: ["divide"],
    showMessageBox: (caption, message) => {
      shown.push([caption, message]);
      return new Promise((resolve) => (dismiss = resolve));
    },
  });
  let settled = false;
  running.then(() => (settled = true));
  while (dismiss === undefined) await new Promise((resolve) => setTimeout(resolve, 1));
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(settled, false, "the run ends only when the box is dismissed");
  dismiss();
  const r = await running;
  assert.equal(r.exitStatus, 200);
  assert.equal(r.stderr.length, 0);
  assert.deepEqual(shown, [["Error", text(alone.stderr).slice(7, 36)]]);
  assert.deepEqual(r.messageBox, {caption: "Error", text: shown[0][1]});
});

test("tarvelw's stop: in the box given, else on standard error", async () => {
  const alone = await run(url("tarvelw"));
  assert.equal(alone.exitStatus, 2);
  assert.match(text(alone.stderr), /^Error: Runtime error   2 at [0-9A-F]{8}\n$/);
  let box;
  const shown = await run(url("tarvelw"), {showMessageBox: (caption, message) => (box = [caption, message])});
  assert.equal(shown.exitStatus, 2);
  assert.equal(shown.stderr.length, 0);
  assert.deepEqual(box, ["Error", text(alone.stderr).slice(7, 36)]);
});

// Failed file operations stop with Linux's numbers, as the manual pages
// list them; a permission (13) cannot be refused in memory, nor the
// space run out (28): the in-memory files grow without limit.
test("failed file operations stop with Linux's error numbers", async (t) => {
  const cases = [
    ["tarvel", "no input", {}, 2],
    ["tarvel", "input a directory", {"input2.txt": directory}, 21],
    ["tarvel", "result a directory", {"input2.txt": bytes("1\n1 1\n"), "output2.txt": directory}, 21],
    ["pelvane2", "no input", {}, 2],
    ["pelvane2", "input a directory", {"input1.txt": directory}, 21],
    ["pelvane2", "result a directory", {"input1.txt": bytes("3\n0 0\n1 0\n0 1\n"), "output1.txt": directory}, 21],
  ];
  for (const [program, label, files, number] of cases) {
    await t.test(`${program}: ${label}`, async () => {
      const r = await run(url(program), {files});
      assert.equal(r.exitStatus, number);
      consoleReport(r.stdout, number);
    });
  }
});

test("a run keeps the input, and an old result when it stops before writing", async () => {
  const input = bytes("3\n0 0\n1,5 2\n4 4\n");
  const old = bytes("old result\r\n");
  const r = await run(url("tarvel"), {files: {"input2.txt": input, "output2.txt": old}});
  assert.equal(r.exitStatus, 106);
  assert.deepEqual(r.files.get("input2.txt"), input);
  assert.deepEqual(r.files.get("output2.txt"), old);
});

test("an old result longer than the new one is emptied and rewritten", async (t) => {
  // Longer than a file's first allotment (4 KB), so emptying it must not
  // copy it.
  const old = bytes("9.99 9.99\r\n".repeat(500));
  const cases = {
    pelvane2: ["input1.txt", "output1.txt", "yes\r\n"],
    tarvel: ["input2.txt", "output2.txt", "0.00 0.00\r\n2.00 0.00\r\n0.00 2.00\r\n"],
  };
  for (const [program, [input, result, expected]] of Object.entries(cases)) {
    await t.test(program, async () => {
      const files = {[input]: bytes("3\n0 0\n2 0\n0 2\n"), [result]: old};
      const r = await run(url(program), {files});
      assert.equal(r.exitStatus, 0, text(r.stdout));
      assert.equal(text(r.files.get(result)), expected);
    });
  }
});

test("each run starts in a directory of exactly its files", async () => {
  const first = await run(url("tarvel"), {files: {"input2.txt": bytes("3\n0 0\n2 0\n0 2\n")}});
  assert.equal(first.exitStatus, 0);
  assert.equal(text(first.files.get("output2.txt")), "0.00 0.00\r\n2.00 0.00\r\n0.00 2.00\r\n");
  assert.deepEqual([...first.files.keys()], ["input2.txt", "output2.txt"]);
  const second = await run(url("tarvel"), {files: new Map([["other.txt", bytes("x")]])});
  assert.equal(second.exitStatus, 2);
  assert.deepEqual([...second.files.keys()], ["other.txt"]);
});

// The site's module, from the built site: its programs by name share one
// instance, which counts what it makes through WebAssembly.instantiate.
async function withInstancesCounted(body) {
  const instantiate = WebAssembly.instantiate;
  let made = 0;
  WebAssembly.instantiate = (...args) => {
    ++made;
    return instantiate.apply(WebAssembly, args);
  };
  try {
    await body();
  } finally {
    WebAssembly.instantiate = instantiate;
  }
  return made;
}

// What a run leaves in the instance's storage is set back before the next:
// the console flag of tarvel, the status, the stop's location and the
// pending error of a stop, the stack pointer a trap leaves deep.
test("one instance runs two programs, a stop between, then the first again", async () => {
  const site = await import(pathToFileURL(`${build}/site/pointlists.js`));
  const square = {"input2.txt": bytes("5\n0 0\n2 0\n1 1\n2 2\n0 2\n")};
  const made = await withInstancesCounted(async () => {
    const first = await site.run("tarvel", {files: square});
    assert.equal(first.exitStatus, 0);
    assert.equal(text(first.files.get("output2.txt")), "0.00 0.00\r\n2.00 0.00\r\n2.00 2.00\r\n0.00 2.00\r\n");
    const stop = await site.run("pelvane2", {files: {"input1.txt": bytes("3\n0 0\n1,5 2\n4 4\n")}});
    assert.equal(stop.exitStatus, 106);
    consoleReport(stop.stdout, 106);
    const check = await site.run("pointplot", {args: ["--check", "input2.txt"], files: {"input2.txt": bytes("x\n")}});
    assert.equal(check.exitStatus, 106, text(check.stderr));
    assert.deepEqual(await site.run("tarvel", {files: square}), first);
    const windowed = await site.run("tarvelw");
    assert.equal(windowed.exitStatus, 2);
    assert.equal(windowed.stdout.length, 0, "tarvelw reports on standard error, not as tarvel did");
    assert.match(text(windowed.stderr), /^Error: Runtime error   2 at [0-9A-F]{8}\n$/);
  });
  assert.equal(made, 1);
});

// A stack overflow leaves the stack pointer some 250 KB down the 5 MiB
// stack: thirty in one instance would run it out, were it not set back.
test("traps leave an instance that runs on as a new one would", async () => {
  const probe = pathToFileURL(`${build}/web/trap_probe.wasm`);
  probe.hash = "kept";  // a module of its own, instantiated here
  const made = await withInstancesCounted(async () => {
    const before = await run(probe, {args: ["write-then", "stop"]});
    const modes = ["bounds", "divide", ...Array(30).fill("stack")];
    for (const [i, mode] of modes.entries()) {
      const trap = await run(probe, {args: [mode]});
      assert.notEqual(trap.exitStatus, 0, mode);
      assert.deepEqual(await run(probe, {args: ["write-then", "stop"]}), before, `after trap ${i}, ${mode}`);
    }
  });
  assert.equal(made, 1);
});

test("names with slashes are files below the working directory, both ways", async () => {
  const list = bytes("3\n0 0\n1 0\n0 1\n");
  const r = await run(url("pointplot"), {args: ["--check", "--program", "tarvel", "a/b/../b/input2.txt"],
                                        files: {"a/b/input2.txt": list, "a/c": directory}});
  assert.equal(r.exitStatus, 0, text(r.stdout));
  assert.deepEqual([...r.files.keys()], ["a", "a/b", "a/b/input2.txt", "a/c"]);
  assert.equal(r.files.get("a/b"), directory);
  assert.equal(r.files.get("a/b/input2.txt"), list, "a file left as it was comes back as handed in");
  for (const name of ["", "/", "../x", "a/./b"])
    await assert.rejects(run(url("tarvel"), {files: {[name]: list}}), TypeError, JSON.stringify(name));
});

// pointplot holds the whole file and 8 bytes a line start: memory grows
// for it, so a long list gets its findings, as natively.
test("pointplot on a list of megabytes: the check's findings, and the picture", async (t) => {
  const lines = (count, line) => line.repeat(count);
  await t.test("--check, 2^18 short lines after a bad count", async () => {
    const r = await run(url("pointplot"), {
      args: ["--check", "--program", "tarvel", "big.txt"],
      files: {"big.txt": bytes(`x\n${lines(2 ** 18, "1 1\n")}`)},
    });
    assert.equal(r.exitStatus, 106, text(r.stderr));
    assert.match(text(r.stdout), /^big\.txt:1:1: the count "x" is not a whole number: tarvel stops with error 106$/m);
  });
  await t.test("a picture of a 4 MB list", async () => {
    const list = `3\n0 0\n1 0\n0 1\n${" ".repeat(4 << 20)}\n`;
    const r = await run(url("pointplot"), {
      args: ["input2.txt", "output2.txt"],
      files: {"input2.txt": bytes(list), "output2.txt": bytes("0.00 0.00\r\n1.00 0.00\r\n0.00 1.00\r\n")},
    });
    assert.equal(r.exitStatus, 0, text(r.stderr));
    assert.match(text(r.stdout), /^<\?xml|^<svg/);
  });
});

// run-node.mjs takes a file for a program path, and a name for the site's
// program, even where a directory of that name stands.
test("run-node.mjs: a directory named like a program leaves the name to the site", async () => {
  const {spawnSync} = await import("node:child_process");
  const {mkdtempSync, mkdirSync, writeFileSync, rmSync} = await import("node:fs");
  const {tmpdir} = await import("node:os");
  const work = mkdtempSync(`${tmpdir()}/run-node-`);
  try {
    mkdirSync(`${work}/tarvel`);
    writeFileSync(`${work}/input2.txt`, "3\n0 0\n2 0\n0 2\n");
    const runNode = new URL("./run-node.mjs", import.meta.url).pathname;
    const r = spawnSync(process.execPath, [runNode, "tarvel"],
                        {cwd: work, env: {...process.env, POINTLISTS_WEB_SITE: `${build}/site`}});
    assert.equal(r.status, 0, String(r.stderr));
    assert.equal(readFileSync(`${work}/output2.txt`, "latin1"), "0.00 0.00\r\n2.00 0.00\r\n0.00 2.00\r\n");
  } finally {
    rmSync(work, {recursive: true, force: true});
  }
});
