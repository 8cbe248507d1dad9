/*
 * Walks a point list as one of three programs would read it and prints, by line and column, what
 * that program will make of it. CheckPointList builds a Check, whose constructor does the walk;
 * Run then lets each Add step turn part of the walk into findings keyed by byte offset. If the
 * read went through, the program's computation is tried on the same values as well. The findings
 * are printed in file order, and ReadPointList is run last, on the recorded reads, to confirm that
 * the walk agrees with it. Steps that may stop a run go through StopOf, which borrows the global
 * errorStopHook and pendingIoError and turns a stop into a returned number.
 */
#include "pointplot/list_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convexity/convexity.h"
#include "hull/hull.h"
#include "pointplot/error_words.h"
#include "pointplot/list_walk.h"
#include "pointplot/recorded_reads.h"
#include "runframe/run_frame.h"
#include "textfiles/fixed_text.h"
#include "textfiles/number_text.h"
#include "textfiles/point_list.h"
#include "textfiles/system_calls.h"
#include "textfiles/token_reader.h"

namespace {

// The two flags choose the wording and the work: writesCoordinates turns on the notes about values
// written as 0.00, readsAPolygon picks "vertex" over "point" and the convexity computation over
// the hull.
constexpr CheckedProgram kPrograms[] = {
    {"pelvane2", "input1.txt", kMaxVertices, false, true},
    {"tarvel", "input2.txt", kPointCapacity, true, false},
    {"tarvelw", "input.txt", kPointCapacity, true, false},
};

// How the hull writes each coordinate.
constexpr int32_t kWrittenWidth = 2;
// AddTokenValue compares the formatted text with "0.00" and "-0.00", so those two literals must
// change along with this number.
constexpr int32_t kWrittenDecimals = 2;
// A ignored rest of a line is shown up to this many tokens.
constexpr int kShownRestTokens = 4;
constexpr unsigned char kCarriageReturn = '\r';

// Carries a stop's number from the hook up to StopOf, the one place in this file that catches it.
struct RunStopped {
  int32_t number;
};

// The hook must not return to the code that stopped, so it leaves by an exception; the second
// argument is dropped because findings need only the number.
[[noreturn]] void ThrowRunStopped(int32_t number, uint32_t) { throw RunStopped{number}; }

// The stop a step of a run makes, 0 when it goes through.
template <typename Step>
int32_t StopOf(Step step) {
  // The hook is global and may already be set by a caller, so it is kept here and put back once
  // the step has ended or stopped.
  void (*savedHook)(int32_t, uint32_t) = errorStopHook;
  errorStopHook = ThrowRunStopped;
  // An error left pending by earlier work would otherwise be taken for one of this step's; the
  // second reset below keeps this step's from reaching later work.
  pendingIoError = 0;
  int32_t number = 0;
  try {
    step();
  } catch (const RunStopped& stop) {
    number = stop.number;
  }
  errorStopHook = savedHook;
  pendingIoError = 0;
  return number;
}

// The offset counts bytes from the start of the input and becomes line and column only in Print,
// so findings can be added in whatever order the steps run.
struct Finding {
  int64_t offset;
  std::string message;
};

// Lines end at LF only, as the programs count them; columns count bytes
// from 1.
class Positions {
 public:
  explicit Positions(const std::string& bytes) {
    lineStarts_.push_back(0);
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\n') lineStarts_.push_back(static_cast<int64_t>(i) + 1);
  }
  std::string At(int64_t offset) const {
    auto line = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - 1;
    return std::to_string(line - lineStarts_.begin() + 1) + ":" +
           std::to_string(offset - *line + 1);
  }

 private:
  std::vector<int64_t> lineStarts_;
};

bool IsTokenByte(unsigned char byte) { return !IsBlank(byte); }

// A stop's number is Linux's; the C library's text is under its own.
std::string SystemErrorText(int32_t number) { return ErrorWords(PlatformErrorNumber(number)); }

// Token text as C writes a string: control bytes and bytes beyond ASCII
// as \xHH.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as FFFFFFE9; as
    // unsigned char it gives the two digits E9.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= ' ' && byte < 127) {
      quoted += c;
    } else {
      // Five bytes hold the backslash, the x, two hex digits and the closing null.
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    }
  }
  return quoted + "\"";
}

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One check of one file. The walk is done once in the constructor and is const from then on, so
// every step sees the same bytes and offsets; findings_ is what the Add steps change. The path and
// the program are held by pointer and reference and must outlive the object.
class Check {
 public:
  Check(const char* path, const CheckedProgram& program)
      : path_(path), program_(program), walk_(WalkPointListRecorded(path, program.capacity)) {}

  int32_t Run();

 private:
  std::string Text(const WalkedToken& token) const {
    return walk_.bytes.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.length));
  }
  int64_t End(const WalkedToken& token) const { return token.start + token.length; }
  void Add(int64_t offset, const std::string& message) { findings_.push_back({offset, message}); }
  // Callers that want just the word pass 1 for the singular and 2 for the plural.
  const char* Noun(int64_t count) const {
    if (program_.readsAPolygon) return count == 1 ? "vertex" : "vertices";
    return count == 1 ? "point" : "points";
  }
  std::string PointRole(size_t number, char coordinate) const {
    return std::string(Noun(1)) + " " + std::to_string(number) + "'s " + coordinate;
  }
  std::string Stops(int32_t number) const {
    return std::string(program_.name) + " stops with error " + std::to_string(number);
  }

  void AddByteOrderMark();
  void AddCount();
  std::string RestOfLine(int64_t from, int64_t to) const;
  void AddPointTokens();
  void AddTokenValue(const std::string& role, const WalkedToken& token, double value);
  void AddCut(const std::string& role, const WalkedToken& token, int limit, const char* rest);
  void AddLoneCarriageReturns();
  bool AddLoneCarriageReturnsIn(const std::string& skip, int64_t from, int64_t to);
  void AddEndOfInput();
  void AddUnread();
  void AddCopies();
  void AddReadStop();
  int32_t AddComputationStop();
  int32_t StopOfReadPointList() const;
  void Print() const;

  const char* path_;
  const CheckedProgram& program_;
  const ListWalk walk_;
  std::vector<Finding> findings_;
};

void Check::AddByteOrderMark() {
  const std::string& bytes = walk_.bytes;
  // rfind with position 0 can match only at the very start, so this is a prefix test that does not
  // search the whole input.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
    Add(0, "UTF-8 byte-order mark: its three bytes are read as the start of the first token");
  else if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0)
    Add(0, "UTF-16 byte-order mark: the programs read single bytes, not UTF-16 text");
}

// The tokens of bytes[from, to), up to its first line end, for a note.
std::string Check::RestOfLine(int64_t from, int64_t to) const {
  std::string shown;
  int tokens = 0;
  for (int64_t i = from; i < to && walk_.bytes[i] != '\n';) {
    if (!IsTokenByte(static_cast<unsigned char>(walk_.bytes[i]))) {
      ++i;
      continue;
    }
    int64_t end = i;
    while (end < to && IsTokenByte(static_cast<unsigned char>(walk_.bytes[end]))) ++end;
    // The count goes up before the token is added, so a fifth token ends the note: "a b c d e" is
    // shown as "a b c d ...".
    if (++tokens > kShownRestTokens) return shown + " ...";
    if (!shown.empty()) shown += ' ';
    shown.append(walk_.bytes, static_cast<size_t>(i), static_cast<size_t>(end - i));
    i = end;
  }
  return shown;
}

void Check::AddCount() {
  const WalkedToken& token = walk_.countToken;
  if (walk_.stopPlace == StopPlace::kCountLine) return;  // the stop names it
  if (token.length == 0) {
    Add(token.start, "no count: an input without a token reads as the count 0");
    return;
  }
  const int32_t count = walk_.count;
  std::string message = "count " + std::to_string(count);
  if (walk_.stopPlace == StopPlace::kCapacity)
    message += " is more than " + std::string(program_.name) + " holds (" +
               Plural(program_.capacity, Noun(1), Noun(2)) + "): " + Stops(kRangeError);
  else if (count <= 0)
    message += std::string(": ") + program_.name + " reads no " + Noun(2);
  else
    message += std::string(": ") + program_.name + " reads " + Plural(count, Noun(1), Noun(2));
  const std::string rest = RestOfLine(walk_.countSkipStart, walk_.countSkipEnd);
  if (!rest.empty()) message += "; the rest of its line is ignored: " + Quoted(rest);
  Add(token.start, message);
  // A count that fills its token limit gets this second finding at the same offset; the stable
  // sort in Print keeps it after the count's own message.
  AddCut("the count", token, kIntegerTokenLength, "is skipped with its line");
}

// Reports a token that ended because its length limit was reached and not because a blank came.
// The parameter rest says what becomes of the bytes left over, which differs by place: after x
// they begin the y token, after the count or y they go with the skipped line.
void Check::AddCut(const std::string& role, const WalkedToken& token, int limit, const char* rest) {
  const int64_t end = End(token);
  // Both signs are needed: a token of exactly limit bytes followed by a blank or the end of the
  // input is whole, and a shorter one was not cut.
  if (token.length != limit || end >= static_cast<int64_t>(walk_.bytes.size()) ||
      !IsTokenByte(static_cast<unsigned char>(walk_.bytes[end])))
    return;
  int64_t restEnd = end;
  // The quoted remainder stops at kRealTokenLength bytes, so a very long run of token bytes cannot
  // flood the message.
  while (restEnd < static_cast<int64_t>(walk_.bytes.size()) && restEnd - end < kRealTokenLength &&
         IsTokenByte(static_cast<unsigned char>(walk_.bytes[restEnd])))
    ++restEnd;
  Add(token.start, role + " is cut after " + std::to_string(limit) + " bytes: the rest, " +
                       Quoted(walk_.bytes.substr(end, restEnd - end)) + ", " + rest);
}

// Tells an underflow from a written zero by looking at the digits before the exponent: "1e-400"
// has a 1 there and gives true, "0e5" gives false although its exponent has a 5.
bool HasNonZeroDigit(const std::string& text) {
  for (char c : text) {
    if (c == 'e' || c == 'E') return false;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// Notes a value that differs from what its token seems to say. The cases exclude each other, from
// infinity through underflow to a small value that rounds away when written.
void Check::AddTokenValue(const std::string& role, const WalkedToken& token, double value) {
  // A missing token is covered by the notes on the end of the input and a rejected one by the stop
  // it causes.
  if (token.length == 0 || token.rejected) return;
  const std::string shown = role + " " + Quoted(Text(token));
  if (std::isinf(value)) {
    Add(token.start,
        shown + " is beyond the double range: read as " + (value > 0 ? "+infinity" : "-infinity"));
  } else if (value == 0 && HasNonZeroDigit(Text(token))) {
    Add(token.start, shown + " is below the double range: read as 0");
  } else if (program_.writesCoordinates && value != 0) {
    // Formats the value as the hull would and looks at the text, so rounding need not be worked
    // out here: 0.001 with two decimals becomes 0.00. A true zero was kept out by the value != 0
    // test, since nothing is lost in it.
    const NumberText written = FormatFixed(value, kWrittenWidth, kWrittenDecimals);
    const std::string text(written.View());
    if (text == "0.00" || text == "-0.00")
      Add(token.start, shown + " is written as " + text + " if its point is on the hull");
  }
}

void Check::AddPointTokens() {
  for (size_t i = 0; i < walk_.points.size(); ++i) {
    const WalkedPoint& point = walk_.points[i];
    // After a stop the last point may be partial, and a coordinate not stored holds only its
    // default 0, so its value must not be judged.
    if (point.stored >= 1) {
      AddTokenValue(PointRole(i + 1, 'x'), point.x, point.xValue);
      AddCut(PointRole(i + 1, 'x'), point.x, kRealTokenLength,
             ("starts the next token, " + PointRole(i + 1, 'y')).c_str());
    }
    if (point.stored == 2) {
      AddTokenValue(PointRole(i + 1, 'y'), point.y, point.yValue);
      AddCut(PointRole(i + 1, 'y'), point.y, kRealTokenLength, "is skipped with its line");
    }
  }
}

// A CR is lone when another byte follows it within the range and that byte is not LF. In "\r\n" it
// is not lone, and neither is a CR that is the last byte before end.
bool IsLoneCarriageReturn(const std::string& bytes, int64_t at, int64_t end) {
  return static_cast<unsigned char>(bytes[at]) == kCarriageReturn && at + 1 < end &&
         bytes[at + 1] != '\n';
}

// A skip that passed a lone CR went on to the next LF.
bool Check::AddLoneCarriageReturnsIn(const std::string& skip, int64_t from, int64_t to) {
  int64_t first = -1;
  int64_t passed = 0;
  for (int64_t i = from; i < to; ++i) {
    if (!IsLoneCarriageReturn(walk_.bytes, i, to)) continue;
    if (first < 0) first = i;
    ++passed;
  }
  if (first < 0) return false;
  const Positions positions(walk_.bytes);
  // At the end of the input there is no next line to name, so the message says so in words;
  // otherwise it gives the position where reading resumed.
  const std::string reach = to == static_cast<int64_t>(walk_.bytes.size())
                                ? std::string("the end of the input")
                                : positions.At(to);
  Add(first, "lone CR: a CR without LF ends no line, so the skip of the rest of " + skip +
                 " runs on to " + reach + ", past " + Plural(passed, "lone CR", "lone CRs"));
  return true;
}

void Check::AddLoneCarriageReturns() {
  // A CR inside a skip changes what is read and gets its own finding per skip. The general note
  // further down is given only when no skip passed one. The |= evaluates its right side every
  // time, so all the lines are looked at even after the first hit.
  bool reported = false;
  if (walk_.countToken.length > 0)
    reported |=
        AddLoneCarriageReturnsIn("the count line", walk_.countSkipStart, walk_.countSkipEnd);
  for (size_t i = 0; i < walk_.points.size(); ++i)
    reported |=
        AddLoneCarriageReturnsIn(std::string(Noun(1)) + " " + std::to_string(i + 1) + "'s line",
                                 walk_.points[i].skipStart, walk_.points[i].skipEnd);
  if (reported) return;
  const int64_t size = static_cast<int64_t>(walk_.bytes.size());
  int64_t first = -1, all = 0;
  for (int64_t i = 0; i < size; ++i) {
    if (!IsLoneCarriageReturn(walk_.bytes, i, size)) continue;
    if (first < 0) first = i;
    ++all;
  }
  if (first >= 0)
    Add(first, "lone CR: a CR without LF ends no line (" + Plural(all, "lone CR", "lone CRs") +
                   " in the input)");
}

void Check::AddEndOfInput() {
  const int64_t end = static_cast<int64_t>(walk_.bytes.size());
  // Both flags are needed: endedByCtrlZ alone may come from the bytes after the list, which the
  // program does not read.
  if (walk_.readMetEnd && walk_.endedByCtrlZ)
    Add(end, "byte 26 (Ctrl-Z) ends the input here: nothing after it is read");
  if (walk_.stop != 0) return;
  for (const std::string& note : MissingPointNotes(walk_)) Add(end, note);
}

// Reports only the first token beyond the list, since one finding marks where reading ended. After
// a stop listEnd is just the stopping point, so nothing is said.
void Check::AddUnread() {
  if (walk_.stop != 0) return;
  for (int64_t i = walk_.listEnd; i < static_cast<int64_t>(walk_.bytes.size()); ++i) {
    if (!IsTokenByte(static_cast<unsigned char>(walk_.bytes[i]))) continue;
    if (walk_.count <= 0)
      Add(i, "not read: with the count " + std::to_string(walk_.count) + ", " + program_.name +
                 " reads no " + Noun(2));
    else
      Add(i, std::string("not read: the count is ") + std::to_string(walk_.count) + ", so " +
                 program_.name + " reads nothing after " + Noun(1) + " " +
                 std::to_string(walk_.count));
    return;
  }
}

// Compares stored values and not text, so "1 2" and "1.0 2.0" are copies. Each point is held
// against all earlier ones, which takes quadratic time in the number of points.
void Check::AddCopies() {
  if (walk_.stop != 0) return;
  const Positions positions(walk_.bytes);
  const std::vector<WalkedPoint>& points = walk_.points;
  // Points missing at the end of the input all read as 0 0 and would otherwise be reported as
  // copies of each other.
  auto complete = [](const WalkedPoint& p) { return p.x.length > 0 && p.y.length > 0; };
  for (size_t j = 1; j < points.size(); ++j) {
    if (!complete(points[j])) continue;
    for (size_t i = 0; i < j; ++i) {
      if (!complete(points[i]) || points[i].xValue != points[j].xValue ||
          points[i].yValue != points[j].yValue)
        continue;
      const std::string where = positions.At(points[i].x.start);
      std::string message;
      // Only a last vertex equal to the first is a closing copy: with five vertices of a square, j
      // is 4 and i is 0. Other repeats get the general message.
      if (i == 0 && j + 1 == points.size() && program_.readsAPolygon)
        message = "the last vertex repeats the first (" + where + "): " + program_.name +
                  " closes the polygon itself, so the copy adds a zero turn, and a clockwise"
                  " polygon is then not convex";
      else
        message = std::string(Noun(1)) + " " + std::to_string(j + 1) + " (" + Text(points[j].x) +
                  " " + Text(points[j].y) + ") repeats " + Noun(1) + " " + std::to_string(i + 1) +
                  " (" + where + ")" +
                  (program_.writesCoordinates
                       ? ": a copy of a hull point can appear as a further line of the result"
                       : ": the copy is a zero turn");
      Add(points[j].x.start, message);
      // The earliest match is enough: of three equal points, the second and third are each
      // reported once, both against the first.
      break;
    }
  }
}

// The run of token bytes that ends at offset, begun by a read at readFrom:
// a token cut at its limit runs on into the next without a blank.
WalkedToken TokenEndingAt(const std::string& bytes, int64_t offset, int64_t readFrom) {
  WalkedToken token;
  token.start = offset;
  while (token.start > readFrom && IsTokenByte(static_cast<unsigned char>(bytes[token.start - 1])))
    --token.start;
  token.length = static_cast<int>(offset - token.start);
  return token;
}

// Names the cause of a stopped read as closely as the walk allows, from a rejected count through
// an overflowing or rejected coordinate to a plain read or close failure. A stop for capacity is
// left out because AddCount has put it in the count's message.
void Check::AddReadStop() {
  const int32_t stop = walk_.stop;
  if (stop == 0 || walk_.stopPlace == StopPlace::kCapacity) return;
  if (walk_.stopPlace == StopPlace::kCountLine && walk_.countToken.rejected) {
    Add(walk_.countToken.start,
        "the count " + Quoted(Text(walk_.countToken)) + " is not a whole number: " + Stops(stop));
    return;
  }
  if (walk_.stopPlace == StopPlace::kPointLine && !walk_.points.empty()) {
    const size_t number = walk_.points.size();
    const WalkedPoint& point = walk_.points.back();
    if (stop == kFloatOverflow) {
      // The stop came before its coordinate was stored, so with none stored x is the culprit, and
      // with x stored it is y.
      const bool isX = point.stored == 0;
      // When the conversion itself stopped, the walked token has only the place its read began and
      // no length. Its text is therefore recovered backwards from the stop, no further than that
      // start.
      const WalkedToken culprit =
          TokenEndingAt(walk_.bytes, walk_.stopOffset, (isX ? point.x : point.y).start);
      // A rejected x is only recorded, and acted on at the check after the line's skip. An
      // overflow in y stops the run before that, so both tokens are named, x as the one that did
      // not cause the stop.
      if (!isX && point.x.rejected)
        Add(point.x.start,
            PointRole(number, 'x') + " " + Quoted(Text(point.x)) + " is not a number (error 106)");
      Add(culprit.start, PointRole(number, isX ? 'x' : 'y') + " " + Quoted(Text(culprit)) +
                             " is beyond the double range: " + Stops(stop));
      return;
    }
    // When both coordinates are rejected the finding names x, the first one read.
    const bool xRejected = point.x.rejected;
    if (stop == kInvalidNumber && (xRejected || point.y.rejected)) {
      const WalkedToken& culprit = xRejected ? point.x : point.y;
      Add(culprit.start, PointRole(number, xRejected ? 'x' : 'y') + " " + Quoted(Text(culprit)) +
                             " is not a number: " + Stops(stop));
      return;
    }
  }
  const char* what = walk_.stopPlace == StopPlace::kClose ? "closing fails: " : "reading fails: ";
  Add(walk_.stopOffset, what + SystemErrorText(stop) + ": " + Stops(stop));
}

// The computation after the read, on the same values: infinite or huge
// coordinates can stop it.
int32_t Check::AddComputationStop() {
  // Static objects can be used in the lambdas below without a capture. They also keep their
  // contents between calls, hence the reset of both before the values go in.
  static GiftWrap wrap;
  static ConvexityCheck convexity;
  // This refers to the list inside one of the static objects, so the assignments that follow clear
  // it in place and the reference stays good.
  PointList& list = program_.readsAPolygon ? convexity.vertices : wrap.points;
  wrap = GiftWrap{};
  convexity = ConvexityCheck{};
  list.count = walk_.count;
  for (size_t i = 0; i < walk_.points.size(); ++i) {
    // The program's lists count from 1 and the walk's vector from 0, so points[0] goes to x[1] and
    // y[1].
    list.x[i + 1] = walk_.points[i].xValue;
    list.y[i + 1] = walk_.points[i].yValue;
  }
  const int32_t stop = program_.readsAPolygon ? StopOf([] { CountTurns(convexity); })
                                              : StopOf([] { FindHull(wrap); });
  if (stop == 0) return 0;
  // Placed at the first coordinate of the largest magnitude, an infinite one first.
  int64_t at = walk_.countToken.start;
  // Starting below zero lets even a coordinate of 0 be taken, and the strict comparison keeps the
  // first of equal magnitudes: for 5, -9, 9 the place is that of -9.
  double largest = -1;
  for (const WalkedPoint& point : walk_.points) {
    for (auto [token, value] : {std::pair{point.x, point.xValue}, std::pair{point.y, point.yValue}})
      if (std::fabs(value) > largest) {
        largest = std::fabs(value);
        // A missing token has no text to point at, so the earlier place is kept.
        at = token.length > 0 ? token.start : at;
      }
  }
  const char* cause = stop == kInvalidOperation ? "an invalid operation on an infinite coordinate"
                                                : "a value beyond the double range";
  Add(at, Stops(stop) + " in its computation after the read: " + cause);
  return stop;
}

// ReadPointList itself on the walk's replayed reads, for the stop the walk
// must agree with.
int32_t Check::StopOfReadPointList() const {
  static TextStream stream;
  static PointList list;
  stream = TextStream{};
  const char* path = path_;
  const int32_t capacity = program_.capacity;
  int32_t stop = StopOf([path, capacity] { ReadPointList(stream, path, list, capacity); });
  if (stream.state != StreamState::kClosed) CloseStream(stream);
  pendingIoError = 0;
  // Stop numbers are taken as they come; -1 marks a read that went through with a different count
  // or, below, different values. No walk has -1 as its stop, so Run sees a disagreement.
  if (stop != 0 || list.count != walk_.count) return stop != 0 ? stop : -1;
  for (int32_t i = 1; i <= list.count; ++i) {
    const WalkedPoint& point = walk_.points[static_cast<size_t>(i - 1)];
    // Comparing the bytes is stricter than ==: it tells -0 from 0, and it accepts a NaN that has
    // the same bits.
    if (memcmp(&list.x[i], &point.xValue, sizeof(double)) != 0 ||
        memcmp(&list.y[i], &point.yValue, sizeof(double)) != 0)
      return -1;
  }
  return 0;
}

void Check::Print() const {
  std::vector<Finding> sorted = findings_;
  // The stable sort keeps findings at one offset in the order they were added, such as a count's
  // message before the note that the count is cut.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  const Positions positions(walk_.bytes);
  for (const Finding& finding : sorted)
    printf("%s:%s: %s\n", path_, positions.At(finding.offset).c_str(), finding.message.c_str());
}

// Returns the stop of the read, or else that of the computation, or 0. The findings are printed
// before the comparison with ReadPointList, so they appear even when the two disagree.
int32_t Check::Run() {
  // Without an opened file there are no bytes to place a finding in, so one line without line and
  // column is printed and the other steps are left out.
  if (walk_.stopPlace == StopPlace::kOpen) {
    const std::string reason =
        walk_.stop == 11 ? std::string("locked by another run") : SystemErrorText(walk_.stop);
    printf("%s: %s cannot open it: %s: error %d\n", path_, program_.name, reason.c_str(),
           static_cast<int>(walk_.stop));
    return walk_.stop;
  }
  AddByteOrderMark();
  AddCount();
  AddPointTokens();
  AddLoneCarriageReturns();
  AddEndOfInput();
  AddUnread();
  AddCopies();
  AddReadStop();
  int32_t status = walk_.stop;
  // The computation needs every point, and after a stopped read the list is only partly filled.
  if (status == 0) status = AddComputationStop();
  Print();
  const int32_t programsStop = StopOfReadPointList();
  if (programsStop != walk_.stop) {
    fprintf(stderr, "pointplot: %s: the check read the list otherwise than the programs do\n",
            path_);
    // A disagreement must not return 0, so 1 stands in when ReadPointList went through or differed
    // only in its values.
    return programsStop > 0 ? programsStop : 1;
  }
  return status;
}

}  // namespace

const CheckedProgram* ProgramNamed(const char* name) {
  for (const CheckedProgram& program : kPrograms)
    if (strcmp(program.name, name) == 0) return &program;
  return nullptr;
}

// Compares only the part after the last slash, so "data/input1.txt" gives pelvane2; a path without
// a slash is compared whole.
const CheckedProgram* ProgramReading(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  for (const CheckedProgram& program : kPrograms)
    if (strcmp(program.inputName, base) == 0) return &program;
  return nullptr;
}

int32_t CheckPointList(const char* path, const CheckedProgram& program) {
  // The temporary Check does its walk and its replay within this statement, so the recording may
  // end only after it.
  const int32_t status = Check(path, program).Run();
  StopRecordingReads();
  return status;
}
