#include "pointplot/list_walk.h"

#include "runframe/float_faults.h"
#include "runframe/run_frame.h"
#include "textfiles/number_text.h"
#include "textfiles/text_stream.h"
#include "textfiles/token_reader.h"

namespace {

struct RunStopped {
  int32_t number;
};

[[noreturn]] void ThrowRunStopped(int32_t number, uint32_t) { throw RunStopped{number}; }

// The stream's bytes as the token reads take them, counted and kept, so
// that a token's place in the file is known after the read.
struct CountedBytes {
  TextStream& stream;
  std::string& delivered;
  int64_t offset = 0;
  bool endSeen = false;
};

int TakeByte(CountedBytes& source) {
  int byte = ::TakeByte(source.stream);
  if (byte == kEndOfInput) {
    source.endSeen = true;
    return byte;
  }
  if (source.offset == static_cast<int64_t>(source.delivered.size()))
    source.delivered.push_back(static_cast<char>(byte));
  ++source.offset;
  return byte;
}

void PutBackByte(CountedBytes& source) {
  ::PutBackByte(source.stream);
  --source.offset;
}

// A read skips blanks and takes one token, leaving the blank after it:
// the token is the run of token bytes that ends where the read stopped.
WalkedToken TokenTaken(const CountedBytes& source, int64_t readFrom) {
  WalkedToken token;
  token.start = source.offset;
  while (token.start > readFrom &&
         !IsBlank(static_cast<unsigned char>(source.delivered[token.start - 1])))
    --token.start;
  token.length = static_cast<int>(source.offset - token.start);
  return token;
}

std::string TextOf(const ListWalk& walk, const WalkedToken& token) {
  return walk.bytes.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.length));
}

bool IsRejectedInteger(const std::string& text) {
  int32_t value;
  return !text.empty() && !IntegerFromText(text.data(), static_cast<int>(text.size()), value);
}

// Only asked of a token whose read went through, so the conversion cannot
// stop here.
bool IsRejectedReal(const std::string& text) {
  Extended value;
  return !text.empty() && !RealFromText(text.data(), static_cast<int>(text.size()), value);
}

// The rest of the input, taken only for its bytes (the programs close the
// file without reading it); a failure there is not theirs, so it is
// dropped.
void TakeTheRest(ListWalk& walk, TextStream& stream, CountedBytes& source) {
  if (stream.state != StreamState::kOpenForInput) return;
  const int32_t pending = pendingIoError;
  while (TakeByte(source) != kEndOfInput) {
  }
  // Only a byte 26 leaves the stream short of its buffered bytes.
  walk.endedByCtrlZ = stream.position < stream.validBytes;
  pendingIoError = pending;
}

// One coordinate as a point line reads it: the token is kept before the
// value is stored, since storing it may stop the run.
double WalkCoordinate(const ListWalk& walk, CountedBytes& source, WalkedToken& token) {
  const int64_t readFrom = source.offset;
  // A stop inside the read leaves only this known: the token lies after it.
  token = WalkedToken{readFrom};
  Extended value = ReadRealTokenFrom(source);
  token = TokenTaken(source, readFrom);
  token.rejected = IsRejectedReal(TextOf(walk, token));
  return StoreDouble(value);
}

// The statements of ReadPointList, in its order, with its checks.
void ReadStatements(ListWalk& walk, TextStream& stream, CountedBytes& source, const char* name,
                    int32_t capacity) {
  walk.stopPlace = StopPlace::kOpen;
  OpenInput(stream, name);
  IoCheck();
  walk.stopPlace = StopPlace::kCountLine;
  int64_t readFrom = source.offset;
  walk.count = ReadIntegerTokenFrom(source);
  walk.countToken = TokenTaken(source, readFrom);
  walk.countToken.rejected = IsRejectedInteger(TextOf(walk, walk.countToken));
  walk.countSkipStart = source.offset;
  SkipToNextLineIn(source);
  walk.countSkipEnd = source.offset;
  IoCheck();
  if (walk.count > capacity) {
    walk.stopPlace = StopPlace::kCapacity;
    throw RunStopped{kRangeError};
  }
  walk.stopPlace = StopPlace::kPointLine;
  for (int32_t i = 1; i <= walk.count; ++i) {
    WalkedPoint& point = walk.points.emplace_back();
    point.xValue = WalkCoordinate(walk, source, point.x);
    point.stored = 1;
    point.yValue = WalkCoordinate(walk, source, point.y);
    point.stored = 2;
    point.skipStart = source.offset;
    SkipToNextLineIn(source);
    point.skipEnd = source.offset;
    IoCheck();
  }
  walk.listEnd = source.offset;
  walk.readMetEnd = source.endSeen;
  TakeTheRest(walk, stream, source);
  walk.stopPlace = StopPlace::kClose;
  CloseStream(stream);
  IoCheck();
  walk.stopPlace = StopPlace::kNone;
}

}  // namespace

ListWalk WalkPointList(const char* name, int32_t capacity) {
  static TextStream stream;
  stream = TextStream{};
  ListWalk walk;
  CountedBytes source{stream, walk.bytes};
  void (*savedHook)(int32_t, uint32_t) = errorStopHook;
  errorStopHook = ThrowRunStopped;
  pendingIoError = 0;
  InitFloatingPoint();
  try {
    ReadStatements(walk, stream, source, name, capacity);
  } catch (const RunStopped& stop) {
    walk.stop = stop.number;
    walk.stopOffset = source.offset;
    walk.listEnd = source.offset;
    walk.readMetEnd = source.endSeen;
  }
  if (walk.stop != 0 && walk.stopPlace != StopPlace::kClose) {
    TakeTheRest(walk, stream, source);
    if (stream.state != StreamState::kClosed) CloseStream(stream);
  }
  pendingIoError = 0;
  errorStopHook = savedHook;
  return walk;
}

namespace {

bool IsMissing(const WalkedToken& token) { return token.length == 0; }

std::string PointRange(size_t first, size_t last) {
  if (first == last) return "point " + std::to_string(first) + " is";
  return "points " + std::to_string(first) + " to " + std::to_string(last) + " are";
}

}  // namespace

std::vector<std::string> MissingPointNotes(const ListWalk& walk) {
  std::vector<std::string> notes;
  if (walk.stop != 0) return notes;
  size_t runStart = 0;
  for (size_t i = 1; i <= walk.points.size(); ++i) {
    const WalkedPoint& point = walk.points[i - 1];
    bool wholly = IsMissing(point.x);
    if (!wholly && IsMissing(point.y))
      notes.push_back("point " + std::to_string(i) +
                      "'s y is missing at the end of the input: read as 0");
    if (wholly && runStart == 0) runStart = i;
    if (runStart != 0 && (!wholly || i == walk.points.size())) {
      size_t runEnd = wholly ? i : i - 1;
      notes.push_back(PointRange(runStart, runEnd) +
                      " missing at the end of the input: read as 0 0");
      runStart = 0;
    }
  }
  return notes;
}
