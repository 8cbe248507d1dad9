// The programs in a browser or under node: each run a fresh instance of
// the program's WebAssembly module in a fresh in-memory directory.
//
//   import {run} from "./pointlists.js";
//   const r = await run("tarvel", {files: {"input2.txt": bytes}});
//
// run(program, {files, args, showMessageBox}) resolves to
//   {exitStatus, files, stdout, stderr, messageBox}
// - program: "pelvane2", "tarvel", "tarvelw" or "pointplot" (the modules
//   beside this file), or the URL of a program's .js with its .wasm beside.
// - files: an object (or Map) of name to Uint8Array, the working directory
//   before the run and nothing else; the value `directory` (exported here)
//   makes an empty directory of that name instead.
// - args: the arguments after the program name (strings), none by default.
// - exitStatus: the number the process would exit with (0 after a complete
//   run, the error number after a stop, the trap's number after a trap).
// - files (result): the whole working directory after the run, a Map of
//   name to Uint8Array (or `directory`); stdout and stderr: Uint8Arrays of
//   the exact bytes, the console report's zero byte and CR LF included.
// - messageBox: null, or {caption, text} when tarvelw showed its report in
//   a box: caption "Error", text the 29 characters "Runtime error NNN at
//   LLLLLLLL". Only when showMessageBox is given: it is called as
//   showMessageBox(caption, text) after the run has ended, and run()
//   resolves only once the promise it returns (if any) settles, so that
//   the status is shown only after the box is dismissed, as natively.
//   Without showMessageBox, tarvelw reports as it does with no display:
//   "Error: " + text + "\n" on standard error.
// The module of each program is fetched and compiled once, on its first
// run, and instantiated for every run.

export const directory = Symbol("directory");

const kWorkingDirectory = "/work";
// pointplot stands outside the run frame: a trap there has no report.
const kWithoutReport = new Set(["pointplot"]);

const loaded = new Map();

const underNode = typeof process === "object" && typeof process.versions?.node === "string";

async function readBytes(url) {
  if (url.protocol === "file:") {
    const {readFile} = await import("node:fs/promises");
    return new Uint8Array(await readFile(url));
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

function readLeb128(bytes, at) {
  let value = 0, shift = 0, byte;
  do {
    byte = bytes[at.offset++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return value;
}

// Where each function's code starts in the module, for the engines that
// name a place by function and offset within it (Firefox) rather than by
// the module offset (Chromium, node). The same shape as the one emscripten
// builds when it fetches the module itself.
function functionStarts(bytes) {
  const data = {offset_map: {}, func_starts: [], name_map: {}, import_functions: 0,
                codeStart: 0, codeEnd: 0};
  const at = {offset: 8};
  let index = 0;
  const skipLimits = () => {
    const flags = readLeb128(bytes, at);
    readLeb128(bytes, at);
    if (flags & 1) readLeb128(bytes, at);
  };
  while (at.offset < bytes.length) {
    const type = bytes[at.offset++];
    const size = readLeb128(bytes, at);
    const end = at.offset + size;
    if (type === 2) {  // imports: functions among them count first
      for (let count = readLeb128(bytes, at); count > 0; --count) {
        at.offset += readLeb128(bytes, at);
        at.offset += readLeb128(bytes, at);
        switch (bytes[at.offset++]) {
          case 0: ++index; readLeb128(bytes, at); break;
          case 1: ++at.offset; skipLimits(); break;
          case 2: skipLimits(); break;
          case 3: at.offset += 2; break;
        }
      }
      data.import_functions = index;
    } else if (type === 10) {  // code
      data.codeStart = at.offset;
      data.codeEnd = end;
      for (let count = readLeb128(bytes, at); count > 0; --count) {
        const bodySize = readLeb128(bytes, at);
        data.offset_map[index++] = at.offset;
        data.func_starts.push(at.offset);
        at.offset += bodySize;
      }
      break;
    }
    at.offset = end;
  }
  return data;
}

function programUrl(program) {
  if (program instanceof URL) return program;
  if (/^[a-z0-9]+$/.test(program)) return new URL(`./${program}.js`, import.meta.url);
  return new URL(program, underNode ? `file://${process.cwd()}/` : document.baseURI);
}

function load(program) {
  const url = programUrl(program);
  const key = url.href;
  if (!loaded.has(key)) {
    const name = url.pathname.replace(/^.*\//, "").replace(/\.js$/, "");
    const wasmUrl = new URL(`./${name}.wasm`, url);
    const loading = Promise.all([import(key), readBytes(wasmUrl)]).then(async ([script, bytes]) => ({
      factory: script.default,
      module: await WebAssembly.compile(bytes),
      offsets: functionStarts(bytes),
      reported: !kWithoutReport.has(name),
    }));
    // A failed load is tried again by the next run.
    loading.catch(() => loaded.delete(key));
    loaded.set(key, loading);
  }
  return loaded.get(key);
}

class ByteSink {
  constructor() {
    this.bytes = new Uint8Array(256);
    this.length = 0;
  }
  put(byte) {
    if (this.length === this.bytes.length) {
      const larger = new Uint8Array(this.bytes.length * 2);
      larger.set(this.bytes);
      this.bytes = larger;
    }
    this.bytes[this.length++] = byte;
  }
  putText(text) {
    for (const byte of new TextEncoder().encode(text)) this.put(byte);
  }
  take() { return this.bytes.slice(0, this.length); }
}

// A trap's number by its kind, as the fault table numbers the native
// faults: an access outside memory is an access violation, and so on.
const kTrapNumbers = [
  [/memory access out of bounds/, 216],
  [/divide by zero|remainder by zero/, 200],
  [/integer overflow|divide result unrepresentable/, 215],
];
const kStackOverflow = 202;
const kUnknownFault = 255;

function trapNumber(error) {
  if (error instanceof RangeError) return kStackOverflow;  // the call stack ran out
  const message = String(error?.message ?? error);
  for (const [kind, number] of kTrapNumbers) if (kind.test(message)) return number;
  return kUnknownFault;
}

// The place of a trap: the offset of the instruction in the innermost wasm
// frame, into the code section, the same kind of offset as a stop's
// location (which is that of the call in its statement) and the address
// the module's DWARF gives it; never zero.
function trapLocation(error, offsets) {
  for (const frame of String(error?.stack ?? "").split("\n")) {
    let match;
    let offset = null;
    if ((match = /\bwasm-function\[\d+\]:(0x[0-9a-f]+)/.exec(frame))) offset = Number(match[1]);
    else if ((match = /\bwasm-function\[(\d+)\]:(\d+)/.exec(frame)))
      offset = offsets.offset_map[Number(match[1])] + Number(match[2]);
    if (offset !== null && Number.isFinite(offset)) return (offset - offsets.codeStart) >>> 0 || 1;
  }
  return 1;
}

// The run frame's report text: "Runtime error NNN at LLLLLLLL".
export function reportText(number, location) {
  const hex = location.toString(16).toUpperCase().padStart(8, "0");
  return `Runtime error ${String(number).padStart(3, " ")} at ${hex}`;
}

function entriesOf(files) {
  return files instanceof Map ? [...files] : Object.entries(files);
}

function fillDirectory(FS, files) {
  FS.mkdir(kWorkingDirectory);
  FS.chdir(kWorkingDirectory);
  for (const [name, bytes] of entriesOf(files)) {
    if (bytes === directory) FS.mkdir(name);
    else FS.writeFile(name, bytes);
  }
}

function readDirectory(FS) {
  const files = new Map();
  for (const name of FS.readdir(kWorkingDirectory).sort()) {
    if (name === "." || name === "..") continue;
    const path = `${kWorkingDirectory}/${name}`;
    const mode = FS.stat(path).mode;
    if (FS.isDir(mode)) files.set(name, directory);
    else if (FS.isFile(mode)) files.set(name, FS.readFile(path));
  }
  return files;
}

function instantiator(module) {
  return (imports, receive) => {
    WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
    return {};  // the exports arrive through receive
  };
}

export async function run(program, {files = {}, args = [], showMessageBox = null} = {}) {
  const {factory, module, offsets, reported} = await load(program);
  const stdout = new ByteSink(), stderr = new ByteSink();
  let messageBox = null;
  const settings = {
    instantiateWasm: instantiator(module),
    wasmOffsetData: offsets,
    // Locations are offsets into the code section (web/code_start.cc).
    pointlistsCodeStart: offsets.codeStart,
    // Byte for byte: no line splitting and no decoding.
    preRun: [(m) => m.FS.init(() => null, (b) => b !== null && stdout.put(b & 0xff),
                              (b) => b !== null && stderr.put(b & 0xff))],
    // The end of the run ends the instance, never the page or node.
    quit: (status, thrown) => { throw thrown; },
    print: () => {},
    printErr: () => {},
  };
  if (showMessageBox) settings.pointlistsShowMessageBox = (caption, text) => (messageBox = {caption, text});
  const instance = await factory(settings);
  fillDirectory(instance.FS, files);
  let exitStatus;
  try {
    exitStatus = instance.callMain(args.map(String));
  } catch (error) {
    // A trap: reported as the run frame reports a fault, by the module's
    // own way (a module with the windowed report carries its marker).
    exitStatus = trapNumber(error);
    const text = reportText(exitStatus, trapLocation(error, offsets));
    const windowed = typeof instance._pointlists_windowed_report === "function";
    if (!reported) {
      // pointplot has no report of its own: the status alone.
    } else if (!windowed) {
      stdout.putText(text);
      for (const byte of [0, 13, 10]) stdout.put(byte);
    } else if (showMessageBox) {
      messageBox = {caption: "Error", text};
    } else {
      stderr.putText(`Error: ${text}\n`);
    }
  }
  const result = {exitStatus, files: readDirectory(instance.FS), stdout: stdout.take(),
                  stderr: stderr.take(), messageBox};
  if (messageBox) await showMessageBox(messageBox.caption, messageBox.text);
  return result;
}
