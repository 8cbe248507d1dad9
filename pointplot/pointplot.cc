// pointplot: draws a point list, and the result a program wrote for it,
// as an SVG picture on standard output.
//
// The points are read by the same ReadPointList as the programs, with
// the capacity of the program reading them, so the picture shows the
// points it saw, missing ones read as 0 0 included.
// A hull result is drawn as a closed outline through its points in order,
// a convexity verdict as the input polygon with the verdict in the title.
// With --check it draws nothing and lists what a program will see in the
// list instead (list_check.h).
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pointplot/error_words.h"
#include "pointplot/list_check.h"
#include "pointplot/list_walk.h"
#include "pointplot/recorded_reads.h"
#include "runframe/run_frame.h"
#include "textfiles/number_text.h"
#include "textfiles/point_list.h"
#include "textfiles/system_calls.h"
#include "textfiles/text_stream.h"

namespace {

constexpr char kUsage[] =
    "usage: pointplot POINTS [RESULT] > picture.svg, or pointplot --check POINTS\n";
constexpr char kHelp[] =
    "usage: pointplot POINTS [RESULT] > picture.svg\n"
    "       pointplot --check [--program NAME] POINTS\n"
    "Draws the point list POINTS, read exactly as the program reading it reads\n"
    "it (pelvane2 for input1.txt or a verdict, tarvel otherwise), as an SVG\n"
    "picture on standard output. RESULT is the file a program wrote for\n"
    "POINTS: a hull (tarvel's output2.txt) is drawn as an outline from its start,\n"
    "a verdict (pelvane2's output1.txt) is named in the title.\n"
    "--check draws nothing: it lists what the program reading POINTS will see,\n"
    "one FILE:LINE:COLUMN: line per finding (the count, a token that is not a\n"
    "number, missing points, lone CRs, copies, ...). The program follows from\n"
    "the file name (input1.txt pelvane2, input2.txt tarvel, input.txt tarvelw)\n"
    "or from --program NAME; the exit status is the error number it would stop\n"
    "with, 0 if none.\n"
    "See pointplot(1).\n";
constexpr char kVersion[] = "pointplot " POINTLISTS_VERSION "\n";

// The longer side of the points' bounding box spans kSpan units of the
// picture, inside a margin of kMargin on every side; the caption follows
// below in lines of kLineHeight.
constexpr double kSpan = 600;
constexpr double kMargin = 40;
constexpr int kLineHeight = 18;

struct Point {
  double x;
  double y;
  int number;  // in the point list, 1-based; 0 for a result line
};

bool IsFinite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

[[noreturn]] void Fail(const char* file, const std::string& reason) {
  fprintf(stderr, "pointplot: %s: %s\n", file, reason.c_str());
  exit(1);
}

const CheckedProgram* programDrawn = nullptr;

// The stops ReadPointList can make, in a reader's words.
std::string StopReason(int32_t number) {
  switch (number) {
    case 11: return "locked by another run";
    case kNotOpenForInput: return "not open for input";
    case kInvalidNumber: return "a count or coordinate that is not a number";
    case kRangeError:
      return "more than " + std::to_string(programDrawn->capacity) +
             (programDrawn->readsAPolygon ? " vertices" : " points");
    case kFloatOverflow: return "a coordinate beyond the double range";
    default: return ErrorWords(PlatformErrorNumber(number));
  }
}

const char* fileBeingRead = "";

[[noreturn]] void ReportStop(int32_t number, uint32_t) { Fail(fileBeingRead, StopReason(number)); }

std::vector<Point> ReadPoints(const char* name, const CheckedProgram& program) {
  static TextStream stream;
  static PointList list;
  fileBeingRead = name;
  programDrawn = &program;
  errorStopHook = ReportStop;
  InitFloatingPoint();
  ReadPointList(stream, name, list, program.capacity);
  std::vector<Point> points;
  for (int32_t i = 1; i <= list.count; ++i) points.push_back({list.x[i], list.y[i], i});
  return points;
}

std::string ReadWholeFile(const char* name) {
  FILE* file = fopen(name, "rb");
  if (file == nullptr) Fail(name, ErrorWords(errno));
  std::string bytes;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  if (ferror(file)) Fail(name, ErrorWords(errno));
  fclose(file);
  return bytes;
}

// A number as the programs write it: fixed with two decimals, exponent
// form from 2^120 up, or an infinity. halfUnit is half the last digit's
// place, the most by which the written value can differ from the point.
struct WrittenNumber {
  double value;
  double halfUnit;
  bool beyondTheRange = false;  // read as the largest double
};

// No written number has a digit's place beyond this.
constexpr int64_t kLargestDoublePower = 308;

// 0.5 * 10^power through the programs' own power tables, the same bits on
// every machine; a library's pow can be a unit off in the last place.
double HalfUnitAt(int64_t power) {
  if (power > kLargestDoublePower) return HUGE_VAL;
  if (power <= -kScaleLimit) return 0;
  return static_cast<double>(ScaleByPowerOfTen(0.5, static_cast<int32_t>(power)));
}

// The programs write every magnitude from about 1.75e308 up to the
// largest double as 1.8E+0308: two digits whose value lies beyond the
// double range, though the number written does not. Such a text is read
// as the largest double, its half unit stretched down to the text's lower
// end, so that it matches the coordinates that print so. A text whose
// lower end, too, lies beyond the range is none that the programs write.
//
// The lower end's error, against the match's slack of 1e-12 of the
// coordinate (Matches), at least 1.7e296 for a coordinate that prints so:
//   1. the text's value, read in extended steps (RealFromText): a few
//      units of 2^-64, below 2^-60 of 1.8e308, 1.6e290;
//   2. the half unit, 0.5 * 10^307 rounded to a double: 2^-53 of it, 5.6e290;
//   3. their difference in extended: 2^-64 of 1.75e308, 9.5e288;
//   4. that rounded to a double: 2^-53 of 1.75e308, 1.95e292.
// Sum 2.0e292: the slack is over 8000 times as large.
bool ReadBeyondTheRange(const std::string& token, double halfUnit, WrittenNumber& number) {
  Extended written = 0.0;
  // Finite half units have powers up to 308: the text lies well inside
  // the extended range, and its reading cannot stop.
  if (!std::isfinite(halfUnit) || token.size() > kRealTokenLength ||
      !RealFromText(token.data(), static_cast<int>(token.size()), written))
    return false;
  const bool negative = written < 0.0;
  const Extended lowerEnd = (negative ? -written : written) - Extended(halfUnit);
  if (!(lowerEnd <= Extended(DBL_MAX))) return false;
  number.value = negative ? -DBL_MAX : DBL_MAX;
  number.halfUnit = DBL_MAX - static_cast<double>(lowerEnd);
  number.beyondTheRange = true;
  return true;
}

bool ParseWrittenNumber(const std::string& token, WrittenNumber& number) {
  if (token == "+Inf" || token == "-Inf") {
    number = {token[0] == '+' ? HUGE_VAL : -HUGE_VAL, 0};
    return true;
  }
  char* end = nullptr;
  number.value = strtod(token.c_str(), &end);
  if (end != token.c_str() + token.size()) return false;
  size_t point = token.find('.');
  size_t exponentMark = token.find_first_of("eE");
  int decimals = 0;
  if (point != std::string::npos)
    decimals = static_cast<int>((exponentMark == std::string::npos ? token.size() : exponentMark) -
                                point - 1);
  const int64_t exponent = exponentMark == std::string::npos
                               ? 0
                               : strtoll(token.c_str() + exponentMark + 1, nullptr, 10);
  number.halfUnit = HalfUnitAt(std::clamp<int64_t>(exponent, -kScaleLimit, kScaleLimit) - decimals);
  if (std::isfinite(number.value)) return true;
  return exponentMark != std::string::npos && ReadBeyondTheRange(token, number.halfUnit, number);
}

bool Matches(const WrittenNumber& written, double coordinate) {
  if (std::isinf(written.value) || std::isinf(coordinate)) return written.value == coordinate;
  // Slack for the conversions of the written text back to a double.
  double slack = 1e-12 * std::fabs(coordinate);
  return std::fabs(written.value - coordinate) <= written.halfUnit * (1 + 1e-9) + slack;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> SplitBlanks(const std::string& line) {
  std::vector<std::string> tokens;
  size_t start = line.find_first_not_of(" \t");
  while (start != std::string::npos) {
    size_t end = line.find_first_of(" \t", start);
    tokens.push_back(line.substr(start, end - start));
    start = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
  }
  return tokens;
}

struct Result {
  enum Kind { kNone, kHull, kVerdict } kind = kNone;
  bool convex = false;
  std::vector<Point> hull;
  std::vector<std::string> notes;  // for the caption
};

bool IsVerdict(const std::vector<std::string>& lines) {
  return lines.size() == 1 && (lines[0] == "yes" || lines[0] == "no");
}

// The program whose reading the picture shows: the one whose input file
// the points are named as, pelvane2 for a verdict, tarvel otherwise.
const CheckedProgram& ProgramDrawn(const char* pointsName, const std::string* resultBytes) {
  const CheckedProgram* named = ProgramReading(pointsName);
  if (named != nullptr) return *named;
  if (resultBytes != nullptr && IsVerdict(SplitLines(*resultBytes)))
    return *ProgramNamed("pelvane2");
  return *ProgramNamed("tarvel");
}

// Reads a hull result or a verdict and checks that it belongs to the
// points: each hull line must be one of them as the programs write it.
Result ReadResult(const char* name, const std::string& bytes, const std::vector<Point>& points) {
  std::vector<std::string> lines = SplitLines(bytes);
  Result result;
  if (IsVerdict(lines)) {
    result.kind = Result::kVerdict;
    result.convex = lines[0] == "yes";
    return result;
  }
  if (lines.empty()) Fail(name, "empty: neither a hull nor a verdict");
  // A list of no points has the hull 0 0, the first slot as it was never read.
  std::vector<Point> candidates = points;
  if (candidates.empty()) candidates.push_back({0, 0, 1});
  result.kind = Result::kHull;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string where = "line " + std::to_string(i + 1);
    std::vector<std::string> tokens = SplitBlanks(lines[i]);
    WrittenNumber x, y;
    if (tokens.size() != 2 || !ParseWrittenNumber(tokens[0], x) ||
        !ParseWrittenNumber(tokens[1], y))
      Fail(name, where + " is neither a hull point nor a verdict");
    bool found = false;
    for (const Point& p : candidates) found = found || (Matches(x, p.x) && Matches(y, p.y));
    if (!found) Fail(name, where + " (" + lines[i] + ") is none of the points read");
    result.hull.push_back({x.value, y.value, 0});
    if (x.beyondTheRange || y.beyondTheRange)
      result.notes.push_back(
          where + " (" + lines[i] +
          "): beyond the double range as written, drawn at the end of the range");
  }
  return result;
}

// The numbers of the caption, as the programs write infinities.
std::string NumberText(double value) {
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char text[32];
  snprintf(text, sizeof text, "%g", value);
  return text;
}

constexpr int32_t kNotUtf8 = -1;

// The character whose UTF-8 starts at text[at], its byte count in length;
// kNotUtf8 unless the bytes are the shortest form of a code point (the
// surrogates and values past U+10FFFF have none).
int32_t DecodeUtf8(const std::string& text, size_t at, size_t& length) {
  static constexpr int32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr int32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  length = lead < 0x80   ? 1
           : lead < 0xC0 ? 0
           : lead < 0xE0 ? 2
           : lead < 0xF0 ? 3
           : lead < 0xF8 ? 4
                         : 0;
  if (length == 0 || at + length > text.size()) return kNotUtf8;
  int32_t c = lead & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next >> 6) != 0x2) return kNotUtf8;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNotUtf8;
  return c;
}

// XML 1.0's Char.
bool IsXmlChar(int32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Control bytes are not counted against a name: they are shown as '?'.
bool IsXmlUtf8(const std::string& text) {
  size_t length = 0;
  for (size_t at = 0; at < text.size(); at += length) {
    const int32_t c = DecodeUtf8(text, at, length);
    if (c == kNotUtf8 || (c >= 0x80 && !IsXmlChar(c))) return false;
  }
  return true;
}

// A file name as the picture shows it. The document is declared UTF-8 and
// XML allows no control bytes: those become '?', and so does every byte
// from 128 up in a name that is not UTF-8 of XML characters throughout.
std::string ShownName(const char* name) {
  std::string shown = name;
  const bool utf8 = IsXmlUtf8(shown);
  for (char& c : shown) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) c = '?';
  }
  return shown;
}

std::string EscapeXml(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Coordinates in the picture: equal scales, y up. Extended, so that a box
// spanning the whole double range does not overflow, and the picture is the
// same on every machine.
struct Frame {
  Extended minX, maxX, minY, maxY, scale;

  explicit Frame(const std::vector<Point>& drawn) {
    minX = minY = drawn.empty() ? 0 : INFINITY;
    maxX = maxY = drawn.empty() ? 0 : -INFINITY;
    for (const Point& p : drawn) {
      minX = std::min<Extended>(minX, p.x);
      maxX = std::max<Extended>(maxX, p.x);
      minY = std::min<Extended>(minY, p.y);
      maxY = std::max<Extended>(maxY, p.y);
    }
    Extended side = std::max(maxX - minX, maxY - minY);
    scale = side > 0.0 ? Extended(kSpan) / side : Extended(1.0);
  }
  double X(double x) const { return static_cast<double>(kMargin + (x - minX) * scale); }
  double Y(double y) const { return static_cast<double>(kMargin + (maxY - y) * scale); }
  double Height() const { return static_cast<double>(2 * kMargin + (maxY - minY) * scale); }
};

class Svg {
 public:
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    text_ += line;
  }
  void AddText(const std::string& text) { text_ += text; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The labels beside the outline: the "start" label at its first point and
// each result line's number at its own. Each goes in one of sixteen
// directions around its point, the one that crosses nothing: not the
// title's band, the caption or the picture's edge, not the outline, not a
// label placed before it; then preferably outside the outline and off the
// dots; then as near its outward direction as may be; of equal ones, the
// first in the table's order. Every step is a correctly rounded operation,
// so every machine weighs them alike.
constexpr double kTitleBottom = 30;
constexpr double kDotRadius = 3;
// The ring around the start, and the half of its stroke that lies outside.
constexpr double kStartRingRadius = 8;
constexpr double kStartRingReach = kStartRingRadius + 1;

struct Box {
  double left, top, right, bottom;
};

// A label's size and how far it keeps from its point, in picture units.
struct LabelShape {
  double width, ascent, descent, gap;
};

// "start" at font size 13, a little wider than the word in the usual
// sans-serif faces, clear of the start's ring.
constexpr LabelShape kStartLabel{32, 10, 3, 11};
// A result line's number at font size 12: a digit is about 7 units wide
// and 9 high, so 8 is room enough; clear of the dot, and of the ring at
// the start.
constexpr double kNumberCharWidth = 8;
constexpr double kNumberHeight = 9;
constexpr double kNumberGap = 6;

using Place = std::pair<double, double>;

// Sixteen directions around a point, y down, as exact constants so that
// the picture is the same on every machine.
constexpr double kDirections[16][2] = {
    {1, 0},  {0.92387953, 0.38268343},   {0.70710678, 0.70710678},   {0.38268343, 0.92387953},
    {0, 1},  {-0.38268343, 0.92387953},  {-0.70710678, 0.70710678},  {-0.92387953, 0.38268343},
    {-1, 0}, {-0.92387953, -0.38268343}, {-0.70710678, -0.70710678}, {-0.38268343, -0.92387953},
    {0, -1}, {0.38268343, -0.92387953},  {0.70710678, -0.70710678},  {0.92387953, -0.38268343},
};

// Liang and Barsky's clipping: whether the segment from a to b meets the box.
bool SegmentMeetsBox(double ax, double ay, double bx, double by, const Box& box) {
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - box.left, box.right - ax, ay - box.top, box.bottom - ay};
  double enter = 0, leave = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) enter = std::max(enter, t);
    if (p[i] > 0) leave = std::min(leave, t);
  }
  return enter <= leave;
}

bool BoxesMeet(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether the box comes within reach of centre: the ring at the start is
// round, so a label may sit diagonally close to it without touching it.
bool BoxMeetsCircle(const Box& box, Place centre, double reach) {
  const double dx = std::max({box.left - centre.first, 0.0, centre.first - box.right});
  const double dy = std::max({box.top - centre.second, 0.0, centre.second - box.bottom});
  return dx * dx + dy * dy < reach * reach;
}

bool InsidePolygon(double x, double y, const std::vector<Place>& polygon) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto [xi, yi] = polygon[i];
    const auto [xj, yj] = polygon[j];
    if ((yi > y) != (yj > y) && x < xj + (y - yj) * (xi - xj) / (yi - yj)) inside = !inside;
  }
  return inside;
}

// The length of (x, y) from correctly rounded steps alone, the same bits
// on every machine; a library's hypot may differ in its last bit, and a
// tie between two directions then falls the other way. Picture units run
// to a few thousand, so the squares neither overflow nor underflow.
double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// Against the sum of the unit vectors from a place to its two
// neighbours: away from both edges at a corner, nothing along a straight
// run. A neighbour at the same place adds nothing.
Place AwayFromEdges(Place at, Place next, Place previous) {
  double ox = 0, oy = 0;
  for (const auto& [nx, ny] : {next, previous}) {
    const double length = Length(nx - at.first, ny - at.second);
    if (length > 0) {
      ox -= (nx - at.first) / length;
      oy -= (ny - at.second) / length;
    }
  }
  return {ox, oy};
}

// Away from the outline at the start; to the left when its edges cancel
// (the start of a hull is its leftmost point).
Place Outward(const std::vector<Place>& outline) {
  const auto [ox, oy] = AwayFromEdges(outline.front(), outline[1 % outline.size()], outline.back());
  const double length = Length(ox, oy);
  if (length < 1e-9) return {-1, 0};
  return {ox / length, oy / length};
}

// Out from place i of a ring of distinct places: away from both edges at
// a corner; across the edge, away from the ring's middle, inside a
// straight run.
Place NumberDirection(const std::vector<Place>& ring, size_t i, Place middle) {
  const size_t n = ring.size();
  if (n == 1) return {1, 0};
  const Place at = ring[i];
  const auto [ox, oy] = AwayFromEdges(at, ring[(i + 1) % n], ring[(i + n - 1) % n]);
  const double length = Length(ox, oy);
  if (length > 1e-9) return {ox / length, oy / length};
  const auto [nx, ny] = ring[(i + 1) % n];
  const double edge = Length(nx - at.first, ny - at.second);
  Place across{-(ny - at.second) / edge, (nx - at.first) / edge};
  if (across.first * (at.first - middle.first) + across.second * (at.second - middle.second) < 0)
    across = {-across.first, -across.second};
  return across;
}

// What a label must keep clear of, in picture units.
struct Surroundings {
  std::vector<Place> outline;
  std::vector<Place> dots;
  std::vector<Box> taken;    // the labels placed so far
  std::vector<Place> rings;  // the start's ring, once it is drawn
  double width, plotHeight;
};

double LabelCost(const Surroundings& around, const Box& box, Place centre) {
  double cost = 0;
  if (box.top < kTitleBottom || box.left < 0 || box.right > around.width ||
      box.bottom > around.plotHeight + kStartLabel.descent)
    cost += 1000;
  const std::vector<Place>& outline = around.outline;
  // Two points are one segment, and one point is none.
  const size_t edges = outline.size() > 2 ? outline.size() : outline.size() - 1;
  for (size_t i = 0; i < edges; ++i) {
    const auto [ax, ay] = outline[i];
    const auto [bx, by] = outline[(i + 1) % outline.size()];
    if (SegmentMeetsBox(ax, ay, bx, by, box)) cost += 100;
  }
  for (const Box& other : around.taken)
    if (BoxesMeet(box, other)) cost += 100;
  for (const Place& ring : around.rings)
    if (BoxMeetsCircle(box, ring, kStartRingReach)) cost += 100;
  if (outline.size() > 2 && InsidePolygon(centre.first, centre.second, outline)) cost += 10;
  for (const auto& [px, py] : around.dots)
    if (px > box.left - kDotRadius && px < box.right + kDotRadius && py > box.top - kDotRadius &&
        py < box.bottom + kDotRadius)
      cost += 3;
  return cost;
}

// The label's box beside the point at, placed as the block comment above
// says, and taken so that later labels keep clear of it.
Box PlaceLabel(Surroundings& around, Place at, Place outward, const LabelShape& shape) {
  const double height = shape.ascent + shape.descent;
  Box best{};
  double bestCost = INFINITY;
  for (const auto& [dx, dy] : kDirections) {
    const double reach = shape.gap + std::fabs(dx) * shape.width / 2 + std::fabs(dy) * height / 2;
    const Place centre{at.first + dx * reach, at.second + dy * reach};
    const Box box{centre.first - shape.width / 2, centre.second - height / 2,
                  centre.first + shape.width / 2, centre.second + height / 2};
    const double cost =
        LabelCost(around, box, centre) + 1 - (dx * outward.first + dy * outward.second);
    if (cost < bestCost) {
      bestCost = cost;
      best = box;
    }
  }
  around.taken.push_back(best);
  return best;
}

Surroundings SurroundingsOf(const Frame& frame, const std::vector<Point>& outlinePoints,
                            const std::vector<Point>& points, double plotHeight) {
  Surroundings around{{}, {}, {}, {}, 2 * kMargin + kSpan, plotHeight};
  for (const Point& p : outlinePoints) around.outline.push_back({frame.X(p.x), frame.Y(p.y)});
  for (const Point& p : points)
    if (IsFinite(p)) around.dots.push_back({frame.X(p.x), frame.Y(p.y)});
  return around;
}

struct NumberLabel {
  std::string text;  // "3", or "2,5" for copies at one place
  Box box;
};

// Each result line's number beside its point, out from the outline: the
// order is what the hull rules decide. Copies at one place share one
// label ("2,5").
std::vector<NumberLabel> PlaceOrderNumbers(Surroundings& around, const Frame& frame,
                                           const std::vector<Point>& hull) {
  std::vector<Place> ring;  // the outline's places, each once, in turn
  std::vector<std::string> numbers;
  for (size_t i = 0; i < hull.size(); ++i) {
    if (!IsFinite(hull[i])) continue;
    const Place place{frame.X(hull[i].x), frame.Y(hull[i].y)};
    const std::string number = std::to_string(i + 1);
    auto same = std::find(ring.begin(), ring.end(), place);
    if (same == ring.end()) {
      ring.push_back(place);
      numbers.push_back(number);
    } else {
      numbers[static_cast<size_t>(same - ring.begin())] += "," + number;
    }
  }
  Place middle{0, 0};
  for (const auto& [x, y] : ring)
    middle = {middle.first + x / static_cast<double>(ring.size()),
              middle.second + y / static_cast<double>(ring.size())};
  std::vector<NumberLabel> labels;
  for (size_t i = 0; i < ring.size(); ++i) {
    const LabelShape shape{kNumberCharWidth * static_cast<double>(numbers[i].size()), kNumberHeight,
                           0, i == 0 ? kStartLabel.gap : kNumberGap};
    labels.push_back(
        {numbers[i], PlaceLabel(around, ring[i], NumberDirection(ring, i, middle), shape)});
  }
  return labels;
}

void AddOrderNumbers(Svg& svg, const std::vector<NumberLabel>& labels) {
  svg.Add("<g class=\"order\" fill=\"#1f5fbf\" font-size=\"12\" text-anchor=\"middle\">\n");
  for (const NumberLabel& label : labels) {
    svg.Add("<text x=\"%.2f\" y=\"%.2f\">", (label.box.left + label.box.right) / 2,
            label.box.bottom);
    svg.AddText(label.text + "</text>\n");
  }
  svg.Add("</g>\n");
}

std::string Title(const char* pointsName, const char* resultName, const Result& result,
                  size_t count) {
  const std::string points = ShownName(pointsName);
  switch (result.kind) {
    case Result::kHull: return "convex hull of " + points + " (" + ShownName(resultName) + ")";
    case Result::kVerdict:
      return points + (result.convex ? ": convex (" : ": not convex (") + ShownName(resultName) +
             ")";
    case Result::kNone: break;
  }
  return points + ": " + std::to_string(count) + (count == 1 ? " point" : " points");
}

std::string Picture(const char* pointsName, const char* resultName,
                    const std::vector<Point>& points, const Result& result,
                    const std::vector<std::string>& missing) {
  std::vector<Point> drawn, undrawn;
  for (const Point& p : points) (IsFinite(p) ? drawn : undrawn).push_back(p);
  for (const Point& p : result.hull)
    if (IsFinite(p)) drawn.push_back(p);
  const Frame frame(drawn);

  std::vector<std::string> caption;
  caption.push_back(std::to_string(points.size()) + (points.size() == 1 ? " point" : " points"));
  if (!drawn.empty())
    caption.back() += "; x from " + NumberText(static_cast<double>(frame.minX)) + " to " +
                      NumberText(static_cast<double>(frame.maxX)) + ", y from " +
                      NumberText(static_cast<double>(frame.minY)) + " to " +
                      NumberText(static_cast<double>(frame.maxY));
  caption.insert(caption.end(), missing.begin(), missing.end());
  caption.insert(caption.end(), result.notes.begin(), result.notes.end());
  for (const Point& p : undrawn)
    caption.push_back("not drawn, infinite: point " + std::to_string(p.number) + " (" +
                      NumberText(p.x) + " " + NumberText(p.y) + ")");

  const double width = 2 * kMargin + kSpan;
  const double plotHeight = frame.Height();
  const double height = plotHeight + kLineHeight * static_cast<double>(caption.size()) + 8;
  const std::string title = EscapeXml(Title(pointsName, resultName, result, points.size()));

  Svg svg;
  svg.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg.Add(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"13\" "
      "data-min-x=\"%.17g\" data-max-y=\"%.17g\" data-scale=\"%.17g\" data-margin=\"%.0f\">\n",
      width, height, width, height, static_cast<double>(frame.minX),
      static_cast<double>(frame.maxY), static_cast<double>(frame.scale), kMargin);
  svg.AddText("<title>" + title + "</title>\n");
  svg.Add("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", width, height);
  svg.AddText("<text class=\"title\" x=\"10\" y=\"24\" font-size=\"16\">" + title + "</text>\n");

  // The outline: the hull in its order, or the input polygon.
  std::vector<Point> outline;
  if (result.kind == Result::kHull) outline = result.hull;
  if (result.kind == Result::kVerdict) outline = points;
  std::vector<Point> finiteOutline;
  for (const Point& p : outline)
    if (IsFinite(p)) finiteOutline.push_back(p);
  Surroundings around = SurroundingsOf(frame, finiteOutline, points, plotHeight);
  if (!finiteOutline.empty()) {
    svg.Add(
        "<polygon class=\"outline\" fill=\"#dde8f6\" stroke=\"#1f5fbf\" stroke-width=\"2\" "
        "stroke-linejoin=\"round\" points=\"");
    for (size_t i = 0; i < around.outline.size(); ++i)
      svg.Add("%s%.2f,%.2f", i == 0 ? "" : " ", around.outline[i].first, around.outline[i].second);
    svg.Add("\"/>\n");
    const Place start = around.outline.front();
    svg.Add(
        "<circle class=\"start\" cx=\"%.2f\" cy=\"%.2f\" r=\"%.0f\" fill=\"none\" "
        "stroke=\"#c02020\" stroke-width=\"2\"/>\n",
        start.first, start.second, kStartRingRadius);
    around.rings.push_back(start);
    const Box label = PlaceLabel(around, start, Outward(around.outline), kStartLabel);
    svg.Add(
        "<text class=\"start-label\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" "
        "fill=\"#c02020\">start</text>\n",
        (label.left + label.right) / 2, label.bottom - kStartLabel.descent);
  }
  if (result.kind == Result::kHull)
    AddOrderNumbers(svg, PlaceOrderNumbers(around, frame, result.hull));

  svg.Add("<g class=\"points\" fill=\"black\">\n");
  for (const Point& p : points) {
    if (!IsFinite(p)) continue;
    svg.Add("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\"><title>", frame.X(p.x), frame.Y(p.y));
    svg.AddText("point " + std::to_string(p.number) + ": " + NumberText(p.x) + " " +
                NumberText(p.y) + "</title></circle>\n");
  }
  svg.Add("</g>\n");

  for (size_t i = 0; i < caption.size(); ++i) {
    svg.Add("<text class=\"caption\" x=\"10\" y=\"%.0f\">", plotHeight + kLineHeight * (i + 1.0));
    svg.AddText(EscapeXml(caption[i]) + "</text>\n");
  }
  svg.Add("</svg>\n");
  return svg.Text();
}

// As coreutils do: output that cannot be written is an error, also for
// the help.
void FlushStandardOutput() {
  if (fflush(stdout) != 0 || ferror(stdout)) Fail("write error", ErrorWords(errno));
}

[[noreturn]] void UsageError() {
  fputs(kUsage, stderr);
  exit(1);
}

// --check [--program NAME] POINTS
int RunCheck(int argc, char** argv) {
  const char* programName = nullptr;
  int next = 2;
  if (next + 1 < argc && strcmp(argv[next], "--program") == 0) {
    programName = argv[next + 1];
    next += 2;
  }
  if (next + 1 != argc) UsageError();
  const char* pointsName = argv[next];
  const CheckedProgram* program =
      programName != nullptr ? ProgramNamed(programName) : ProgramReading(pointsName);
  if (program == nullptr && programName != nullptr)
    Fail(programName, "no such program: pelvane2, tarvel or tarvelw");
  if (program == nullptr)
    Fail(pointsName,
         "no program reads this name: name one with --program pelvane2, tarvel or tarvelw");
  int32_t status = CheckPointList(pointsName, *program);
  FlushStandardOutput();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "--version") == 0)) {
    fputs(strcmp(argv[1], "--help") == 0 ? kHelp : kVersion, stdout);
    FlushStandardOutput();
    return 0;
  }
  if (argc >= 2 && strcmp(argv[1], "--check") == 0) return RunCheck(argc, argv);
  if (argc < 2 || argc > 3) UsageError();
  const char* pointsName = argv[1];
  const char* resultName = argc == 3 ? argv[2] : nullptr;
  std::string resultBytes;
  if (resultName != nullptr) resultBytes = ReadWholeFile(resultName);
  const CheckedProgram& program =
      ProgramDrawn(pointsName, resultName != nullptr ? &resultBytes : nullptr);
  // One read of the file serves both, should it be a pipe.
  const std::vector<std::string> missing =
      MissingPointNotes(WalkPointListRecorded(pointsName, program.capacity));
  std::vector<Point> points = ReadPoints(pointsName, program);
  StopRecordingReads();
  Result result;
  if (resultName != nullptr) result = ReadResult(resultName, resultBytes, points);
  std::string picture = Picture(pointsName, resultName, points, result, missing);
  if (fwrite(picture.data(), 1, picture.size(), stdout) != picture.size() || fflush(stdout) != 0)
    Fail("standard output", ErrorWords(errno));
  return 0;
}
