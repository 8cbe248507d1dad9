// Runs one WebAssembly program as a native one runs: in the current
// directory, on its files, reporting on standard output and error and
// ending with the program's status. The other builds' program tests use
// it as their emulator.
//
//   node web/run-node.mjs PROGRAM [ARGS...]
//
// PROGRAM is a program of the site (pelvane2, tarvel, tarvelw, pointplot),
// found in POINTLISTS_WEB_SITE or else the web build's site beside this
// file (build/web/site), or the path of a program's .wasm file, with or
// without the .wasm; only a file is taken for a path, so a directory
// named like a program leaves the name to the site. The regular
// files of the current directory are copied in (each directory as an empty
// one, so that a name that is a directory stays one); afterwards every new
// or changed file is written back. A file the run removed stays here.
import {readdirSync, readFileSync, statSync, writeFileSync, writeSync} from "node:fs";
import {pathToFileURL} from "node:url";

import * as wrapper from "./site/pointlists.js";

const {directory} = wrapper;

function isFile(path) {
  return statSync(path, {throwIfNoEntry: false})?.isFile() ?? false;
}

// The run wrapper and the program it is handed: a program's file with
// this tree's wrapper, or a name of a site with that site's own wrapper,
// which finds its module beside it.
async function programOf(word) {
  for (const path of [word, `${word}.wasm`]) if (isFile(path)) return {wrapper, program: pathToFileURL(path)};
  if (/^[a-z0-9]+$/.test(word)) {
    const site = process.env.POINTLISTS_WEB_SITE;
    const url = site ? pathToFileURL(`${site}/pointlists.js`)
                     : new URL("../build/web/site/pointlists.js", import.meta.url);
    return {wrapper: await import(url), program: word};
  }
  return {wrapper, program: pathToFileURL(word)};
}

function filesHere() {
  const files = new Map();
  for (const name of readdirSync(".")) {
    const status = statSync(name, {throwIfNoEntry: false});
    if (status?.isFile()) files.set(name, readFileSync(name));
    else if (status?.isDirectory()) files.set(name, directory);
  }
  return files;
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

function writeWhole(fd, bytes) {
  for (let done = 0; done < bytes.length;) done += writeSync(fd, bytes, done);
}

const [word, ...args] = process.argv.slice(2);
if (word === undefined) {
  process.stderr.write("usage: run-node.mjs PROGRAM [ARGS...]\n");
  process.exit(2);
}
const before = filesHere();
const chosen = await programOf(word);
const outcome = await chosen.wrapper.run(chosen.program, {files: before, args});
for (const [name, bytes] of outcome.files) {
  if (bytes === directory) continue;
  const old = before.get(name);
  if (old === undefined || old === directory || !sameBytes(old, bytes)) writeFileSync(name, bytes);
}
writeWhole(1, outcome.stdout);
writeWhole(2, outcome.stderr);
process.exitCode = outcome.exitStatus;
