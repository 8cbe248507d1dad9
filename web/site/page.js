// The page: one program run on one input, its result, status and console,
// pointplot's picture of both and its check of the input. Everything runs
// through pointlists.js, so the page sees exactly the bytes a native run
// leaves.
import { run } from "./pointlists.js";

const kPrograms = {
  pelvane2: {
    input: "input1.txt", output: "output1.txt", console: true, capacity: 99, manual: "pelvane2",
    help: "Writes yes when the polygon, its vertices in order, is convex, else no. At most 99 vertices.",
  },
  tarvel: {
    input: "input2.txt", output: "output2.txt", console: true, capacity: 100, manual: "tarvel",
    help: "Writes the convex hull, counter-clockwise from the leftmost point. At most 100 points; a stop is reported on the console.",
  },
  tarvelw: {
    input: "input.txt", output: "output.txt", console: false, capacity: 100, manual: "tarvel",
    help: "The same hull as tarvel; a stop is shown in a box captioned Error. At most 100 points.",
  },
};
const kDefaultProgram = "tarvel";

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
// The manual's line for each number: the system's own numbers share one.
const kManualStatuses = new Set([11, 103, 104, 105, 106, 201, 202, 205, 207, 216, 217, 255]);
const kSystemStatuses = new Set([2, 13, 21, 28]);

// The zero byte as a badge: few fonts have a glyph for U+2400.
const kZeroByteShown = "NUL";
const kCrossStep = 10;  // picture units per arrow key; Shift: 1
const kCrossReach = 10;  // the cross's arms, so that it stays whole inside the picture
const kDiagnosisLine = /^[^:\n]+:\d+:\d+: /;
// The check always names the count; alone, that is nothing to warn of.
const kPlainCount = /^[^:\n]+:\d+:\d+: count [^:]*: \S+ reads \d+ (points|vertices)$/;
// As the programs read tokens: a count is cut at 32 bytes, a coordinate at 64.
const kCountTokenLength = 32;
const kCoordinateTokenLength = 64;
// pointplot's layout: the plot's side and margin, and its caption lines.
const kPlotSpan = 600;
const kPlotMargin = 40;
const kCaptionLine = 18;
// A frame for a list with no extent: the empty list's, and the side
// around a lone point.
const kEmptyFrame = { minX: 0, minY: 0, side: 100 };
// A list flatter than this is framed as a square while points are added.
const kFlattest = 0.25;
// Chromium opens no address beyond 2 MiB; Firefox shows no more than 1 MiB.
const kLongestLink = 1 << 20;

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
const objectUrls = new Map();
let cross = null;  // the keyboard's place on the picture, in the points' coordinates
let lastKeyPoint = null;  // where Enter last added a point
// The square, in the points' coordinates, that the picture keeps while a
// person adds points; null: pointplot's own frame.
let frame = null;
// The program and input that the address holds, once it holds them deflated.
let linked = null;
// The inputs before each click, Undo's steps, and the text the last one left.
const undoSteps = [];
let clickedText = null;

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
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return text;
}

function bytesOf(byteText) {
  return Uint8Array.from(byteText, (c) => c.charCodeAt(0));
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// ---- the count line and the points ------------------------------------------

const isBlank = (text, at) => text.charCodeAt(at) <= 32;

function skipBlanks(text, at) {
  while (at < text.length && isBlank(text, at)) ++at;
  return at;
}

function tokenEnd(text, at, limit = Infinity) {
  const last = Math.min(text.length, at + limit);
  while (at < last && !isBlank(text, at)) ++at;
  return at;
}

// A count as the programs read it, from its first 32 bytes: an optional
// sign, then decimal digits up to 2^31-1 (2^31 with -), or hexadecimal
// after $, x or 0x, whose 32 bits are taken with their sign ("$FFFFFFFF"
// is -1); anything else, a larger number too, stops the run with 106.
function countValue(token) {
  const text = token.slice(0, kCountTokenLength);
  const parts = /^([+-]?)(?:(?:\$|x|0x)([0-9a-f]+)|(\d+))$/i.exec(text);
  if (!parts) return NaN;
  const negative = parts[1] === "-";
  let value;
  if (parts[2] !== undefined) {
    const digits = parts[2].replace(/^0+(?=.)/, "");
    if (digits.length > 8) return NaN;
    value = parseInt(digits, 16) | 0;
    return negative ? -value | 0 : value;
  }
  value = Number(parts[3]);
  if (value > (negative ? 2 ** 31 : 2 ** 31 - 1)) return NaN;
  return negative ? -value : value;
}

// Where the count and the points lie in the input, read as the programs
// read it: the count, the rest of its line ignored; each point's x and y,
// blanks and line ends between them, the rest of the line after y ignored.
// Only LF ends a line. A Ctrl-Z ends the input.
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
    const y = skipBlanks(body, tokenEnd(body, x, kCoordinateTokenLength));
    if (y >= body.length) break;
    const next = body.indexOf("\n", tokenEnd(body, y, kCoordinateTokenLength));
    at = next < 0 ? body.length : next + 1;
    ++present;
  }
  return { body, rest: text.slice(end), countStart, countEnd, token, count, present, at, lineEnd };
}

// The point becomes point count+1: the count goes up by one and the
// point's line follows the points already counted. Points the count names
// but the text lacks (read as 0 0) are written out first, so that the new
// one does not take their place.
function withPointAdded(bytes, xText, yText) {
  const l = layout(byteString(bytes));
  const eol = l.lineEnd;
  const ended = (text) => (text === "" || text.endsWith("\n") ? text : text + eol);
  const line = `${xText} ${yText}${eol}`;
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

// How many points a click could still add before the program stops with 201.
function roomLeft(l) {
  const { capacity } = kPrograms[programChoice.value];
  if (Number.isNaN(l.count)) return 0;
  return capacity - Math.max(l.count, 0);
}

function showCount() {
  const bytes = inputBytes();
  const text = byteString(bytes);
  const l = layout(text);
  const { capacity } = kPrograms[programChoice.value];
  const size = `${bytes.length} ${bytes.length === 1 ? "byte" : "bytes"}`;
  let points;
  if (Number.isNaN(l.count)) {
    points = `the count "${shownToken(l.token)}" is not a number the programs read: the run stops with 106`;
  }
  else if (l.count <= 0) points = `a count of ${l.count}: no points are read`;
  else if (l.count > capacity) points = `count ${l.count}, more than ${capacity}: the run stops with 201`;
  else if (l.present < l.count) {
    points = `count ${l.count}, ${l.present} given (the missing ones read as 0 0)`;
  }
  else points = `count ${l.count}`;
  $("count").textContent = `${size}; ${points}.`;
  showInputNotes(bytes, text);
  showRoom(l);
}

// A token's bytes as the check quotes them: other than printable ASCII as \xNN.
function shownToken(token) {
  const hex = (c) => `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`;
  const cut = token.length > kCountTokenLength ? "…" : "";
  return token.slice(0, kCountTokenLength).replace(/[^\x21-\x7e]/g, hex) + cut;
}

// What a text area cannot show: a byte-order mark, a CR that ends no line,
// a zero byte, bytes that are not text at all.
function showInputNotes(bytes, text) {
  const notes = [];
  const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;
  if (!isText(bytes)) {
    notes.push("It is not text: the text area shows its bytes garbled, but a run gets them exactly.");
  }
  if (text.startsWith("\xef\xbb\xbf")) {
    notes.push("It starts with a UTF-8 byte-order mark, which the programs read as part of the count.");
  }
  const loneCrs = (text.match(/\r(?!\n)/g) ?? []).length;
  if (loneCrs > 0) {
    notes.push(`It holds ${plural(loneCrs, "lone CR")} (a CR without LF): the text area shows a ` +
      "line break there, but for the programs it ends no line.");
  }
  const zeros = (text.match(/\0/g) ?? []).length;
  if (zeros > 0) notes.push(`It holds ${plural(zeros, "zero byte")} (NUL), which the text area does not show.`);
  const box = $("input-notes");
  box.replaceChildren(...notes.map((line) => {
    const item = document.createElement("li");
    item.textContent = line;
    return item;
  }));
  box.hidden = notes.length === 0;
}

function isText(bytes) {
  try {
    const text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return !/[\x01-\x08\x0e-\x19\x1b-\x1f\x7f]/.test(text);
  } catch {
    return false;
  }
}

function showRoom(l) {
  const { capacity } = kPrograms[programChoice.value];
  const program = programChoice.value;
  const room = roomLeft(l);
  const points = program === "pelvane2" ? "vertices" : "points";
  $("picture-limit").textContent = room > 0
    ? `${program} holds at most ${capacity} ${points}: ${room} more can be added.`
    : `${program} holds at most ${capacity} ${points}: no more can be added by clicking.`;
  $("undo").disabled = undoSteps.length === 0;
}

// ---- the address's fragment -------------------------------------------------

// A link holds the input's exact bytes, deflated and in base64url:
// program=NAME&z=DATA. The plain form program=NAME&input=BYTES, each byte
// outside the unreserved characters as %XX, is read too, for links made
// by hand.
async function streamed(bytes, transform) {
  const stream = new Blob([bytes]).stream().pipeThrough(transform);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function base64url(bytes) {
  return btoa(byteString(bytes)).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
}

function fromBase64url(text) {
  return bytesOf(atob(text.replaceAll("-", "+").replaceAll("_", "/")));
}

async function fragmentOf(program, bytes) {
  const packed = base64url(await streamed(bytes, new CompressionStream("deflate-raw")));
  return `#program=${program}&z=${packed}`;
}

function plainBytes(input) {
  const bytes = [];
  for (let i = 0; i < input.length; ++i) {
    if (input[i] === "%" && /^[0-9a-f]{2}$/i.test(input.slice(i + 1, i + 3))) {
      bytes.push(parseInt(input.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(...encoder.encode(input[i] === "+" ? " " : input[i]));
    }
  }
  return Uint8Array.from(bytes);
}

// null when the address names no program of the page's own, or no input.
async function parseFragment(hash) {
  const fields = new Map();
  for (const part of hash.replace(/^#/, "").split("&")) {
    const equals = part.indexOf("=");
    if (equals > 0) fields.set(part.slice(0, equals), part.slice(equals + 1));
  }
  const program = fields.get("program");
  // Only the programs themselves: "__proto__" or "toString" are in every object.
  if (!Object.hasOwn(kPrograms, program ?? "")) return null;
  if (fields.has("z")) {
    try {
      const bytes = await streamed(fromBase64url(fields.get("z")), new DecompressionStream("deflate-raw"));
      linked = { program, bytes };
      return { program, bytes };
    } catch {
      return { program, broken: true };
    }
  }
  if (!fields.has("input")) return null;
  return { program, bytes: plainBytes(fields.get("input")) };
}

// The address is the run's link, unless the input is too large for one:
// then it names the program only, and the page offers the input's file.
async function showLink(program, bytes, id) {
  // Deflating a large input again for the address it already has costs a
  // noticeable part of reopening its link.
  if (linked && linked.program === program && sameBytes(linked.bytes, bytes)) return;
  const fragment = await fragmentOf(program, bytes);
  if (id !== generation) return;
  linked = { program, bytes };
  const address = new URL(location.href);
  address.hash = "";
  const fits = address.href.length + fragment.length <= kLongestLink;
  history.replaceState(null, "", fits ? fragment : `#program=${program}`);
  const tooLong = $("link-too-long");
  tooLong.hidden = fits;
  if (!fits) {
    const { input } = kPrograms[program];
    $("link-size").textContent = `${fragment.length} characters`;
    offerDownload($("input-download"), input, bytes);
  }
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

function offerDownload(link, name, bytes, type = "application/octet-stream", what = name) {
  if (objectUrls.has(link)) URL.revokeObjectURL(objectUrls.get(link));
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  objectUrls.set(link, url);
  link.href = url;
  link.download = name;
  link.textContent = `Download ${what} (${bytes.length} bytes)`;
  link.hidden = false;
}

function showResult(program, outcome) {
  const { output } = kPrograms[program];
  const resultBox = $("result");
  const bytes = outcome.files.get(output);
  if (!(bytes instanceof Uint8Array)) {
    resultBox.replaceChildren(note(`No ${output}: the run stopped before creating it.`));
    return;
  }
  resultBox.replaceChildren(decoder.decode(bytes));
  offerDownload($("download"), output, bytes);
  $("copy-result").hidden = false;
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

function manualLink(program, anchor, text) {
  const link = document.createElement("a");
  link.href = `manual/${kPrograms[program].manual}.html#${anchor}`;
  link.textContent = text;
  return link;
}

function manualAnchor(status) {
  if (kManualStatuses.has(status)) return `status-${status}`;
  if (kSystemStatuses.has(status) || !kStatusMeanings.has(status)) return "status-system";
  return "EXIT_STATUS";  // 0, and the numbers the list does not name
}

function showStatus(program, status) {
  const meaning = kStatusMeanings.get(status) ?? "the system's own error number";
  $("status").replaceChildren("Exit status ", manualLink(program, manualAnchor(status), String(status)),
    `: ${meaning}.`);
  $("location-help").hidden = status === 0;
}

// Nothing of the last run stays beside the new one, and tarvelw's dialog
// stands over no result, as its process has none before it ends.
function clearOutcome(keepPicture) {
  $("result").replaceChildren();
  $("download").hidden = true;
  $("copy-result").hidden = true;
  $("console").replaceChildren();
  $("status").textContent = "";
  $("location-help").hidden = true;
  // A picture stays while the same program runs again, as a click reruns.
  if (!keepPicture || pictureProgram !== programChoice.value) clearPicture();
  $("diagnosis").replaceChildren();
}

function clearPicture() {
  $("picture").replaceChildren();
  pictureProgram = null;
  $("picture-download").hidden = true;
  $("cross-place").textContent = "";
}

// tarvelw's report: run() hands over the caption and the text once the
// run has ended, and waits for the returned promise, as the native box
// ends the process only once dismissed. The last picture is of another
// list, so it goes.
function showBox(caption, text) {
  clearPicture();
  $("error-caption").textContent = caption;
  $("error-text").textContent = text;
  return new Promise((resolve) => {
    dialog.addEventListener("close", resolve, { once: true });
    dialog.showModal();
    $("error-ok").focus();
  });
}

// ---- the picture ------------------------------------------------------------

const svgNumber = (svg, name) => Number(svg.getAttribute(`data-${name}`));
const centreOf = (circle) => [Number(circle.getAttribute("cx")), Number(circle.getAttribute("cy"))];

// The points as pointplot drew them, in the points' coordinates.
function drawnPoints(svg) {
  return [...svg.querySelectorAll(".points circle")].map((c) => toData(svg, ...centreOf(c)));
}

function boundsOf(points) {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  return { minX: Math.min(...xs), maxX: Math.max(...xs), minY: Math.min(...ys), maxY: Math.max(...ys) };
}

// A square around the points: their own box when it is square enough, else
// one centred on it; with no extent, one around the lone place.
function squareAround(points) {
  if (points.length === 0) return kEmptyFrame;
  const b = boundsOf(points);
  let side = Math.max(b.maxX - b.minX, b.maxY - b.minY);
  if (!(side > 0)) side = 2 * Math.max(Math.abs(b.minX), Math.abs(b.minY)) || kEmptyFrame.side;
  return { minX: (b.minX + b.maxX) / 2 - side / 2, minY: (b.minY + b.maxY) / 2 - side / 2, side };
}

function isFlat(points) {
  if (points.length < 2) return true;
  const b = boundsOf(points);
  const w = b.maxX - b.minX;
  const h = b.maxY - b.minY;
  return Math.min(w, h) < kFlattest * Math.max(w, h) || !(Math.max(w, h) > 0);
}

const inside = (f, p) => p.x >= f.minX && p.x <= f.minX + f.side && p.y >= f.minY && p.y <= f.minY + f.side;

// The frame for the next picture while points are added: kept while every
// point lies in it, grown to hold them all once one falls outside.
function frameFor(points) {
  if (frame && points.every((p) => inside(frame, p))) return frame;
  if (frame) {
    const corners = [{ x: frame.minX, y: frame.minY }, { x: frame.minX + frame.side, y: frame.minY + frame.side }];
    return squareAround([...points, ...corners]);
  }
  return isFlat(points) ? squareAround(points) : null;
}

// Draws pointplot's picture in the square frame: every place moves by the
// map from pointplot's frame to this one, while sizes stay, and each label
// keeps its offset from the point it names.
function reframe(svg, square) {
  const oldScale = svgNumber(svg, "scale");
  const oldMinX = svgNumber(svg, "min-x");
  const oldMaxY = svgNumber(svg, "max-y");
  const scale = kPlotSpan / square.side;
  const maxY = square.minY + square.side;
  const mapX = (px) => kPlotMargin + (oldMinX + (px - kPlotMargin) / oldScale - square.minX) * scale;
  const mapY = (py) => kPlotMargin + (maxY - (oldMaxY - (py - kPlotMargin) / oldScale)) * scale;
  const anchors = [...svg.querySelectorAll(".points circle, circle.start")].map(centreOf);
  for (const c of svg.querySelectorAll("circle")) {
    c.setAttribute("cx", mapX(Number(c.getAttribute("cx"))).toFixed(2));
    c.setAttribute("cy", mapY(Number(c.getAttribute("cy"))).toFixed(2));
  }
  for (const p of svg.querySelectorAll("polygon")) {
    const moved = p.getAttribute("points").trim().split(/\s+/).map((pair) => {
      const [x, y] = pair.split(",").map(Number);
      return `${mapX(x).toFixed(2)},${mapY(y).toFixed(2)}`;
    });
    p.setAttribute("points", moved.join(" "));
  }
  const oldHeight = svg.viewBox.baseVal.height;
  const captions = svg.querySelectorAll("text.caption");
  const oldPlotHeight = oldHeight - kCaptionLine * captions.length - 8;
  const plotHeight = 2 * kPlotMargin + kPlotSpan;
  for (const t of svg.querySelectorAll(".order text, text.start-label")) {
    const x = Number(t.getAttribute("x"));
    const y = Number(t.getAttribute("y"));
    const [ax, ay] = nearest(anchors, x, y) ?? [x, y];
    t.setAttribute("x", (mapX(ax) + x - ax).toFixed(2));
    t.setAttribute("y", (mapY(ay) + y - ay).toFixed(2));
  }
  for (const t of captions) {
    t.setAttribute("y", String(Number(t.getAttribute("y")) - oldPlotHeight + plotHeight));
  }
  const height = oldHeight - oldPlotHeight + plotHeight;
  const width = 2 * kPlotMargin + kPlotSpan;
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  svg.querySelector("rect")?.setAttribute("height", String(height));
  svg.setAttribute("data-min-x", String(square.minX));
  svg.setAttribute("data-max-y", String(maxY));
  svg.setAttribute("data-scale", String(scale));
}

function nearest(anchors, x, y) {
  let best = null;
  let bestDistance = Infinity;
  for (const a of anchors) {
    const d = Math.hypot(a[0] - x, a[1] - y);
    if (d < bestDistance) [best, bestDistance] = [a, d];
  }
  return best;
}

// pelvane2's input order is the polygon: each vertex gets its number.
function numberVertices(svg) {
  const g = document.createElementNS("http://www.w3.org/2000/svg", "g");
  g.setAttribute("class", "vertex-numbers");
  g.setAttribute("font-size", "11");
  for (const [i, c] of [...svg.querySelectorAll(".points circle")].entries()) {
    const t = document.createElementNS("http://www.w3.org/2000/svg", "text");
    t.setAttribute("x", (Number(c.getAttribute("cx")) + 5).toFixed(2));
    t.setAttribute("y", (Number(c.getAttribute("cy")) - 5).toFixed(2));
    t.textContent = String(i + 1);
    g.append(t);
  }
  svg.append(g);
}

async function showPicture(program, inputBytes, outcome, id, adding) {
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
    clearPicture();
    picture.replaceChildren(note(`No picture: ${decoder.decode(plot.stderr).trim()}`));
    return;
  }
  offerDownload($("picture-download"), `${program}.svg`, plot.stdout, "image/svg+xml", "the picture, SVG");
  const parsed = new DOMParser().parseFromString(decoder.decode(plot.stdout), "image/svg+xml");
  const svg = document.importNode(parsed.documentElement, true);
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  svg.setAttribute("aria-hidden", "true");
  if (!adding) frame = null;
  frame = frameFor(drawnPoints(svg).filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y)));
  if (frame) reframe(svg, frame);
  if (program === "pelvane2") numberVertices(svg);
  picture.replaceChildren(svg);
  addCross(svg);
}

// The picture's mapping from its data attributes, as pointplot states it.
function toData(svg, px, py) {
  return {
    x: svgNumber(svg, "min-x") + (px - svgNumber(svg, "margin")) / svgNumber(svg, "scale"),
    y: svgNumber(svg, "max-y") - (py - svgNumber(svg, "margin")) / svgNumber(svg, "scale"),
  };
}

function svgPlace(svg, clientX, clientY) {
  const place = new DOMPoint(clientX, clientY).matrixTransform(svg.getScreenCTM().inverse());
  return { x: place.x, y: place.y };
}

// The keyboard's cross is kept in the points' coordinates, so that it
// stays on its place when the next picture is framed anew.
function toPicture(svg, x, y) {
  return {
    x: svgNumber(svg, "margin") + (x - svgNumber(svg, "min-x")) * svgNumber(svg, "scale"),
    y: svgNumber(svg, "margin") + (svgNumber(svg, "max-y") - y) * svgNumber(svg, "scale"),
  };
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

// Moves the cross by picture units, inside the picture with its arms whole.
function moveCross(svg, dx, dy) {
  const box = svg.viewBox.baseVal;
  const at = toPicture(svg, cross.x, cross.y);
  const place = {
    x: Math.min(Math.max(at.x + dx, kCrossReach), box.width - kCrossReach),
    y: Math.min(Math.max(at.y + dy, kCrossReach), box.height - kCrossReach),
  };
  if (dx !== 0 || dy !== 0 || place.x !== at.x || place.y !== at.y) cross = toData(svg, place.x, place.y);
  svg.querySelector(".cross")?.setAttribute("transform", `translate(${place.x} ${place.y})`);
  const step = pixelStep(svg);
  const [x, y] = [shortestWithin(cross.x, step), shortestWithin(cross.y, step)];
  $("cross-place").textContent = `Cross at x ${x}, y ${y}.`;
}

// The points' units that one screen pixel spans in the picture.
function pixelStep(svg) {
  const shown = svg.getBoundingClientRect().width;
  const perUnit = shown > 0 ? shown / svg.viewBox.baseVal.width : 1;
  return 1 / (perUnit * svgNumber(svg, "scale"));
}

// The shortest decimal that lies within half a pixel of the value, with
// the exponent written as the inputs write it (no "+").
function shortestWithin(value, step) {
  for (let digits = 1; digits <= 17; ++digits) {
    const text = value.toPrecision(digits);
    if (Math.abs(Number(text) - value) <= step / 2) return plainNumber(text);
  }
  return plainNumber(String(value));
}

function plainNumber(text) {
  const number = Number(text);
  if (number === 0) return "0";
  // toPrecision keeps trailing zeros ("1.50"); String drops them.
  return String(number).replace("e+", "e");
}

function addPoint(svg, point) {
  if (!Number.isFinite(point.x) || !Number.isFinite(point.y)) return;
  const before = inputBytes();
  if (roomLeft(layout(byteString(before))) <= 0) {
    $("picture-limit").classList.add("warning");
    return;
  }
  const step = pixelStep(svg);
  undoSteps.push(before);
  setInputBytes(withPointAdded(before, shortestWithin(point.x, step), shortestWithin(point.y, step)));
  clickedText = inputArea.value;
  runNow({ adding: true });
}

function undo() {
  if (undoSteps.length === 0) return;
  setInputBytes(undoSteps.pop());
  clickedText = undoSteps.length > 0 ? inputArea.value : null;
  runNow({ adding: true });
}

function clearInput() {
  const before = inputBytes();
  if (before.length === 0) return;
  undoSteps.push(before);
  setInputBytes(new Uint8Array());
  clickedText = inputArea.value;
  frame = null;
  runNow({ adding: true });
}

// ---- a run --------------------------------------------------------------------

// pointplot --check on every run: its findings are warnings beside a
// complete run and the diagnosis under a stop.
async function diagnose(program, bytes, status, id) {
  const { input } = kPrograms[program];
  let check;
  try {
    check = await run("pointplot", { files: { [input]: bytes }, args: ["--check", input] });
  } catch {
    return;
  }
  const lines = decoder.decode(check.stdout).split("\n").filter((l) => kDiagnosisLine.test(l));
  if (id !== generation || lines.length === 0) return;
  if (status === 0 && lines.every((l) => kPlainCount.test(l))) {
    $("diagnosis").replaceChildren(note("The check (pointplot --check) finds nothing to warn of."));
    return;
  }
  const heading = document.createElement("p");
  heading.className = status === 0 ? "warning" : "";
  const command = document.createElement("code");
  command.className = "command";
  command.textContent = "pointplot --check";
  heading.append(status === 0 ? "The run is complete, but the check warns (" : "Why the run stopped (",
    command, "):");
  const list = document.createElement("ul");
  for (const line of lines) {
    const item = document.createElement("li");
    item.textContent = line;
    list.append(item);
  }
  $("diagnosis").replaceChildren(heading, list);
}

async function runNow({ adding = false } = {}) {
  const id = ++generation;
  const program = programChoice.value;
  const { input } = kPrograms[program];
  const bytes = inputBytes();
  if (!adding) {
    frame = null;
    $("picture-limit").classList.remove("warning");
  }
  clearOutcome(adding);
  $("outcome").setAttribute("aria-busy", "true");
  const link = showLink(program, bytes, id);
  // The status waits for tarvelw's dialog: run() resolves once it is closed.
  const outcome = await run(program, { files: { [input]: bytes }, showMessageBox: showBox });
  if (id !== generation) return;
  showResult(program, outcome);
  showConsole(program, outcome);
  showStatus(program, outcome.exitStatus);
  $("outcome").removeAttribute("aria-busy");
  await Promise.all([
    link,
    showPicture(program, bytes, outcome, id, adding),
    diagnose(program, bytes, outcome.exitStatus, id),
  ]);
  // How many runs are shown whole: a test waits on it.
  if (id === generation) $("outcome").dataset.runs = ++runsShown;
}

// ---- the controls -------------------------------------------------------------

function showProgram() {
  const program = programChoice.value;
  const { input, output, help, manual } = kPrograms[program];
  $("input-name").textContent = input;
  $("result-name").textContent = output;
  $("program-help").textContent = help;
  $("manual-link").href = `manual/${manual}.html`;
  $("manual-link").textContent = `The manual of ${manual}`;
  for (const link of document.querySelectorAll("a[data-manual-anchor]")) {
    link.href = `manual/${manual}.html#${link.dataset.manualAnchor}`;
  }
  showCount();
}

async function loadExample(program) {
  if (!examples.has(program)) {
    const response = await fetch(`examples/${program}/${kPrograms[program].input}`);
    examples.set(program, new Uint8Array(await response.arrayBuffer()));
  }
  return examples.get(program);
}

function forgetEdits() {
  undoSteps.length = 0;
  clickedText = null;
  frame = null;
}

async function showExample(program) {
  const bytes = await loadExample(program);
  setInputBytes(bytes);
  shownExample = program;
  forgetEdits();
  showCount();
}

// A program's own example replaces the input unless it has been edited.
// The last run was another program's: it goes, and the address names the
// program now chosen, with the input as it stands.
async function chooseProgram() {
  ++generation;
  clearOutcome(false);
  showProgram();
  const program = programChoice.value;
  const untouched = shownExample !== null &&
    sameBytes(inputBytes(), await loadExample(shownExample));
  if (untouched) await showExample(program);
  $("status").replaceChildren(note(`Not run yet: press Run to run ${program} on this input.`));
  $("picture").replaceChildren(note("The picture follows the run."));
  showLink(program, inputBytes(), generation);
}

async function openFile(file) {
  setInputBytes(new Uint8Array(await file.arrayBuffer()));
  shownExample = null;
  forgetEdits();
  showCount();
}

function onPictureKey(event) {
  const svg = $("picture").querySelector("svg");
  if (!svg || !cross) return;
  const step = event.shiftKey ? 1 : kCrossStep;
  const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  if (event.key in moves) {
    moveCross(svg, ...moves[event.key]);
  } else if (event.key === "Enter") {
    // A second Enter at the same place would only add a copy.
    if (lastKeyPoint && lastKeyPoint.x === cross.x && lastKeyPoint.y === cross.y) return;
    lastKeyPoint = { ...cross };
    addPoint(svg, cross);
  } else {
    return;
  }
  event.preventDefault();
}

async function openFragment() {
  const shared = await parseFragment(location.hash);
  if (!shared) return false;
  programChoice.value = shared.program;
  if (shared.broken) {
    showProgram();
    await showExample(shared.program);
    $("status").replaceChildren(note("The link's input could not be read: it is cut short or altered. " +
      "The shipped example is shown instead."));
    return true;
  }
  setInputBytes(shared.bytes);
  shownExample = null;
  forgetEdits();
  showProgram();
  runNow();
  return true;
}

async function copyText(text, button) {
  const label = button.dataset.label ?? button.textContent;
  button.dataset.label = label;
  try {
    await navigator.clipboard.writeText(text);
    button.textContent = "Copied";
  } catch {
    button.textContent = "Copying is not allowed here";
  }
  setTimeout(() => { button.textContent = label; }, 2000);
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
    if (inputArea.value !== clickedText) {
      undoSteps.length = 0;
      clickedText = null;
    }
    showCount();
  });
  // Ctrl+Z takes back a click's point: the text area's own undo knows
  // nothing of it.
  inputArea.addEventListener("keydown", (event) => {
    const undoKey = (event.ctrlKey || event.metaKey) && !event.shiftKey && event.key.toLowerCase() === "z";
    if (undoKey && clickedText !== null && inputArea.value === clickedText) {
      event.preventDefault();
      undo();
    }
  });
  $("example").addEventListener("click", () => showExample(programChoice.value));
  $("undo").addEventListener("click", undo);
  $("clear").addEventListener("click", clearInput);
  $("copy-result").addEventListener("click",
    (event) => copyText($("result").textContent, event.currentTarget));
  $("copy-link").addEventListener("click", (event) => copyText(location.href, event.currentTarget));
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
    addPoint(svg, cross);
  });
  picture.addEventListener("keydown", onPictureKey);
  window.addEventListener("hashchange", openFragment);
}

async function start() {
  wireControls();
  await Promise.all(Object.keys(kPrograms).map(loadExample));
  if (!(await openFragment())) {
    programChoice.value = kDefaultProgram;
    showProgram();
    await showExample(programChoice.value);
    runNow();
  }
}

start();
