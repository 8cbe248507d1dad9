// Runs one WebAssembly program as a native one runs: in the current
// directory, on its files, reporting on standard output and error and
// ending with the program's status. The other builds' program tests use
// it as their emulator.
//
//   node web/run-node.mjs PROGRAM [ARGS...]
//
// PROGRAM is a program of the site (pelvane2, tarvel, tarvelw, pointplot)
// or the path of a program's .js, with or without the .js. The regular
// files of the current directory are copied in (each directory as an empty
// one, so that a name that is a directory stays one); afterwards every new
// or changed file is written back. A file the run removed stays here.
import {existsSync, readdirSync, readFileSync, statSync, writeFileSync, writeSync} from "node:fs";
import {pathToFileURL} from "node:url";

import {directory, run} from "./site/pointlists.js";

function programOf(word) {
  if (/^[a-z0-9]+$/.test(word) && !existsSync(word)) return word;
  const path = existsSync(word) || !existsSync(`${word}.js`) ? word : `${word}.js`;
  return pathToFileURL(path);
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
const outcome = await run(programOf(word), {files: before, args});
for (const [name, bytes] of outcome.files) {
  if (bytes === directory) continue;
  const old = before.get(name);
  if (old === undefined || old === directory || !sameBytes(old, bytes)) writeFileSync(name, bytes);
}
writeWhole(1, outcome.stdout);
writeWhole(2, outcome.stderr);
process.exitCode = outcome.exitStatus;
