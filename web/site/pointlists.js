// The programs in a browser or under node: each run a fresh instance of
// the program's WebAssembly module in a fresh in-memory directory.
//
//   import {run} from "./pointlists.js";
//   const r = await run("tarvel", {files: {"input2.txt": bytes}});
//
// run(program, {files, args, showMessageBox}) resolves to
//   {exitStatus, files, stdout, stderr, messageBox}
// - program: "pelvane2", "tarvel", "tarvelw" or "pointplot" (the module
//   programs.wasm beside this file holds all four), or the URL of a
//   program's .wasm (a .js URL names the .wasm beside it).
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
// run, and instantiated for every run. Its imports are met here: the
// standard WASI calls a C program makes, over an in-memory directory of
// this file's own, and the few that web/host_calls.cc and the run frame
// add; nothing else is loaded.

// A registered symbol, so that every copy of this file means the same.
export const directory = Symbol.for("pointlists.directory");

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

// The site's one module holds its four programs, each run naming its
// program in its first argument; a module given by URL is named by its
// file, a link named tarvel.wasm to that module thus runs tarvel.
const kSitePrograms = new Set(["pelvane2", "tarvel", "tarvelw", "pointplot"]);
const kSiteModule = "programs.wasm";

// The module and the name a run gives its program: a name of the site, or
// a URL of a .wasm; the .js that once stood beside each module names the
// .wasm still.
function programOf(program) {
  if (!(program instanceof URL) && kSitePrograms.has(program))
    return {url: new URL(`./${kSiteModule}`, import.meta.url), name: program};
  let url = program instanceof URL
    ? program : new URL(program, underNode ? `file://${process.cwd()}/` : document.baseURI);
  if (!url.pathname.endsWith(".wasm")) {
    url = new URL(url);
    url.pathname = url.pathname.replace(/\.js$/, "") + ".wasm";
  }
  return {url, name: url.pathname.replace(/^.*\//, "").replace(/\.wasm$/, "")};
}

function checkImports(module, url) {
  const known = importsFor(null, {}, null);
  for (const {module: space, name} of WebAssembly.Module.imports(module))
    if (typeof known[space]?.[name] !== "function") throw new Error(`${url}: imports ${space}.${name}, which nothing provides`);
}

function load(url) {
  const key = url.href;
  if (!loaded.has(key)) {
    const loading = readBytes(url).then(async (bytes) => {
      const module = await WebAssembly.compile(bytes);
      checkImports(module, url);
      return {module, offsets: functionStarts(bytes)};
    });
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
  putBytes(bytes) {
    if (this.length + bytes.length > this.bytes.length) {
      const larger = new Uint8Array(Math.max(this.bytes.length * 2, this.length + bytes.length));
      larger.set(this.bytes.subarray(0, this.length));
      this.bytes = larger;
    }
    this.bytes.set(bytes, this.length);
    this.length += bytes.length;
  }
  putText(text) { this.putBytes(new TextEncoder().encode(text)); }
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

// The offset into the module of a stack frame's place, or null: V8 names
// it by the module offset, Firefox by the function and the offset in it.
function frameOffset(frame, offsets) {
  let match;
  if ((match = /\bwasm-function\[\d+\]:(0x[0-9a-f]+)/.exec(frame))) return Number(match[1]);
  if ((match = /\bwasm-function\[(\d+)\]:(\d+)/.exec(frame))) {
    const offset = offsets.offset_map[Number(match[1])] + Number(match[2]);
    return Number.isFinite(offset) ? offset : null;
  }
  return null;
}

// The place of a trap: the offset of the instruction in the innermost wasm
// frame, into the code section, the same kind of offset as a stop's
// location (which is that of the call in its statement) and the address
// the module's DWARF gives it; never zero.
function trapLocation(error, offsets) {
  for (const frame of String(error?.stack ?? "").split("\n")) {
    const offset = frameOffset(frame, offsets);
    if (offset !== null) return (offset - offsets.codeStart) >>> 0 || 1;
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

// WASI's numbers, which are also the C library's errno values.
const kErrno = {
  badDescriptor: 8, exists: 20, invalid: 28, isDirectory: 31, noEntry: 44, notDirectory: 54,
  illegalSeek: 70,
};
const kFileType = {characterDevice: 2, directory: 3, regularFile: 4};
const kWhence = {set: 0, current: 1, end: 2};
// The open flags of web/host_calls.cc.
const kOpen = {write: 1, read: 2, create: 4, truncate: 8, exclusive: 16, append: 32, directory: 64};
const kWorkingDirectory = "/work";

// A file of the directory: its bytes grow as it is written, and a file
// handed in is copied only when it is first changed.
class MemoryFile {
  constructor(bytes = new Uint8Array(0)) {
    this.bytes = bytes;
    this.length = bytes.length;
    this.owned = false;
  }
  reserve(length) {
    if (this.owned && length <= this.bytes.length) return;
    const larger = new Uint8Array(Math.max(length, this.owned ? this.bytes.length * 2 : 0, 256));
    larger.set(this.bytes.subarray(0, this.length));
    this.bytes = larger;
    this.owned = true;
  }
  resize(length) {
    this.reserve(length);
    if (length > this.length) this.bytes.fill(0, this.length, length);
    this.length = length;
  }
  contents() { return this.bytes.slice(0, this.length); }
}

class ExitCall {
  constructor(status) { this.status = status; }
}

// One run's process: its directory, its descriptors, its standard streams,
// and the imports its module is instantiated with.
class Process {
  constructor(files, args, stdout, stderr) {
    this.entries = new Map();
    for (const [name, bytes] of entriesOf(files))
      this.entries.set(name, bytes === directory ? directory : new MemoryFile(bytes));
    this.args = args.map((arg) => new TextEncoder().encode(`${arg}\0`));
    this.descriptors = new Map([
      [0, {device: "stdin"}], [1, {device: "stdout", sink: stdout}], [2, {device: "stderr", sink: stderr}],
    ]);
    this.nextDescriptor = 3;
    this.memory = null;
  }

  view() { return new DataView(this.memory.buffer); }
  bytesAt(address, length) { return new Uint8Array(this.memory.buffer, address, length); }
  nameAt(address, length) { return new TextDecoder().decode(this.bytesAt(address, length)); }

  // A name as the directory holds it: {name} for an entry (present or not),
  // {self} for the directory itself, {device}, or {error}.
  resolve(path) {
    const devices = {"/dev/stdin": "stdin", "/dev/stdout": "stdout", "/dev/stderr": "stderr",
                     "/dev/null": "null"};
    if (Object.hasOwn(devices, path)) return {device: devices[path]};
    let rest = path;
    if (rest === kWorkingDirectory) rest = ".";
    else if (rest.startsWith(`${kWorkingDirectory}/`)) rest = rest.slice(kWorkingDirectory.length + 1);
    else if (rest.startsWith("/")) return {error: kErrno.noEntry};
    while (rest.startsWith("./")) rest = rest.slice(2);
    if (rest === "" || rest === ".") return {self: true};
    const slash = rest.indexOf("/");
    if (slash < 0) return {name: rest};
    const first = this.entries.get(rest.slice(0, slash));
    if (first === undefined) return {error: kErrno.noEntry};
    if (first !== directory) return {error: kErrno.notDirectory};
    // Only empty directories are made: nothing lies below one.
    return /^\/*\.?\/*$/.test(rest.slice(slash)) ? {directoryEntry: true} : {error: kErrno.noEntry};
  }

  open(path, flags) {
    const place = this.resolve(path);
    if (place.error) return -place.error;
    const writing = (flags & kOpen.write) !== 0;
    let description;
    if (place.device) {
      const sink = this.descriptors.get(place.device === "stdout" ? 1 : 2)?.sink;
      description = {device: place.device, sink: place.device.startsWith("std") ? sink : null};
    } else if (place.self || place.directoryEntry || this.entries.get(place.name) === directory) {
      if (writing) return -kErrno.isDirectory;
      description = {directory: true};
    } else if (flags & kOpen.directory) {
      return this.entries.has(place.name) ? -kErrno.notDirectory : -kErrno.noEntry;
    } else {
      let file = this.entries.get(place.name);
      if (file !== undefined && (flags & kOpen.create) && (flags & kOpen.exclusive)) return -kErrno.exists;
      if (file === undefined) {
        if (!(flags & kOpen.create)) return -kErrno.noEntry;
        file = new MemoryFile();
        this.entries.set(place.name, file);
      } else if (writing && (flags & kOpen.truncate)) {
        file.resize(0);
      }
      description = {file, position: 0, append: (flags & kOpen.append) !== 0};
    }
    description.readable = (flags & kOpen.read) !== 0;
    description.writable = writing;
    const fd = this.nextDescriptor++;
    this.descriptors.set(fd, description);
    return fd;
  }

  status(fd, pathAddress, pathLength, sizeAddress) {
    let kind, size = 0;
    if (fd >= 0) {
      const description = this.descriptors.get(fd);
      if (description === undefined) return -kErrno.badDescriptor;
      kind = description.file ? kFileType.regularFile
           : description.directory ? kFileType.directory : kFileType.characterDevice;
      size = description.file?.length ?? 0;
    } else {
      const place = this.resolve(this.nameAt(pathAddress, pathLength));
      if (place.error) return -place.error;
      const entry = place.name === undefined ? null : this.entries.get(place.name);
      if (entry === undefined) return -kErrno.noEntry;
      kind = place.device ? kFileType.characterDevice
           : entry instanceof MemoryFile ? kFileType.regularFile : kFileType.directory;
      size = entry instanceof MemoryFile ? entry.length : 0;
    }
    this.view().setBigUint64(sizeAddress, BigInt(size), true);
    return kind;
  }

  truncate(fd, low, high) {
    const description = this.descriptors.get(fd);
    if (description === undefined) return -kErrno.badDescriptor;
    if (!description.file || !description.writable) return -kErrno.invalid;
    description.file.resize(low + high * 2 ** 32);
    return 0;
  }

  // Each of the scatter list's pieces in turn: {address, length}.
  *pieces(list, count) {
    const view = this.view();
    for (let i = 0; i < count; ++i)
      yield {address: view.getUint32(list + 8 * i, true), length: view.getUint32(list + 8 * i + 4, true)};
  }

  read(fd, list, count, doneAddress) {
    const description = this.descriptors.get(fd);
    if (description === undefined || !description.readable) return kErrno.badDescriptor;
    if (description.directory) return kErrno.isDirectory;
    let done = 0;
    if (description.file) {
      const file = description.file;
      for (const {address, length} of this.pieces(list, count)) {
        const part = Math.max(0, Math.min(length, file.length - description.position));
        this.bytesAt(address, part).set(file.bytes.subarray(description.position, description.position + part));
        description.position += part;
        done += part;
        if (part < length) break;
      }
    }
    this.view().setUint32(doneAddress, done, true);
    return 0;
  }

  write(fd, list, count, doneAddress) {
    const description = this.descriptors.get(fd);
    if (description === undefined || !description.writable && !description.sink) return kErrno.badDescriptor;
    let done = 0;
    for (const {address, length} of this.pieces(list, count)) {
      const bytes = this.bytesAt(address, length);
      if (description.sink) description.sink.putBytes(bytes);
      if (description.file) {
        const file = description.file;
        if (description.append) description.position = file.length;
        const end = description.position + length;
        file.reserve(end);
        if (description.position > file.length) file.bytes.fill(0, file.length, description.position);
        file.bytes.set(bytes, description.position);
        file.length = Math.max(file.length, end);
        description.position = end;
      }
      done += length;
    }
    this.view().setUint32(doneAddress, done, true);
    return 0;
  }

  seek(fd, offset, whence, positionAddress) {
    const description = this.descriptors.get(fd);
    if (description === undefined) return kErrno.badDescriptor;
    if (!description.file) return kErrno.illegalSeek;
    const base = whence === kWhence.set ? 0 : whence === kWhence.current ? description.position
               : whence === kWhence.end ? description.file.length : NaN;
    const position = base + Number(offset);
    if (!(position >= 0)) return kErrno.invalid;
    description.position = position;
    this.view().setBigUint64(positionAddress, BigInt(position), true);
    return 0;
  }

  close(fd) {
    return this.descriptors.delete(fd) ? 0 : kErrno.badDescriptor;
  }

  argumentSizes(countAddress, sizeAddress) {
    const view = this.view();
    view.setUint32(countAddress, this.args.length, true);
    view.setUint32(sizeAddress, this.args.reduce((sum, arg) => sum + arg.length, 0), true);
    return 0;
  }

  argumentsInto(vectorAddress, bufferAddress) {
    const view = this.view();
    let at = bufferAddress;
    this.args.forEach((arg, i) => {
      view.setUint32(vectorAddress + 4 * i, at, true);
      this.bytesAt(at, arg.length).set(arg);
      at += arg.length;
    });
    return 0;
  }

  directoryAfter() {
    const files = new Map();
    for (const name of [...this.entries.keys()].sort()) {
      const entry = this.entries.get(name);
      files.set(name, entry === directory ? directory : entry.contents());
    }
    return files;
  }
}

// The module's imports; a module that names one not provided here is
// refused before it runs.
function importsFor(process_, offsets, showBox) {
  const p = process_;
  const provided = {
    wasi_snapshot_preview1: {
      args_sizes_get: (count, size) => p.argumentSizes(count, size),
      args_get: (vector, buffer) => p.argumentsInto(vector, buffer),
      fd_read: (fd, list, count, done) => p.read(fd, list, count, done),
      fd_write: (fd, list, count, done) => p.write(fd, list, count, done),
      fd_seek: (fd, offset, whence, position) => p.seek(fd, offset, whence, position),
      fd_close: (fd) => p.close(fd),
      proc_exit: (status) => { throw new ExitCall(status); },
    },
    pointlists: {
      open: (path, length, flags) => p.open(p.nameAt(path, length), flags),
      status: (fd, path, length, size) => p.status(fd, path, length, size),
      truncate: (fd, low, high) => p.truncate(fd, low, high),
    },
    env: {
      // Locations are offsets into the code section (web/code_start.cc).
      CodeStartFromWrapper: () => offsets.codeStart,
      HandBoxToPage: (caption, text) => showBox(cString(p, caption), cString(p, text)),
      // __builtin_return_address(level): this function's frame, then the
      // one that asks, then the one asked for.
      emscripten_return_address: (level) => {
        const frames = new Error().stack.split("\n");
        if (frames[0].startsWith("Error")) frames.shift();
        return frameOffset(frames[level + 2] ?? "", offsets) ?? 0;
      },
      emscripten_notify_memory_growth: () => {},
    },
  };
  return provided;
}

function cString(process_, address) {
  const bytes = new Uint8Array(process_.memory.buffer);
  let end = address;
  while (bytes[end] !== 0) ++end;
  return new TextDecoder().decode(bytes.subarray(address, end));
}

export async function run(program, {files = {}, args = [], showMessageBox = null} = {}) {
  const {url, name} = programOf(program);
  const {module, offsets} = await load(url);
  const stdout = new ByteSink(), stderr = new ByteSink();
  let messageBox = null;
  const showBox = (caption, text) => {
    if (!showMessageBox) return 0;
    messageBox = {caption, text};
    return 1;
  };
  const process_ = new Process(files, [name, ...args.map(String)], stdout, stderr);
  const instance = await WebAssembly.instantiate(module, importsFor(process_, offsets, showBox));
  process_.memory = instance.exports.memory;
  let exitStatus;
  try {
    instance.exports._start();
    exitStatus = 0;
  } catch (error) {
    if (error instanceof ExitCall) {
      exitStatus = error.status;
    } else {
      // A trap: reported as the run frame reports a fault, by the module's
      // own way (a module with the windowed report says whether this run
      // reports in a box).
      exitStatus = trapNumber(error);
      const text = reportText(exitStatus, trapLocation(error, offsets));
      const windowed = instance.exports.pointlists_windowed_report?.() === 1;
      if (kWithoutReport.has(name)) {
        // pointplot has no report of its own: the status alone.
      } else if (!windowed) {
        stdout.putText(text);
        stdout.putBytes([0, 13, 10]);
      } else if (showMessageBox) {
        messageBox = {caption: "Error", text};
      } else {
        stderr.putText(`Error: ${text}\n`);
      }
    }
  }
  const result = {exitStatus, files: process_.directoryAfter(), stdout: stdout.take(),
                  stderr: stderr.take(), messageBox};
  if (messageBox) await showMessageBox(messageBox.caption, messageBox.text);
  return result;
}
