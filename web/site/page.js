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
// Above this size a text area takes a noticeable time for each keystroke:
// it holds the first lines only, and the rest is kept as bytes.
const kHeldOver = 256 * 1024;
const kHeadLines = 200;
const kHeadBytes = 64 * 1024;
const kByteOrderMark = Uint8Array.of(0xef, 0xbb, 0xbf);
// A run of parts: at most this many, so that a huge list stays a short wait.
const kMostParts = 200;
const kLookAlikesShown = 5;
// Characters that look like a blank, a minus or a digit but are none of
// them to the programs, which read ASCII only.
const kLookAlikeNames = new Map([
  [0x00a0, "a no-break space"], [0x2007, "a figure space"], [0x2009, "a thin space"],
  [0x202f, "a narrow no-break space"], [0x3000, "an ideographic space"], [0x200b, "a zero-width space"],
  [0x200c, "a zero-width non-joiner"], [0x200d, "a zero-width joiner"], [0x2060, "a word joiner"],
  [0xfeff, "a zero-width no-break space (a byte-order mark inside the text)"],
  [0x2212, "a minus sign"], [0x2010, "a hyphen"], [0x2011, "a non-breaking hyphen"],
  [0x2012, "a figure dash"], [0x2013, "an en dash"], [0x2014, "an em dash"], [0xfe63, "a small hyphen-minus"],
  [0xff0b, "a full-width plus sign"], [0xff0d, "a full-width hyphen-minus"], [0xff0e, "a full-width full stop"],
  [0xff0c, "a full-width comma"], [0x200e, "a left-to-right mark"], [0x200f, "a right-to-left mark"],
  [0x202a, "a left-to-right embedding"], [0x202b, "a right-to-left embedding"],
  [0x202c, "a pop directional formatting"], [0x202d, "a left-to-right override"],
  [0x202e, "a right-to-left override"], [0x2066, "a left-to-right isolate"],
  [0x2067, "a right-to-left isolate"], [0x2068, "a first strong isolate"], [0x2069, "a pop directional isolate"],
]);
const kLookAlikes = /[\u00a0\u2007\u2009\u202f\u3000\u200b-\u200f\u2060\ufeff\u2010-\u2014\u2212\ufe63\uff0b-\uff0e\uff10-\uff19\u202a-\u202e\u2066-\u2069]/g;
// A real as the programs read it: a sign with something after it, digits,
// a point that needs no digit either side, an exponent with its digits.
const kRealToken = /^[+-]?(?=.)\d*(?:\.\d*)?(?:[eE][+-]?\d+)?$/;

const $ = (id) => document.getElementById(id);
const programChoice = $("program");
const inputArea = $("input");
const dialog = $("error");

// The input's bytes as they will be run: the text area's text, unless a
// file or link gave bytes that the text area cannot hold as they are
// (it turns CR LF into LF), and they have not been edited since.
let givenBytes = null;
// A large input's bytes past the text area's first lines, and what is
// known of them, found once.
let held = null;
// What the given bytes hold that the text area cannot, and an edit of it
// drops: the byte-order mark and CR line ends.
let form = { mark: false, crlf: false };
// Said once an edit has changed what the text area could not show.
let editNotes = [];
let lastRun = null;  // the program and bytes of the run shown
let fixShown = null;  // the repair whose text is shown, not yet taken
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

function joined(a, b) {
  const both = new Uint8Array(a.length + b.length);
  both.set(a);
  both.set(b, a.length);
  return both;
}

function startsWith(bytes, prefix) {
  return bytes.length >= prefix.length && prefix.every((byte, i) => bytes[i] === byte);
}

// The text area's text as bytes: LF line ends, no byte-order mark.
function editedBytes(value = inputArea.value) {
  return encoder.encode(value);
}

// The bytes in the text area, and those held beside it.
function inputParts() {
  if (givenBytes) return held ? { head: givenBytes.subarray(0, held.headLength), tail: held.tail } : { head: givenBytes };
  return { head: editedBytes(), tail: held?.tail };
}

function inputBytes() {
  if (givenBytes) return givenBytes;
  const { head, tail } = inputParts();
  return tail ? joined(head, tail) : head;
}

function inputSize() {
  const { head, tail } = inputParts();
  return head.length + (tail?.length ?? 0);
}

// The text area's part ends after a line end, short of a CR and of a
// character's continuation bytes, so that both parts are whole text.
function headLength(bytes) {
  let lines = 0;
  let end = 0;
  const last = Math.min(bytes.length, kHeadBytes);
  for (let i = 0; i < last && lines < kHeadLines; ++i) {
    if (bytes[i] === 10) {
      ++lines;
      end = i + 1;
    }
  }
  if (end > 0) return end;
  end = last;
  while (end > 0 && (bytes[end - 1] === 13 || (bytes[end] & 0xc0) === 0x80)) --end;
  return end;
}

function holdTail(bytes) {
  const length = headLength(bytes);
  const tail = bytes.subarray(length);
  const text = byteString(tail);
  return { headLength: length, tail, text, facts: factsOf(tail, text) };
}

function crlfOnly(text) {
  const lfs = (text.match(/\n/g) ?? []).length;
  return lfs > 0 && lfs === (text.match(/\r\n/g) ?? []).length;
}

function setInputBytes(bytes) {
  givenBytes = bytes;
  held = bytes.length > kHeldOver ? holdTail(bytes) : null;
  const head = held ? bytes.subarray(0, held.headLength) : bytes;
  form = { mark: startsWith(bytes, kByteOrderMark), crlf: crlfOnly(byteString(head)) };
  editNotes = [];
  inputArea.value = decoder.decode(head);
  showHeld();
  showCount();
}

function showHeld() {
  const box = $("held");
  box.hidden = !held;
  if (!held) return;
  const size = inputSize();
  box.textContent = `This input is ${megabytes(size)} (${size.toLocaleString("en")} bytes): the text area ` +
    `shows its first ${held.headLength.toLocaleString("en")} bytes, and the other ` +
    `${held.tail.length.toLocaleString("en")} are kept as they are beside it. A run reads them all; ` +
    "an edit in the text area changes the first lines only, and emptying it drops the rest too.";
}

const megabytes = (size) => `${(size / 1e6).toFixed(1)} MB`;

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
// Only LF ends a line. A Ctrl-Z ends the input. Points are followed up
// to the limit, and their places kept when asked; the first coordinate
// that is not a real, unless one read before it is beyond every range, is
// where the run stops with 106.
function layout(text, { limit = Infinity, spans = null } = {}) {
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
  const pointsStart = at;
  let present = 0;
  let notReal = null;
  let beyond = false;
  const look = (start) => {
    const tokenText = body.slice(start, tokenEnd(body, start, kCoordinateTokenLength));
    if (notReal || beyond) return;
    if (!kRealToken.test(tokenText)) notReal = { token: tokenText, at: start };
    // Past a value that may stop the run with 205 (or one Number cannot
    // read, such as "e5"), no later token is claimed as the stop.
    else if (!Number.isFinite(Number(tokenText))) beyond = true;
  };
  while (present < Math.min(count, limit)) {
    const x = skipBlanks(body, at);
    if (x >= body.length) break;
    const y = skipBlanks(body, tokenEnd(body, x, kCoordinateTokenLength));
    if (y >= body.length) break;
    look(x);
    look(y);
    const yEnd = tokenEnd(body, y, kCoordinateTokenLength);
    const next = body.indexOf("\n", yEnd);
    at = next < 0 ? body.length : next + 1;
    spans?.push([x, next < 0 ? body.length : next]);
    ++present;
  }
  return { body, rest: text.slice(end), countStart, countEnd, token, count, present, at, lineEnd,
    pointsStart, notReal };
}

// The line, counted from 1, that a place in the text lies on.
function lineOf(text, at) {
  let line = 1;
  for (let i = text.indexOf("\n"); i >= 0 && i < at; i = text.indexOf("\n", i + 1)) ++line;
  return line;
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

// The whole input as one char per byte: the text area's part anew, the
// held part as found once.
function inputText(parts) {
  return byteString(parts.head) + (parts.tail ? held.text : "");
}

function showCount() {
  const parts = inputParts();
  const text = inputText(parts);
  const { capacity } = kPrograms[programChoice.value];
  const l = layout(text, { limit: capacity });
  const length = inputSize();
  const size = `${length} ${length === 1 ? "byte" : "bytes"}`;
  let points;
  const stop = l.notReal && !Number.isNaN(l.count) && l.count > 0;
  if (Number.isNaN(l.count)) {
    points = `the count "${shownToken(l.token)}" is not a number the programs read: the run stops with 106`;
  }
  else if (l.count <= 0) points = `a count of ${l.count}: no points are read`;
  else if (stop) {
    points = `count ${l.count}; on line ${lineOf(text, l.notReal.at)}, "${shownToken(l.notReal.token)}"` +
      `${lookAlikeWords(l.notReal.token)} is not a number the programs read: the run stops with 106`;
  }
  else if (l.count > capacity) points = `count ${l.count}, more than ${capacity}: the run stops with 201`;
  else if (l.present < l.count) {
    points = `count ${l.count}, ${l.present} given (the missing ones read as 0 0)`;
  }
  else points = `count ${l.count}`;
  $("count").textContent = `${size}; ${points}.`;
  const loneCrs = showInputNotes(parts, text);
  showFixes(text, l, loneCrs);
  showRoom(l);
}

// A token's bytes as the check quotes them: other than printable ASCII as \xNN.
function shownToken(token) {
  const hex = (c) => `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`;
  const cut = token.length > kCountTokenLength ? "…" : "";
  return token.slice(0, kCountTokenLength).replace(/[^\x21-\x7e]/g, hex) + cut;
}

// The look-alikes a token of bytes holds, named: " (a minus sign, U+2212)".
function lookAlikeWords(byteToken) {
  const found = [...new Set(decoder.decode(bytesOf(byteToken)).match(kLookAlikes) ?? [])];
  return found.length === 0 ? "" : ` (${found.map((c) => characterName(c)).join(", ")})`;
}

const codePoint = (c) => `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`;

function characterName(c) {
  const code = c.codePointAt(0);
  if (code >= 0xff10 && code <= 0xff19) return `the full-width digit ${code - 0xff10}, ${codePoint(c)}`;
  return `${kLookAlikeNames.get(code)}, ${codePoint(c)}`;
}

// Each look-alike character in a text, with what stands either side of
// it; its lines counted from 1.
function lookAlikesIn(text) {
  const found = { list: [], total: 0 };
  kLookAlikes.lastIndex = 0;
  let line = 1;
  let counted = 0;
  for (let m = kLookAlikes.exec(text); m; m = kLookAlikes.exec(text)) {
    for (let i = text.indexOf("\n", counted); i >= 0 && i < m.index; i = text.indexOf("\n", i + 1)) {
      ++line;
      counted = i + 1;
    }
    found.total += 1;
    if (found.list.length >= kLookAlikesShown) continue;
    const before = /\S{0,12}$/u.exec(text.slice(Math.max(0, m.index - 12), m.index))[0];
    const after = /^\S{0,12}/u.exec(text.slice(m.index + 1, m.index + 13))[0];
    const name = characterName(m[0]).replace(/, (U\+\w+)$/, " ($1)");
    const where = before && after ? `between ${before} and ${after}` : before ? `after ${before}` : after ? `before ${after}` : "";
    found.list.push({ line, name, where });
  }
  return found;
}

function lookAlikeNote({ line, name, where }, linesBefore) {
  return `Line ${line + linesBefore} holds ${name}${where ? " " + where : ""}: it looks right, but the ` +
    "programs read only ASCII, so it is not a blank, a sign or a digit to them.";
}

// What the held part holds, found once: the same facts as for the text area's.
function factsOf(bytes, text) {
  const decoded = new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes);
  return {
    isText: isText(bytes),
    loneCrs: (text.match(/\r(?!\n)/g) ?? []).length,
    zeros: (text.match(/\0/g) ?? []).length,
    lookAlikes: lookAlikesIn(decoded),
  };
}

// What a text area cannot show: a byte-order mark, a CR that ends no line,
// a zero byte, bytes that are not text at all, characters that only look
// like the ones the programs read; and what an edit has changed of them.
function showInputNotes(parts, text) {
  const notes = [];
  const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;
  const headText = byteString(parts.head);
  const tail = parts.tail ? held.facts : { isText: true, loneCrs: 0, zeros: 0 };
  if (!isText(parts.head) || !tail.isText) {
    notes.push("It is not text: the text area shows its bytes garbled, but a run gets them exactly.");
  }
  if (text.startsWith("\xef\xbb\xbf")) {
    notes.push("It starts with a UTF-8 byte-order mark, which the programs read as part of the count.");
  }
  const loneCrs = (headText.match(/\r(?!\n)/g) ?? []).length + tail.loneCrs;
  if (loneCrs > 0) {
    notes.push(`It holds ${plural(loneCrs, "lone CR")} (a CR without LF): the text area shows a ` +
      "line break there, but for the programs it ends no line.");
  }
  const zeros = (headText.match(/\0/g) ?? []).length + tail.zeros;
  if (zeros > 0) notes.push(`It holds ${plural(zeros, "zero byte")} (NUL), which the text area does not show.`);
  const headFound = lookAlikesIn(decoder.decode(parts.head));
  const headLines = (headText.match(/\n/g) ?? []).length;
  const tailFound = tail.lookAlikes ?? { list: [], total: 0 };
  const shown = [...headFound.list.map((f) => lookAlikeNote(f, 0)),
    ...tailFound.list.map((f) => lookAlikeNote(f, headLines))].slice(0, kLookAlikesShown);
  notes.push(...shown);
  const total = headFound.total + tailFound.total;
  if (total > shown.length) notes.push(`And ${total - shown.length} more such characters.`);
  notes.push(...editNotes);
  const box = $("input-notes");
  box.replaceChildren(...notes.map((line) => {
    const item = document.createElement("li");
    item.textContent = line;
    return item;
  }));
  box.hidden = notes.length === 0;
  return loneCrs;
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

// ---- repairs --------------------------------------------------------------

// The mistakes with one obvious repair, each offered with the text it
// leaves, shown before it replaces the input. Each works on one char per
// byte and sees the first lines only when it decides whether it applies.
const kPreviewLines = 12;
const kDecimalComma = /^[+-]?\d*,\d+(?:[eE][+-]?\d+)?$/;
const tokensOf = (line) => line.split(/[\x00-\x20]+/).filter((t) => t !== "");
const isPointLine = (line) => {
  const t = tokensOf(line);
  return t.length >= 2 && [t[0], t[1]].every((v) => kRealToken.test(v) || kDecimalComma.test(v));
};

function pointLinesAfterFirst(text) {
  return text.split("\n").slice(1).filter((line) => tokensOf(line).length > 0);
}

function sampleOf(text) {
  if (text.length <= kHeadBytes) return text;
  const cut = text.lastIndexOf("\n", kHeadBytes);
  return text.slice(0, cut < 0 ? kHeadBytes : cut + 1);
}

const firstLineOf = (text) => text.slice(0, (text.indexOf("\n") + 1 || text.length + 1) - 1);
const lineEndOf = (text) => (text.includes("\r\n") ? "\r\n" : "\n");

const kRepairs = [
  {
    id: "mark",
    label: "Remove the mark",
    what: "Without the byte-order mark, the count is the first thing the programs read.",
    applies: (text) => text.startsWith("\xef\xbb\xbf"),
    repair: (text) => text.slice(3),
  },
  {
    id: "lone-cr",
    label: "Make each lone CR a line end",
    what: "Each CR that ends no line becomes a line end, as the text area shows it.",
    applies: (text, l, loneCrs) => loneCrs > 0,
    repair: (text) => text.replace(/\r(?!\n)/g, text.includes("\r\n") ? "\r\n" : "\n"),
  },
  {
    id: "header",
    label: "Replace the header line with the count",
    what: "The first line names the columns; the programs read a count there. It becomes the number of point lines.",
    applies: (text, l) => {
      const first = tokensOf(firstLineOf(text));
      const rest = pointLinesAfterFirst(sampleOf(text));
      return Number.isNaN(l.count) && first.length > 0 && !kRealToken.test(first[0]) &&
        !kDecimalComma.test(first[0]) && rest.length > 0 && rest.every(isPointLine);
    },
    repair: (text) => {
      const newline = text.indexOf("\n");
      return String(pointLinesAfterFirst(text).length) + lineEndOf(text) + text.slice(newline + 1);
    },
  },
  {
    id: "count",
    label: "Add the count line",
    what: "The first line is a point, so the programs read its x as the count. A count line goes before it.",
    applies: (text, l) => {
      const first = firstLineOf(text);
      const rest = pointLinesAfterFirst(sampleOf(text));
      const lines = 1 + pointLinesAfterFirst(text.length > kHeadBytes ? sampleOf(text) : text).length;
      return isPointLine(first) && rest.length > 0 && rest.every(isPointLine) &&
        (text.length > kHeadBytes || l.count !== lines - 1 || !/^[+-]?\d+$/.test(tokensOf(first)[0]));
    },
    repair: (text) => {
      const points = text.split("\n").filter((line) => tokensOf(line).length > 0).length;
      return String(points) + lineEndOf(text) + text;
    },
  },
  {
    id: "comma",
    label: "Make the decimal commas points",
    what: "The programs read only \u201c.\u201d as the decimal point: 1,5 becomes 1.5 in each point line.",
    applies: (text) => {
      const lines = pointLinesAfterFirst(sampleOf(text));
      const withCommas = lines.filter((line) => tokensOf(line).some((t) => kDecimalComma.test(t)));
      return withCommas.length > 0 && withCommas.every(isPointLine);
    },
    repair: (text) => {
      const newline = text.indexOf("\n");
      const pointed = (token) => (kDecimalComma.test(token) ? token.replace(",", ".") : token);
      return text.slice(0, newline + 1) + text.slice(newline + 1).replace(/[^\x00-\x20]+/g, pointed);
    },
  },
];

function showFixes(text, l, loneCrs) {
  const offered = kRepairs.filter((r) => r.applies(text, l, loneCrs));
  const box = $("fixes");
  box.replaceChildren(...offered.map((r) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = r.label;
    button.dataset.repair = r.id;
    button.addEventListener("click", () => previewFix(r));
    return button;
  }));
  box.hidden = offered.length === 0;
  if (fixShown && !offered.includes(fixShown.repair)) hideFix();
}

function previewFix(repair) {
  const repaired = repair.repair(inputText(inputParts()));
  fixShown = { repair, bytes: bytesOf(repaired) };
  const lines = decoder.decode(fixShown.bytes.subarray(0, kHeadBytes)).split("\n");
  const shown = lines.slice(0, kPreviewLines).join("\n");
  $("fix-what").textContent = `${repair.what} The input would then begin so` +
    (lines.length > kPreviewLines ? ` (its first ${kPreviewLines} lines):` : ":");
  $("fix-text").textContent = shown;
  $("fix-preview").hidden = false;
  $("fix-apply").focus();
}

function hideFix() {
  fixShown = null;
  $("fix-preview").hidden = true;
}

function applyFix() {
  if (!fixShown) return;
  const { bytes } = fixShown;
  hideFix();
  setInputBytes(bytes);
  shownExample = null;
  forgetEdits();
  inputChanged();
  inputArea.focus();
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

// null when the address names no program; the name alone when it is not
// one of the page's own; the program alone when the address holds no input.
async function parseFragment(hash) {
  const fields = new Map();
  for (const part of hash.replace(/^#/, "").split("&")) {
    const equals = part.indexOf("=");
    if (equals > 0) fields.set(part.slice(0, equals), part.slice(equals + 1));
  }
  const program = fields.get("program");
  if (program === undefined) return null;
  // Only the programs themselves: "__proto__" or "toString" are in every object.
  if (!Object.hasOwn(kPrograms, program)) return { unknown: program };
  if (fields.has("z")) {
    try {
      const bytes = await streamed(fromBase64url(fields.get("z")), new DecompressionStream("deflate-raw"));
      linked = { program, bytes };
      return { program, bytes };
    } catch {
      return { program, broken: true };
    }
  }
  if (!fields.has("input")) return { program, programOnly: true };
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
  $("link-too-long").hidden = fits;
  if (!fits) showTooLong(program, bytes, fragment);
}

function showTooLong(program, bytes, fragment) {
  const { input } = kPrograms[program];
  $("link-too-long").hidden = false;
  $("link-size").textContent = `${fragment.length} characters`;
  offerDownload($("input-download"), input, bytes);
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

function offerDownload(link, name, bytes, type = "application/octet-stream", what = name, sized = true) {
  if (objectUrls.has(link)) URL.revokeObjectURL(objectUrls.get(link));
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  objectUrls.set(link, url);
  link.href = url;
  link.download = name;
  link.textContent = sized ? `Download ${what} (${bytes.length} bytes)` : `Download ${what}`;
  link.title = `${bytes.length} bytes`;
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
  $("run-outcome").textContent = "";
  if (!keepPicture) $("picture-outcome").textContent = "";
  $("parts").replaceChildren();
  $("parts").hidden = true;
  // A picture stays while the same program runs again, as a click reruns.
  if (!keepPicture || pictureProgram !== programChoice.value) clearPicture();
  $("diagnosis").replaceChildren();
}

function clearPicture() {
  $("picture").replaceChildren();
  $("picture-note").textContent = "";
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

// The picture of a list the program stops on shows the points it holds,
// and says so.
function pictureNote(program, bytes, outcome, of) {
  const { capacity } = kPrograms[program];
  const points = program === "pelvane2" ? "vertices" : "points";
  if (of) {
    return `The picture shows the first ${capacity} of the ${of.toLocaleString("en")} ${points}, as many ` +
      `as ${program} holds; at the next one it stops with 201.` +
      (program === "pelvane2" ? "" : " Split the list (beside the result) to take the hull of them all.");
  }
  const l = layout(byteString(bytes.subarray(0, kHeadBytes)), { limit: 0 });
  if (program !== "pelvane2" && outcome.exitStatus === 0 && !(l.count > 0)) {
    return `With no points, ${program} writes its start, 0.00 0.00, as its one hull point: ` +
      "the ring marks it at (0, 0).";
  }
  return "";
}

async function showPicture(program, inputBytes, outcome, id, adding, of = 0) {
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
  $("picture-note").textContent = "";
  if (plot.exitStatus !== 0) {
    clearPicture();
    picture.replaceChildren(note(`No picture: ${decoder.decode(plot.stderr).trim()}`));
    return;
  }
  // Its text keeps one length whatever the size, so that the picture below stays put.
  offerDownload($("picture-download"), `${program}.svg`, plot.stdout, "image/svg+xml", "the picture (SVG)", false);
  const parsed = new DOMParser().parseFromString(decoder.decode(plot.stdout), "image/svg+xml");
  const svg = document.importNode(parsed.documentElement, true);
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  svg.setAttribute("aria-hidden", "true");
  if (!adding) frame = null;
  frame = frameFor(drawnPoints(svg).filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y)));
  if (frame) reframe(svg, frame);
  if (program === "pelvane2") numberVertices(svg);
  // Kept within the window's height, so that the line above it shows too.
  const box = svg.viewBox.baseVal;
  svg.style.setProperty("--ratio", (box.width / box.height).toFixed(4));
  picture.replaceChildren(svg);
  $("picture-note").textContent = pictureNote(program, inputBytes, outcome, of);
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
  // Said only while the cross is shown: with the picture focused.
  $("cross-place").textContent = $("picture").matches(":focus-visible") ? `Cross at x ${x}, y ${y}.` : "";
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
  const fromButton = document.activeElement === $("undo");
  setInputBytes(undoSteps.pop());
  clickedText = undoSteps.length > 0 ? inputArea.value : null;
  // The last step disables Undo: its focus goes to Clear, not the page.
  if (fromButton && undoSteps.length === 0) $("clear").focus();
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

// The run's outcome in one line, beside Run and over the picture.
function outcomeLine(program, outcome) {
  const { output } = kPrograms[program];
  const status = outcome.exitStatus;
  const meaning = kStatusMeanings.get(status) ?? "the system's own error number";
  const result = outcome.files.get(output);
  let written = "";
  if (status === 0 && result instanceof Uint8Array) {
    const text = decoder.decode(result);
    const lines = text.split("\n").filter((line) => line.trim() !== "").length;
    written = program === "pelvane2"
      ? ` ${output}: ${text.trim()}.`
      : ` ${output}: ${lines} hull ${lines === 1 ? "point" : "points"}.`;
  }
  return `${program}: exit status ${status}, ${meaning}.${written}`;
}

const inView = (element) => {
  const r = element.getBoundingClientRect();
  return r.top >= 0 && r.bottom <= innerHeight + 1;
};

// While points are added the picture stays under the finger or pointer:
// whatever above it changes size, the page scrolls by as much.
function keepPicturePlace(top) {
  if (top === null) return;
  const moved = $("picture").getBoundingClientRect().top - top;
  if (Math.abs(moved) >= 0.5) scrollBy(0, moved);
}

function markFresh() {
  $("stale").hidden = true;
  $("outcome").classList.remove("stale");
}

// The shown run is no longer of this input: said once, beside Run too.
function inputChanged() {
  $("file-name").textContent = "";
  if (!lastRun || !$("stale").hidden) return;
  $("stale").hidden = false;
  $("outcome").classList.add("stale");
  $("run-outcome").textContent = "The input has changed since the last run: press Run.";
  $("picture-outcome").textContent = "The picture is of the last run, not of the input as it is now.";
}

// The points the program holds, as their own list, for a picture of a
// list the program stops on with 201.
function heldPoints(bytes, capacity) {
  const l = layout(byteString(bytes), { limit: capacity });
  if (Number.isNaN(l.count) || l.count <= capacity || l.present < capacity) return null;
  return { count: l.count, bytes: bytesOf(`${capacity}${l.lineEnd}${l.body.slice(l.pointsStart, l.at)}`) };
}

async function runNow({ adding = false, keepAddress = false, reveal = false } = {}) {
  const id = ++generation;
  const program = programChoice.value;
  const { input, capacity } = kPrograms[program];
  const bytes = inputBytes();
  if (!adding) {
    frame = null;
    $("picture-limit").classList.remove("warning");
  }
  const pictureTop = adding ? $("picture").getBoundingClientRect().top : null;
  // Nor does the page grow shorter under it, which would pull it down at
  // the page's end: the panel keeps its height while points are added.
  const panel = $("picture-panel");
  panel.style.minHeight = adding ? `${panel.offsetHeight}px` : "";
  clearOutcome(adding);
  markFresh();
  $("outcome").setAttribute("aria-busy", "true");
  const link = keepAddress ? null : showLink(program, bytes, id);
  // The status waits for tarvelw's dialog: run() resolves once it is closed.
  const outcome = await run(program, { files: { [input]: bytes }, showMessageBox: showBox });
  if (id !== generation) return;
  lastRun = { program, bytes };
  showResult(program, outcome);
  showConsole(program, outcome);
  showStatus(program, outcome.exitStatus);
  keepPicturePlace(pictureTop);
  const line = outcomeLine(program, outcome);
  $("run-outcome").textContent = line;
  $("picture-outcome").textContent = line;
  if (reveal && !inView($("run-outcome"))) $("run-outcome").scrollIntoView({ block: "nearest" });
  $("outcome").removeAttribute("aria-busy");
  const over = outcome.exitStatus === 201 ? heldPoints(bytes, capacity) : null;
  if (over && program !== "pelvane2") offerParts(program, bytes, over.count);
  await Promise.all([
    link,
    over ? showPicture(program, over.bytes, { files: new Map() }, id, adding, over.count)
      : showPicture(program, bytes, outcome, id, adding),
    diagnose(program, bytes, outcome.exitStatus, id),
  ]);
  if (id === generation) keepPicturePlace(pictureTop);
  // How many runs are shown whole: a test waits on it.
  if (id === generation) $("outcome").dataset.runs = ++runsShown;
}

// ---- parts of a list too long for the program ----------------------------------

// The manual's way past 201: parts of at most the program's capacity, the
// hull of each, then the hull of those hulls, again until one run holds them.
function offerParts(program, bytes, count) {
  const { capacity } = kPrograms[program];
  const box = $("parts");
  const button = document.createElement("button");
  button.type = "button";
  button.id = "split";
  button.textContent = `Split into parts of ${capacity} and run each`;
  const most = capacity * kMostParts;
  const help = document.createElement("p");
  help.className = "help";
  help.textContent = `${program} holds ${capacity} points; these ${count.toLocaleString("en")} can be ` +
    "taken in parts, each part's hull then the hull of those hulls, as the manual shows." +
    (count > most ? ` Only the first ${most.toLocaleString("en")} points are taken.` : "");
  button.addEventListener("click", () => runParts(program, bytes, generation));
  box.replaceChildren(help, button);
  box.hidden = false;
}

function chunks(list, size) {
  const parts = [];
  for (let i = 0; i < list.length; i += size) parts.push(list.slice(i, i + size));
  return parts;
}

function partItem(summary, text) {
  const item = document.createElement("li");
  const details = document.createElement("details");
  const head = document.createElement("summary");
  head.textContent = summary;
  const pre = document.createElement("pre");
  pre.textContent = text;
  details.append(head, pre);
  item.append(details);
  return item;
}

async function runParts(program, bytes, id) {
  const { input, output, capacity } = kPrograms[program];
  const spans = [];
  const l = layout(byteString(bytes), { limit: capacity * kMostParts, spans });
  const eol = l.lineEnd;
  const partInput = (lines) => bytesOf(`${lines.length}${eol}${lines.map((line) => line + eol).join("")}`);
  let lines = spans.map(([from, to]) => l.body.slice(from, to).replace(/\r$/, ""));
  const list = document.createElement("ol");
  const heading = document.createElement("h3");
  heading.textContent = "Parts";
  const final = document.createElement("p");
  final.setAttribute("role", "status");
  $("parts").replaceChildren(heading, list, final);
  for (let round = 1; ; ++round) {
    const groups = chunks(lines, capacity);
    const hulls = [];
    for (const [k, group] of groups.entries()) {
      const outcome = await run(program, { files: { [input]: partInput(group) }, showMessageBox: showBox });
      if (id !== generation) return;
      const result = outcome.files.get(output);
      const text = result instanceof Uint8Array ? decoder.decode(result) : "";
      const found = text.split("\n").filter((line) => line.trim() !== "").map((line) => line.replace(/\r$/, ""));
      const which = round === 1
        ? `points ${k * capacity + 1}–${k * capacity + group.length}`
        : `round ${round}, hull points ${k * capacity + 1}–${k * capacity + group.length}`;
      if (groups.length > 1 || round === 1) {
        list.append(partItem(`Part ${list.children.length + 1}, ${which}: exit status ${outcome.exitStatus}, ` +
          `${found.length} hull points`, text));
      }
      if (outcome.exitStatus !== 0) {
        final.textContent = `A part stopped with exit status ${outcome.exitStatus}: no hull of the whole list.`;
        return;
      }
      if (groups.length === 1 && round > 1) {
        final.textContent = `The hull of the parts' hulls, ${found.length} points: its corners are those of ` +
          "the whole list's hull (points on an edge and copies can differ, and the parts' hulls are rounded " +
          "to two decimals).";
        const pre = document.createElement("pre");
        pre.id = "parts-hull";
        pre.textContent = text;
        $("parts").append(pre);
        return;
      }
      hulls.push(...found);
    }
    if (hulls.length >= lines.length) {
      final.textContent = `The parts' hulls hold ${hulls.length} points, no fewer than the parts: more ` +
        `than ${capacity} points are corners of the whole list's hull, which no one run holds.`;
      return;
    }
    lines = hulls;
  }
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
  markFresh();
  lastRun = null;  // nothing is shown that an edit could make stale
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
  inputChanged();
}

// The first edit of given bytes: what of them the text area could not
// hold, and the edit has therefore changed, is said.
function firstEdit() {
  const head = inputParts().head;
  const headText = byteString(head);
  const loneCrs = (headText.match(/\r(?!\n)/g) ?? []).length;
  editNotes = [];
  const changed = [];
  if (form.crlf) changed.push("its CR LF line ends LF");
  if (loneCrs > 0) changed.push(loneCrs === 1 ? "its lone CR a line end (LF)" : `its ${loneCrs} lone CRs line ends (LF)`);
  if (changed.length > 0) {
    editNotes.push(`The edit made ${changed.join(" and ")}, as the text area holds them` +
      (held ? " (in the first lines; the rest keeps its own)." : "."));
  }
  if (form.mark) editNotes.push("The edit dropped the byte-order mark, which the text area does not hold.");
  if (!isText(head)) editNotes.push("The edit replaced the bytes that are not text with U+FFFD, as the text area shows them.");
}

// A paste too large for the text area is held beside it, as a file is.
function pasteLarge(event) {
  const pasted = event.clipboardData?.getData("text/plain") ?? "";
  if (pasted.length <= kHeldOver) return;
  event.preventDefault();
  const value = inputArea.value;
  const text = value.slice(0, inputArea.selectionStart) + pasted + value.slice(inputArea.selectionEnd);
  const tail = held?.tail ?? new Uint8Array();
  setInputBytes(joined(editedBytes(text), tail));
  shownExample = null;
  forgetEdits();
  inputChanged();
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

// A link's problem is said at the top, where the page opens.
function showNotice(text) {
  const box = $("page-notice");
  box.textContent = text ?? "";
  box.hidden = !text;
}

// A name as the address gives it, short and decoded where it can be.
function shownName(name) {
  let text = name;
  try {
    text = decodeURIComponent(name);
  } catch { /* shown as written */ }
  return text.length > 40 ? `${text.slice(0, 40)}…` : text;
}

async function openFragment() {
  const shared = await parseFragment(location.hash);
  showNotice(null);
  if (!shared) return false;
  if (shared.unknown !== undefined) {
    showNotice(`This link names "${shownName(shared.unknown)}", which is not a program of this page ` +
      `(${Object.keys(kPrograms).join(", ")}): ${kDefaultProgram} is shown on its shipped example instead.`);
    return false;
  }
  programChoice.value = shared.program;
  if (shared.broken || shared.programOnly) {
    showProgram();
    await showExample(shared.program);
    showNotice(shared.broken
      ? "The link's input could not be read: it is cut short or altered. The shipped example is shown instead."
      : `This link names ${shared.program} only: its input was too large for a link. ` +
        `${shared.program}'s shipped example is shown; open the input's file to run it.`);
    runNow({ keepAddress: true });
    return true;
  }
  setInputBytes(shared.bytes);
  shownExample = null;
  forgetEdits();
  showProgram();
  runNow();
  return true;
}

// Where the clipboard cannot be written (an address that is not a secure
// context, or a refusal), the text is selected for Ctrl+C instead.
async function copyText(text, button, select) {
  const label = button.dataset.label ?? button.textContent;
  button.dataset.label = label;
  try {
    if (!navigator.clipboard) throw new Error("no clipboard here");
    await navigator.clipboard.writeText(text);
    button.textContent = "Copied";
  } catch {
    select();
    button.textContent = "Selected: press Ctrl+C to copy";
  }
  setTimeout(() => { button.textContent = label; }, 4000);
}

function selectContents(element) {
  element.focus();
  const range = document.createRange();
  range.selectNodeContents(element);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
}

// The link to the input as it is now, not as the last run had it.
async function copyLink(button) {
  const program = programChoice.value;
  const bytes = inputBytes();
  const field = $("link-text");
  const copy = (link) => copyText(link, button, () => {
    field.value = link;
    field.hidden = false;
    field.focus();
    field.select();
  });
  // The address already holds this input: no deflating again.
  if (linked && linked.program === program && sameBytes(linked.bytes, bytes) && location.hash.includes("&z=")) {
    copy(location.href);
    return;
  }
  const fragment = await fragmentOf(program, bytes);
  const address = new URL(location.href);
  address.hash = "";
  const fits = address.href.length + fragment.length <= kLongestLink;
  copy(address.href + (fits ? fragment : `#program=${program}`));
  if (!fits) showTooLong(program, bytes, fragment);
}

function wireControls() {
  $("form").addEventListener("submit", (event) => {
    event.preventDefault();
    showNotice(null);
    runNow({ reveal: true });
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && !dialog.open) {
      event.preventDefault();
      showNotice(null);
      runNow({ reveal: true });
    }
  });
  programChoice.addEventListener("change", chooseProgram);
  inputArea.addEventListener("input", () => {
    if (givenBytes) firstEdit();
    givenBytes = null;
    // Emptied, the text area takes the part held beside it along.
    if (held && inputArea.value === "") {
      held = null;
      showHeld();
    }
    if (inputArea.value !== clickedText) {
      undoSteps.length = 0;
      clickedText = null;
    }
    inputChanged();
    showCount();
  });
  inputArea.addEventListener("paste", pasteLarge);
  for (const link of document.querySelectorAll("a[data-jump]")) {
    link.addEventListener("click", (event) => {
      // The address's fragment is the run's link: a jump must not replace it.
      event.preventDefault();
      $(link.dataset.jump).scrollIntoView({ block: "start" });
      const target = link.dataset.jump === "picture-panel" ? $("picture") : $(link.dataset.jump);
      if (target.tabIndex < 0) target.tabIndex = -1;
      target.focus({ preventScroll: true });
    });
  }
  $("fix-apply").addEventListener("click", applyFix);
  $("fix-cancel").addEventListener("click", () => {
    hideFix();
    inputArea.focus();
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
    (event) => copyText($("result").textContent, event.currentTarget, () => selectContents($("result"))));
  $("copy-link").addEventListener("click", (event) => copyLink(event.currentTarget));
  $("file").addEventListener("change", async (event) => {
    const [file] = event.target.files;
    if (!file) return;
    await openFile(file);
    // Cleared, so that choosing the same file again, changed, reads it again.
    event.target.value = "";
    $("file-name").textContent = `Opened ${file.name}.`;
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
  picture.addEventListener("focus", () => {
    const svg = picture.querySelector("svg");
    if (svg && cross) moveCross(svg, 0, 0);
  });
  picture.addEventListener("blur", () => { $("cross-place").textContent = ""; });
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
