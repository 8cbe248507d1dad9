// One run of tarvel on the 99-point circle: through the WebAssembly run
// wrapper under node (a fresh instance each time, the module compiled
// once) against the native program's whole run (a process of its own).
// Prints medians; nothing is judged.
//
//   node bench/web_timing.mjs [WEB_BUILD [NATIVE_BUILD]]
import {spawnSync} from "node:child_process";
import {mkdtempSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {pathToFileURL} from "node:url";

import {run} from "../web/site/pointlists.js";

const web = process.argv[2] ?? "build/web";
const native = process.argv[3] ?? "build/default";
const kRuns = 200;

let circle = "99\n";
for (let i = 0; i < 99; ++i) {
  const angle = (-2 * Math.PI * i) / 99;
  circle += `${1000 * Math.cos(angle)} ${1000 * Math.sin(angle)}\r\n`;
}
const input = new TextEncoder().encode(circle);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function timed(once) {
  await once();  // the first run fetches and compiles
  const times = [];
  for (let i = 0; i < kRuns; ++i) {
    const start = performance.now();
    await once();
    times.push(performance.now() - start);
  }
  return median(times);
}

const program = pathToFileURL(`${web}/hull/tarvel.wasm`);
const wasm = await timed(async () => {
  const r = await run(program, {files: {"input2.txt": input}});
  if (r.exitStatus !== 0) throw new Error(`status ${r.exitStatus}`);
});
const scratch = mkdtempSync(`${tmpdir()}/web-timing-`);
writeFileSync(`${scratch}/input2.txt`, input);
const process_ = await timed(async () => {
  const r = spawnSync(`${process.cwd()}/${native}/hull/tarvel`, {cwd: scratch});
  if (r.status !== 0) throw new Error(`status ${r.status}`);
});
console.log(`tarvel, 99-point circle, median of ${kRuns}:`);
console.log(`  run() under node   ${wasm.toFixed(3)} ms`);
console.log(`  native whole run   ${process_.toFixed(3)} ms (spawned from node)`);
console.log(`  ratio              ${(wasm / process_).toFixed(2)}`);
