// The page: one program run on one input, its result, status and console,
// and pointplot's picture of both. Everything runs through pointlists.js,
// so the page sees exactly the bytes a native run leaves.
import { run } from "./pointlists.js";

const kPrograms = {
  pelvane2: {
    input: "input1.txt", output: "output1.txt", console: true,
    help: "Writes yes when the polygon, its vertices in order, is convex, else no. At most 99 vertices.",
  },
  tarvel: {
    input: "input2.txt", output: "output2.txt", console: true,
    help: "Writes the convex hull, counter-clockwise from the leftmost point. At most 100 points; a stop is reported on the console.",
  },
  tarvelw: {
    input: "input.txt", output: "output.txt", console: false,
    help: "The same hull as tarvel; a stop is shown in a box captioned Error.",
  },
};

// What each exit status means, in the manual pages' words.
const kStatusMeanings = new Map([
  [0, "a complete run"],
  [2, "no such file"],
  [11, "the file is locked by another run"],
  [13, "permission denied"],
  [21, "is a directory"],
  [28, "no space left"],
  [103, "closing a file that is not open"],
  [104, "reading a file that is not open for input"],
  [105, "writing a file that is not open for output"],
  [106, "a count or coordinate that is not a number of its kind"],
  [200, "integer division by zero"],
  [201, "more points than the program holds"],
  [202, "stack overflow"],
  [205, "a value beyond the double range where it is stored, or beyond the extended range while reading"],
  [207, "an invalid operation from infinite coordinates"],
  [215, "integer overflow"],
  [216, "access violation"],
  [217, "interrupted"],
  [255, "another fault of the WebAssembly machine"],
]);

// The zero byte as a badge: few fonts have a glyph for U+2400.
const kZeroByteShown = "NUL";
const kCrossStep = 10;  // picture units per arrow key; Shift: 1
const kDiagnosisLine = /^[^:\n]+:\d+:\d+: /;

const $ = (id) => document.getElementById(id);
const programChoice = $("program");
const inputArea = $("input");
const dialog = $("error");

// The input's bytes as they will be run: the text area's text, unless a
// file or link gave bytes that the text area cannot hold as they are
// (it turns CR LF into LF), and they have not been edited since.
let givenBytes = null;
const examples = new Map();
let shownExample = null;
let generation = 0;
let runsShown = 0;
let pictureProgram = null;
let downloadUrl = null;
let cross = null;  // the keyboard's place on the picture, in the points' coordinates

// ---- bytes ----------------------------------------------------------------

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function inputBytes() {
  return givenBytes ?? encoder.encode(inputArea.value);
}

function setInputBytes(bytes) {
  givenBytes = bytes;
  inputArea.value = decoder.decode(bytes);
  showCount();
}

// One char per byte, so that edits keep every byte as it was.
function byteString(bytes) {
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return text;
}

function bytesOf(byteText) {
  return Uint8Array.from(byteText, (c) => c.charCodeAt(0));
}

// ---- the count line and the points ------------------------------------------

const isBlank = (text, at) => text.charCodeAt(at) <= 32;

function skipBlanks(text, at) {
  while (at < text.length && isBlank(text, at)) ++at;
  return at;
}

function tokenEnd(text, at) {
  while (at < text.length && !isBlank(text, at)) ++at;
  return at;
}

// A count as the programs read it: decimal, or hexadecimal after $, x or 0x.
function countValue(token) {
  const hex = /^([+-]?)(?:\$|x|0x)([0-9a-f]+)$/i.exec(token);
  if (hex) return (hex[1] === "-" ? -1 : 1) * parseInt(hex[2], 16);
  if (/^[+-]?\d+$/.test(token)) return parseInt(token, 10);
  return NaN;
}

// Where the count and the points lie in the input, read as the programs
// read it: the count, the rest of its line ignored; each point's x and y,
// blanks and line ends between them, the rest of the line after y ignored.
// A Ctrl-Z ends the input.
function layout(text) {
  const cut = text.indexOf("\x1a");
  const end = cut < 0 ? text.length : cut;
  const body = text.slice(0, end);
  const countStart = skipBlanks(body, 0);
  const countEnd = tokenEnd(body, countStart);
  const token = body.slice(countStart, countEnd);
  const count = token === "" ? 0 : countValue(token);
  const newline = body.indexOf("\n", countEnd);
  const lineEnd = newline > 0 && body[newline - 1] === "\r" ? "\r\n" : "\n";
  let at = newline < 0 ? body.length : newline + 1;
  let present = 0;
  while (present < count) {
    const x = skipBlanks(body, at);
    if (x >= body.length) break;
    const y = skipBlanks(body, tokenEnd(body, x));
    if (y >= body.length) break;
    const next = body.indexOf("\n", tokenEnd(body, y));
    at = next < 0 ? body.length : next + 1;
    ++present;
  }
  return { body, rest: text.slice(end), countStart, countEnd, token, count, present, at, lineEnd };
}

function roundedText(value) {
  const text = value.toFixed(2);
  return text === "-0.00" ? "0.00" : text;
}

// The point becomes point count+1: the count goes up by one and the
// point's line follows the points already counted. Points the count names
// but the text lacks (read as 0 0) are written out first, so that the new
// one does not take their place.
function withPointAdded(bytes, x, y) {
  const l = layout(byteString(bytes));
  const eol = l.lineEnd;
  const ended = (text) => (text === "" || text.endsWith("\n") ? text : text + eol);
  const line = `${roundedText(x)} ${roundedText(y)}${eol}`;
  if (l.token === "") return bytesOf(`1${eol}${line}${l.rest}`);
  // A count that is not a number stops the run whatever follows.
  if (Number.isNaN(l.count)) return bytesOf(ended(l.body) + line + l.rest);
  const counted = Math.max(l.count, 0);
  const before = l.body.slice(0, l.countStart) + String(counted + 1) + l.body.slice(l.countEnd, l.at);
  let after = l.body.slice(l.at);
  let present = l.present;
  if (present < counted) {
    // Past the last whole point only blanks are left, or an x alone.
    after = after.trim() === "" ? "" : `${after.trimEnd()} 0${eol}`;
    if (after !== "") ++present;
    return bytesOf(ended(before) + after + `0 0${eol}`.repeat(counted - present) + line + l.rest);
  }
  return bytesOf(ended(before) + line + after + l.rest);
}

function showCount() {
  const bytes = inputBytes();
  const l = layout(byteString(bytes));
  const size = `${bytes.length} ${bytes.length === 1 ? "byte" : "bytes"}`;
  let points;
  if (Number.isNaN(l.count)) points = `the count "${l.token}" is not a number`;
  else if (l.count <= 0) points = `a count of ${l.count}: no points are read`;
  else if (l.present < l.count) points = `count ${l.count}, ${l.present} given (the missing ones read as 0 0)`;
  else points = `count ${l.count}`;
  $("count").textContent = `${size}; ${points}.`;
}

// ---- the address's fragment -------------------------------------------------

// program=NAME&input=BYTES, each byte outside the unreserved characters
// as %XX, so that a link holds the input's exact bytes.
function fragmentOf(program, bytes) {
  let input = "";
  for (const b of bytes) {
    const c = String.fromCharCode(b);
    input += /[A-Za-z0-9\-._~]/.test(c) ? c : "%" + b.toString(16).toUpperCase().padStart(2, "0");
  }
  return `#program=${program}&input=${input}`;
}

function parseFragment(hash) {
  const fields = new Map();
  for (const part of hash.replace(/^#/, "").split("&")) {
    const equals = part.indexOf("=");
    if (equals > 0) fields.set(part.slice(0, equals), part.slice(equals + 1));
  }
  const program = fields.get("program");
  const input = fields.get("input");
  if (!(program in kPrograms) || input === undefined) return null;
  const bytes = [];
  for (let i = 0; i < input.length; ++i) {
    if (input[i] === "%" && /^[0-9a-f]{2}$/i.test(input.slice(i + 1, i + 3))) {
      bytes.push(parseInt(input.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(...encoder.encode(input[i] === "+" ? " " : input[i]));
    }
  }
  return { program, bytes: Uint8Array.from(bytes) };
}

// ---- showing a run ----------------------------------------------------------

function shownText(bytes) {
  const fragment = document.createDocumentFragment();
  const text = decoder.decode(bytes);
  const parts = text.split("\0");
  parts.forEach((part, i) => {
    if (i > 0) {
      const zero = document.createElement("abbr");
      zero.className = "shown-byte";
      zero.title = "the zero byte";
      zero.textContent = kZeroByteShown;
      fragment.append(zero);
    }
    fragment.append(part);
  });
  return fragment;
}

function note(text) {
  const span = document.createElement("span");
  span.className = "note";
  span.textContent = text;
  return span;
}

function showResult(program, outcome) {
  const { output } = kPrograms[program];
  const resultBox = $("result");
  const link = $("download");
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
  const bytes = outcome.files.get(output);
  if (!(bytes instanceof Uint8Array)) {
    resultBox.replaceChildren(note(`No ${output}: the run stopped before creating it.`));
    link.hidden = true;
    return;
  }
  resultBox.replaceChildren(decoder.decode(bytes));
  downloadUrl = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.href = downloadUrl;
  link.download = output;
  link.textContent = `Download ${output} (${bytes.length} bytes)`;
  link.hidden = false;
}

function showConsole(program, outcome) {
  const box = $("console");
  if (!kPrograms[program].console) {
    box.replaceChildren(note("tarvelw has no console: a stop is shown in a box."));
    return;
  }
  const { stdout } = outcome;
  if (stdout.length === 0) {
    box.replaceChildren(note("Nothing: a complete run prints nothing."));
    return;
  }
  const ended = stdout[stdout.length - 1] === 10;
  box.replaceChildren(shownText(stdout), ended ? "" : "\n",
    note(`(${stdout.length} bytes on standard output, ${kZeroByteShown} the zero byte)`));
}

function showStatus(status) {
  const meaning = kStatusMeanings.get(status) ?? "the system's own error number";
  $("status").textContent = `Exit status ${status}: ${meaning}.`;
}

// Nothing of the last run stays beside the new one, and tarvelw's dialog
// stands over no result, as its process has none before it ends.
function clearOutcome() {
  $("result").replaceChildren();
  $("download").hidden = true;
  $("console").replaceChildren();
  $("status").textContent = "";
  // A picture stays while the same program runs again, as a click reruns.
  if (pictureProgram !== programChoice.value) $("picture").replaceChildren();
  $("diagnosis").replaceChildren();
}

// tarvelw's report: run() hands over the caption and the text once the
// run has ended, and waits for the returned promise, as the native box
// ends the process only once dismissed.
function showBox(caption, text) {
  $("error-caption").textContent = caption;
  $("error-text").textContent = text;
  return new Promise((resolve) => {
    dialog.addEventListener("close", resolve, { once: true });
    dialog.showModal();
    $("error-ok").focus();
  });
}

// ---- the picture ------------------------------------------------------------

async function showPicture(program, inputBytes, outcome, id) {
  const { input, output } = kPrograms[program];
  const files = { [input]: inputBytes };
  const args = [input];
  if (outcome.files.get(output) instanceof Uint8Array) {
    files[output] = outcome.files.get(output);
    args.push(output);
  }
  const plot = await run("pointplot", { files, args });
  if (id !== generation) return;
  const picture = $("picture");
  pictureProgram = program;
  if (plot.exitStatus !== 0) {
    picture.replaceChildren(note(`No picture: ${decoder.decode(plot.stderr).trim()}`));
    return;
  }
  const parsed = new DOMParser().parseFromString(decoder.decode(plot.stdout), "image/svg+xml");
  const svg = document.importNode(parsed.documentElement, true);
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  svg.setAttribute("aria-hidden", "true");
  picture.replaceChildren(svg);
  addCross(svg);
}

// The picture's mapping from its data attributes, as pointplot states it.
function toData(svg, px, py) {
  const n = (name) => Number(svg.getAttribute(`data-${name}`));
  return {
    x: n("min-x") + (px - n("margin")) / n("scale"),
    y: n("max-y") - (py - n("margin")) / n("scale"),
  };
}

function svgPlace(svg, clientX, clientY) {
  const place = new DOMPoint(clientX, clientY).matrixTransform(svg.getScreenCTM().inverse());
  return { x: place.x, y: place.y };
}

// The keyboard's cross is kept in the points' coordinates, so that it
// stays on its place when the next picture is framed anew.
function toPicture(svg, x, y) {
  const n = (name) => Number(svg.getAttribute(`data-${name}`));
  return { x: n("margin") + (x - n("min-x")) * n("scale"), y: n("margin") + (n("max-y") - y) * n("scale") };
}

function addCross(svg) {
  const box = svg.viewBox.baseVal;
  if (!cross) cross = toData(svg, box.width / 2, box.height / 2);
  const g = document.createElementNS("http://www.w3.org/2000/svg", "g");
  g.setAttribute("class", "cross");
  g.innerHTML = '<line x1="-9" y1="0" x2="9" y2="0"/><line x1="0" y1="-9" x2="0" y2="9"/>';
  svg.append(g);
  moveCross(svg, 0, 0);
}

// Moves the cross by picture units, inside the picture.
function moveCross(svg, dx, dy) {
  const box = svg.viewBox.baseVal;
  const at = toPicture(svg, cross.x, cross.y);
  const place = {
    x: Math.min(Math.max(at.x + dx, 0), box.width),
    y: Math.min(Math.max(at.y + dy, 0), box.height),
  };
  if (dx !== 0 || dy !== 0 || place.x !== at.x || place.y !== at.y) cross = toData(svg, place.x, place.y);
  svg.querySelector(".cross")?.setAttribute("transform", `translate(${place.x} ${place.y})`);
}

function addPoint(point) {
  if (!Number.isFinite(point.x) || !Number.isFinite(point.y)) return;
  setInputBytes(withPointAdded(inputBytes(), point.x, point.y));
  runNow();
}

// ---- a run --------------------------------------------------------------------

async function diagnose(program, bytes, id) {
  const { input } = kPrograms[program];
  let check;
  try {
    check = await run("pointplot", { files: { [input]: bytes }, args: ["--check", input] });
  } catch {
    return;
  }
  // Without the option pointplot takes "--check" for a file name and
  // fails: only lines of findings are shown.
  const lines = decoder.decode(check.stdout).split("\n").filter((l) => kDiagnosisLine.test(l));
  if (id !== generation || lines.length === 0) return;
  const heading = document.createElement("p");
  heading.textContent = "pointplot --check finds:";
  const list = document.createElement("ul");
  for (const line of lines) {
    const item = document.createElement("li");
    item.textContent = line;
    list.append(item);
  }
  $("diagnosis").replaceChildren(heading, list);
}

async function runNow() {
  const id = ++generation;
  const program = programChoice.value;
  const { input } = kPrograms[program];
  const bytes = inputBytes();
  history.replaceState(null, "", fragmentOf(program, bytes));
  clearOutcome();
  $("outcome").setAttribute("aria-busy", "true");
  // The status waits for tarvelw's dialog: run() resolves once it is closed.
  const outcome = await run(program, { files: { [input]: bytes }, showMessageBox: showBox });
  if (id !== generation) return;
  showResult(program, outcome);
  showConsole(program, outcome);
  showStatus(outcome.exitStatus);
  $("outcome").removeAttribute("aria-busy");
  await Promise.all([
    showPicture(program, bytes, outcome, id),
    outcome.exitStatus !== 0 ? diagnose(program, bytes, id) : null,
  ]);
  // How many runs are shown whole: a test waits on it.
  if (id === generation) $("outcome").dataset.runs = ++runsShown;
}

// ---- the controls -------------------------------------------------------------

function showProgram() {
  const program = programChoice.value;
  const { input, output, help } = kPrograms[program];
  $("input-name").textContent = input;
  $("result-name").textContent = output;
  $("program-help").textContent = help;
}

async function loadExample(program) {
  if (!examples.has(program)) {
    const response = await fetch(`examples/${program}/${kPrograms[program].input}`);
    examples.set(program, new Uint8Array(await response.arrayBuffer()));
  }
  return examples.get(program);
}

async function showExample(program) {
  const bytes = await loadExample(program);
  setInputBytes(bytes);
  shownExample = program;
}

// A program's own example replaces the input unless it has been edited.
async function chooseProgram() {
  showProgram();
  const program = programChoice.value;
  const untouched = shownExample !== null &&
    byteString(inputBytes()) === byteString(await loadExample(shownExample));
  if (untouched) await showExample(program);
}

async function openFile(file) {
  setInputBytes(new Uint8Array(await file.arrayBuffer()));
  shownExample = null;
}

function onPictureKey(event) {
  const svg = $("picture").querySelector("svg");
  if (!svg || !cross) return;
  const step = event.shiftKey ? 1 : kCrossStep;
  const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  if (event.key in moves) {
    moveCross(svg, ...moves[event.key]);
  } else if (event.key === "Enter" || event.key === " ") {
    addPoint(cross);
  } else {
    return;
  }
  event.preventDefault();
}

function openFragment() {
  const shared = parseFragment(location.hash);
  if (!shared) return false;
  programChoice.value = shared.program;
  showProgram();
  setInputBytes(shared.bytes);
  shownExample = null;
  runNow();
  return true;
}

function wireControls() {
  $("form").addEventListener("submit", (event) => {
    event.preventDefault();
    runNow();
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && !dialog.open) {
      event.preventDefault();
      runNow();
    }
  });
  programChoice.addEventListener("change", chooseProgram);
  inputArea.addEventListener("input", () => {
    givenBytes = null;
    showCount();
  });
  $("example").addEventListener("click", () => showExample(programChoice.value));
  $("file").addEventListener("change", (event) => {
    const [file] = event.target.files;
    if (file) openFile(file);
  });
  inputArea.addEventListener("dragover", (event) => {
    event.preventDefault();
    inputArea.classList.add("dropping");
  });
  inputArea.addEventListener("dragleave", () => inputArea.classList.remove("dropping"));
  inputArea.addEventListener("drop", (event) => {
    event.preventDefault();
    inputArea.classList.remove("dropping");
    const [file] = event.dataTransfer.files;
    if (file) openFile(file);
  });
  const picture = $("picture");
  picture.addEventListener("click", (event) => {
    const svg = picture.querySelector("svg");
    if (!svg) return;
    const place = svgPlace(svg, event.clientX, event.clientY);
    cross = toData(svg, place.x, place.y);
    addPoint(cross);
  });
  picture.addEventListener("keydown", onPictureKey);
  window.addEventListener("hashchange", openFragment);
}

async function start() {
  wireControls();
  await Promise.all(Object.keys(kPrograms).map(loadExample));
  if (!openFragment()) {
    showProgram();
    await showExample(programChoice.value);
    runNow();
  }
}

start();
