// The programs in a browser or under node: each run as a process of its
// own would be, in a fresh in-memory directory, on the program's
// WebAssembly module.
//
//   import {run} from "./pointlists.js";   // or "pointlists", as a package
//   const r = await run("tarvel", {files: {"input2.txt": bytes}});
//
// run(program, {files, args, showMessageBox}) resolves to
//   {exitStatus, files, stdout, stderr, messageBox}
// - program: "pelvane2", "tarvel", "tarvelw" or "pointplot" (the module
//   programs.wasm beside this file holds all four), or the URL of a
//   program's .wasm (a .js URL names the .wasm beside it).
// - files: an object (or Map) of name to Uint8Array, the working directory
//   before the run and nothing else; the value `directory` (exported here)
//   makes an empty directory of that name instead. A name with slashes
//   ("sub/input2.txt") is a file in a directory below, made on the way.
// - args: the arguments after the program name (strings), none by default.
// - exitStatus: the number the process would exit with (0 after a complete
//   run, the error number after a stop, the trap's number after a trap).
// - files (result): the whole working directory after the run, a Map of
//   name to Uint8Array (or `directory`), the entries below a directory
//   named by their path from the working directory; a file the run left
//   as it was handed in is the array handed in. stdout and stderr:
//   Uint8Arrays of the exact bytes, the console report's zero byte and
//   CR LF included.
// - messageBox: null, or {caption, text} when tarvelw showed its report in
//   a box: caption "Error", text the 29 characters "Runtime error NNN at
//   LLLLLLLL". Only when showMessageBox is given: it is called as
//   showMessageBox(caption, text) after the run has ended, and run()
//   resolves only once the promise it returns (if any) settles, so that
//   the status is shown only after the box is dismissed, as natively.
//   Without showMessageBox, tarvelw reports as it does with no display:
//   "Error: " + text + "\n" on standard error.
// The module of each program is fetched, compiled and instantiated once,
// on its first run; before each run its instance is set back to the state
// it was made in (instanceFor, below). Its imports are met here: the
// standard WASI calls a C program makes, over an in-memory directory of
// this file's own, and the few that web/host_calls.cc and the run frame
// add; nothing else is loaded. pointlists.d.ts beside this file in the
// package gives the same in TypeScript.

// A registered symbol, so that every copy of this file means the same.
export const directory = Symbol.for("pointlists.directory");

// pointplot stands outside the run frame: a trap there has no report.
const kWithoutReport = new Set(["pointplot"]);

const loaded = new Map();

const kEncoder = new TextEncoder();
const kDecoder = new TextDecoder();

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
let siteModule = null;

function programOf(program) {
  if (!(program instanceof URL) && kSitePrograms.has(program))
    return {url: (siteModule ??= new URL(`./${kSiteModule}`, import.meta.url)), name: program};
  let url = program instanceof URL
    ? program : new URL(program, underNode ? `file://${process.cwd()}/` : document.baseURI);
  if (!url.pathname.endsWith(".wasm")) {
    url = new URL(url);
    url.pathname = url.pathname.replace(/\.js$/, "") + ".wasm";
  }
  return {url, name: url.pathname.replace(/^.*\//, "").replace(/\.wasm$/, "")};
}

function checkImports(module, url) {
  const known = importsFor({}, {});
  for (const {module: space, name} of WebAssembly.Module.imports(module))
    if (typeof known[space]?.[name] !== "function") throw new Error(`${url}: imports ${space}.${name}, which nothing provides`);
}

function load(url) {
  const key = url.href;
  if (!loaded.has(key)) {
    const loading = readBytes(url).then(async (bytes) => {
      const module = await WebAssembly.compile(bytes);
      checkImports(module, url);
      return {module, offsets: functionStarts(bytes), kept: null};
    });
    // A failed load is tried again by the next run.
    loading.catch(() => loaded.delete(key));
    loaded.set(key, loading);
  }
  return loaded.get(key);
}

// A new ArrayBuffer costs about a microsecond under node, a fifth of a
// short run's wrapping: the sinks and the files make as few as they may,
// and hand out views of their own bytes rather than copies.
const kFirstAllotment = 4096;
// Nothing written: one array of no bytes, which nothing can change.
const kNoBytes = Object.freeze(new Uint8Array(0));

class ByteSink {
  constructor() {
    this.bytes = kNoBytes;
    this.length = 0;
  }
  putBytes(bytes) {
    if (this.length + bytes.length > this.bytes.length) {
      const larger = new Uint8Array(Math.max(2 * this.bytes.length, this.length + bytes.length, 256));
      larger.set(this.bytes.subarray(0, this.length));
      this.bytes = larger;
    }
    this.bytes.set(bytes, this.length);
    this.length += bytes.length;
  }
  putText(text) { this.putBytes(kEncoder.encode(text)); }
  take() { return this.length > 0 ? this.bytes.subarray(0, this.length) : kNoBytes; }
}

// The bytes of text in UTF-8, as TextEncoder writes it (a lone surrogate
// as the three bytes of U+FFFD).
function utf8Length(text) {
  let length = 0;
  for (const character of text) {
    const code = character.codePointAt(0);
    length += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  }
  return length;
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

// Only the module's own traps are stops: a fault in this wrapper's code
// surfaces as the error it is, never as a made-up stop of the program.
function isTrap(error) {
  return error instanceof WebAssembly.RuntimeError ||
         error instanceof RangeError && /call stack|recursion/i.test(error.message);
}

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
  badDescriptor: 8, exists: 20, invalid: 28, isDirectory: 31, nameTooLong: 37, noEntry: 44,
  notDirectory: 54, illegalSeek: 70,
};
const kFileType = {characterDevice: 2, directory: 3, regularFile: 4};
const kWhence = {set: 0, current: 1, end: 2};
// The open flags of web/host_calls.cc.
const kOpen = {write: 1, read: 2, create: 4, truncate: 8, exclusive: 16, append: 32, directory: 64};
const kWorkingDirectory = "work";
// Linux's limits on a name, in bytes: the whole path with its zero byte,
// and each component.
const kPathMax = 4096;
const kNameMax = 255;
const kSlash = 0x2f;

// A file of the directory: its bytes grow as it is written, and a file
// handed in is copied only when it is first changed.
class MemoryFile {
  constructor(bytes = new Uint8Array(0)) {
    this.bytes = bytes;
    this.length = bytes.length;
    this.owned = false;
  }
  // Room for length bytes, the bytes there kept: a file emptied or
  // written at its start still holds them until it is resized.
  reserve(length) {
    if (this.owned && length <= this.bytes.length) return;
    const larger = new Uint8Array(
        Math.max(length, this.length, this.owned ? this.bytes.length * 2 : 0, kFirstAllotment));
    larger.set(this.bytes.subarray(0, this.length));
    this.bytes = larger;
    this.owned = true;
  }
  resize(length) {
    this.reserve(length);
    if (length > this.length) this.bytes.fill(0, this.length, length);
    this.length = length;
  }
  // A file handed in and never changed is the caller's own array still.
  contents() { return this.owned ? this.bytes.subarray(0, this.length) : this.bytes; }
}

// A directory of the tree: its entries by name, and the one above it (the
// root's is the root, as the system has it).
class MemoryDirectory {
  constructor(parent = null) {
    this.entries = new Map();
    this.parent = parent ?? this;
  }
}

class Device {
  constructor(name) { this.device = name; }
}

function byteLength(name) {
  // At most three bytes a UTF-16 unit: most names need no count.
  return name.length * 3 <= kNameMax ? name.length : utf8Length(name);
}

// The run's tree: a root holding /dev and the working directory /work,
// which holds the files handed in; a name with slashes among them makes
// the directories on its way.
function treeOf(files) {
  const root = new MemoryDirectory();
  const devices = new MemoryDirectory(root);
  for (const name of ["stdin", "stdout", "stderr", "null"]) devices.entries.set(name, new Device(name));
  root.entries.set("dev", devices);
  const work = new MemoryDirectory(root);
  root.entries.set(kWorkingDirectory, work);
  for (const [name, bytes] of entriesOf(files)) {
    const names = name.split("/").filter((part) => part !== "");
    if (names.length === 0 || names.some((part) => part === "." || part === ".."))
      throw new TypeError(`${JSON.stringify(name)}: not a name of a file in the directory`);
    let at = work;
    for (const part of names.slice(0, -1)) {
      if (!at.entries.has(part)) at.entries.set(part, new MemoryDirectory(at));
      at = at.entries.get(part);
      if (!(at instanceof MemoryDirectory)) throw new TypeError(`${JSON.stringify(name)}: ${part} is a file`);
    }
    const last = names[names.length - 1];
    if (bytes !== directory) at.entries.set(last, new MemoryFile(bytes));
    else if (!(at.entries.get(last) instanceof MemoryDirectory)) at.entries.set(last, new MemoryDirectory(at));
  }
  return {root, work};
}

class ExitCall {
  constructor(status) { this.status = status; }
}

// One run's process: its directory, its descriptors, its standard streams;
// the imports of its module's instance reach it through the binding.
class Process {
  constructor(files, args, stdout, stderr) {
    ({root: this.root, work: this.work} = treeOf(files));
    this.args = args;
    this.descriptors = new Map([
      [0, {device: "stdin"}], [1, {device: "stdout", sink: stdout}], [2, {device: "stderr", sink: stderr}],
    ]);
    this.nextDescriptor = 3;
    this.memory = null;
    this.buffer = null;
  }

  // Views of the memory, made again only when it has grown: a run makes
  // dozens of calls, each of which would make its own.
  views() {
    const buffer = this.memory.buffer;
    if (buffer !== this.buffer) {
      this.buffer = buffer;
      this.heap = new Uint8Array(buffer);
      this.dataView = new DataView(buffer);
    }
  }
  view() {
    this.views();
    return this.dataView;
  }
  bytesAt(address, length) {
    this.views();
    return this.heap.subarray(address, address + length);
  }
  // Most names are short ASCII, which needs no decoder.
  nameAt(address, length) {
    const bytes = this.bytesAt(address, length);
    if (length > 64 || bytes.some((byte) => byte >= 0x80)) return kDecoder.decode(bytes);
    return String.fromCharCode(...bytes);
  }

  // Where a name leads, as the system looks it up: component by component
  // from the root or the working directory, "." the directory it is in,
  // ".." the one above, repeated slashes as one, a trailing slash only
  // after a directory, the empty name none. {node} for an entry that is
  // there, {parent, name, slashed} for a last component that is not (in
  // a directory that is), or {error}.
  lookup(path) {
    if (path === "") return {error: kErrno.noEntry};
    if (path.length >= kPathMax / 3 && utf8Length(path) >= kPathMax)
      return {error: kErrno.nameTooLong};
    let at = path.charCodeAt(0) === kSlash ? this.root : this.work;
    // Each component in turn, the slashes around it skipped.
    for (let start = 0; ;) {
      while (path.charCodeAt(start) === kSlash) ++start;
      if (start >= path.length) break;
      const end = path.indexOf("/", start) + 1 || path.length + 1;
      const name = path.slice(start, end - 1);
      start = end;
      if (byteLength(name) > kNameMax) return {error: kErrno.nameTooLong};
      if (!(at instanceof MemoryDirectory)) return {error: kErrno.notDirectory};
      if (name === ".") continue;
      if (name === "..") {
        at = at.parent;
        continue;
      }
      const next = at.entries.get(name);
      if (next === undefined) {
        while (path.charCodeAt(start) === kSlash) ++start;
        return start >= path.length ? {parent: at, name, slashed: end <= path.length}
                                    : {error: kErrno.noEntry};
      }
      at = next;
    }
    if (path.charCodeAt(path.length - 1) === kSlash && !(at instanceof MemoryDirectory))
      return {error: kErrno.notDirectory};
    return {node: at};
  }

  // As Linux opens: the checks in its order, their numbers its own.
  open(path, flags) {
    const place = this.lookup(path);
    if (place.error) return -place.error;
    const writing = (flags & kOpen.write) !== 0;
    const creating = (flags & kOpen.create) !== 0;
    let node = place.node;
    if (node === undefined) {
      if (!creating) return -kErrno.noEntry;
      if (place.slashed) return -kErrno.isDirectory;
      node = new MemoryFile();
      place.parent.entries.set(place.name, node);
    } else if (creating && (flags & kOpen.exclusive)) {
      return -kErrno.exists;
    }
    let description;
    if (node instanceof MemoryDirectory) {
      if (writing || creating) return -kErrno.isDirectory;
      description = {directory: true};
    } else if (flags & kOpen.directory) {
      return -kErrno.notDirectory;
    } else if (node instanceof Device) {
      const sink = this.descriptors.get(node.device === "stdout" ? 1 : 2)?.sink;
      description = {device: node.device, sink: node.device.startsWith("std") ? sink : null};
    } else {
      if (writing && (flags & kOpen.truncate)) node.resize(0);
      description = {file: node, position: 0, append: (flags & kOpen.append) !== 0};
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
      const place = this.lookup(this.nameAt(pathAddress, pathLength));
      if (place.error) return -place.error;
      const node = place.node;
      if (node === undefined) return -kErrno.noEntry;
      kind = node instanceof MemoryFile ? kFileType.regularFile
           : node instanceof MemoryDirectory ? kFileType.directory : kFileType.characterDevice;
      size = node instanceof MemoryFile ? node.length : 0;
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

  // The scatter list's pieces are {address, length} pairs of 32-bit words.
  read(fd, list, count, doneAddress) {
    const description = this.descriptors.get(fd);
    if (description === undefined || !description.readable) return kErrno.badDescriptor;
    if (description.directory) return kErrno.isDirectory;
    const view = this.view();
    let done = 0;
    if (description.file) {
      const file = description.file;
      for (let i = 0; i < count; ++i) {
        const address = view.getUint32(list + 8 * i, true), length = view.getUint32(list + 8 * i + 4, true);
        const part = Math.max(0, Math.min(length, file.length - description.position));
        this.heap.set(file.bytes.subarray(description.position, description.position + part), address);
        description.position += part;
        done += part;
        if (part < length) break;
      }
    }
    view.setUint32(doneAddress, done, true);
    return 0;
  }

  write(fd, list, count, doneAddress) {
    const description = this.descriptors.get(fd);
    if (description === undefined || !description.writable && !description.sink) return kErrno.badDescriptor;
    const view = this.view();
    let done = 0;
    for (let i = 0; i < count; ++i) {
      const address = view.getUint32(list + 8 * i, true), length = view.getUint32(list + 8 * i + 4, true);
      const bytes = this.heap.subarray(address, address + length);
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
    view.setUint32(doneAddress, done, true);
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

  // Each argument is its UTF-8 and a zero byte, written straight into the
  // memory.
  argumentSizes(countAddress, sizeAddress) {
    const view = this.view();
    view.setUint32(countAddress, this.args.length, true);
    view.setUint32(sizeAddress, this.args.reduce((sum, arg) => sum + utf8Length(arg) + 1, 0), true);
    return 0;
  }

  argumentsInto(vectorAddress, bufferAddress) {
    const view = this.view();
    let at = bufferAddress;
    this.args.forEach((arg, i) => {
      view.setUint32(vectorAddress + 4 * i, at, true);
      const length = utf8Length(arg);
      kEncoder.encodeInto(arg, this.heap.subarray(at, at + length));
      this.heap[at + length] = 0;
      at += length + 1;
    });
    return 0;
  }

  // The working directory after the run, every entry below it by its
  // path from there, in order.
  directoryAfter() {
    const found = [];
    const walk = (at, prefix) => {
      for (const [name, node] of at.entries) {
        if (node instanceof MemoryDirectory) {
          found.push([prefix + name, directory]);
          walk(node, `${prefix}${name}/`);
        } else if (node instanceof MemoryFile) {
          found.push([prefix + name, node.contents()]);
        }
      }
    };
    walk(this.work, "");
    return new Map(found.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
  }
}

// The module's imports, bound to the run under way: binding.process and
// binding.showBox; a module that names one not provided here is refused
// before it runs.
function importsFor(binding, offsets) {
  const p = () => binding.process;
  const provided = {
    wasi_snapshot_preview1: {
      args_sizes_get: (count, size) => p().argumentSizes(count, size),
      args_get: (vector, buffer) => p().argumentsInto(vector, buffer),
      fd_read: (fd, list, count, done) => p().read(fd, list, count, done),
      fd_write: (fd, list, count, done) => p().write(fd, list, count, done),
      fd_seek: (fd, offset, whence, position) => p().seek(fd, offset, whence, position),
      fd_close: (fd) => p().close(fd),
      proc_exit: (status) => { throw new ExitCall(status); },
    },
    pointlists: {
      open: (path, length, flags) => p().open(p().nameAt(path, length), flags),
      status: (fd, path, length, size) => p().status(fd, path, length, size),
      truncate: (fd, low, high) => p().truncate(fd, low, high),
    },
    env: {
      // Locations are offsets into the code section (web/code_start.cc).
      CodeStartFromWrapper: () => offsets.codeStart,
      HandBoxToPage: (caption, text) => binding.showBox(cString(p(), caption), cString(p(), text)),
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

// A module's instance serves its runs in turn, one ending before the next
// begins (_start runs to its end before run() awaits again). Before each
// run only what a run changes is set back as the instance was made: the
// static storage, the data and bss below the stack (the C library's and
// the programs' alike: web/static_storage.cc gives its end), and the stack
// pointer, which a stop or a trap leaves deep. The heap needs nothing: its
// allocator keeps its state in that storage, and calloc clears what it
// hands out. A new instance costs some 200 us under node, most of it its
// 6 MiB memory; setting 43 KB back, under one. A module without the export
// gets a new instance for every run.
async function instanceFor(loaded) {
  if (loaded.kept) return loaded.kept;
  const binding = {process: null, showBox: null};
  const {exports} = await WebAssembly.instantiate(loaded.module, importsFor(binding, loaded.offsets));
  const instance = {exports, binding, initial: null};
  if (typeof exports.pointlists_static_end === "function") {
    const storage = new Uint8Array(exports.memory.buffer, 0, exports.pointlists_static_end()).slice();
    instance.initial = {storage, stack: exports.stackSave()};
    loaded.kept = instance;
  }
  return instance;
}

function setBack(instance) {
  const {exports, initial} = instance;
  if (!initial) return;
  new Uint8Array(exports.memory.buffer, 0, initial.storage.length).set(initial.storage);
  exports.stackRestore(initial.stack);
}

// An instance whose memory grew past this for a large run is let go after
// it, so that the memory goes too; the next run makes a new one.
const kKeptMemoryBytes = 64 << 20;

function cString(process_, address) {
  const bytes = new Uint8Array(process_.memory.buffer);
  let end = address;
  while (bytes[end] !== 0) ++end;
  return kDecoder.decode(bytes.subarray(address, end));
}

export async function run(program, {files = {}, args = [], showMessageBox = null} = {}) {
  const {url, name} = programOf(program);
  const loaded = await load(url);
  const stdout = new ByteSink(), stderr = new ByteSink();
  let messageBox = null;
  const showBox = (caption, text) => {
    if (!showMessageBox) return 0;
    messageBox = {caption, text};
    return 1;
  };
  const process_ = new Process(files, [name, ...args.map(String)], stdout, stderr);
  const instance = loaded.kept ?? await instanceFor(loaded);
  const {exports} = instance;
  setBack(instance);
  instance.binding.process = process_;
  instance.binding.showBox = showBox;
  process_.memory = exports.memory;
  let exitStatus;
  try {
    exports._start();
    exitStatus = 0;
  } catch (error) {
    if (error instanceof ExitCall) {
      exitStatus = error.status;
    } else if (!isTrap(error)) {
      throw error;
    } else {
      // A trap: reported as the run frame reports a fault, by the module's
      // own way (a module with the windowed report says whether this run
      // reports in a box).
      exitStatus = trapNumber(error);
      const text = reportText(exitStatus, trapLocation(error, loaded.offsets));
      const windowed = exports.pointlists_windowed_report?.() === 1;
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
  } finally {
    instance.binding.process = null;
    if (loaded.kept === instance && exports.memory.buffer.byteLength > kKeptMemoryBytes) loaded.kept = null;
  }
  const result = {exitStatus, files: process_.directoryAfter(), stdout: stdout.take(),
                  stderr: stderr.take(), messageBox};
  if (messageBox) await showMessageBox(messageBox.caption, messageBox.text);
  return result;
}
