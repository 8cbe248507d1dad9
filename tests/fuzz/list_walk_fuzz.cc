// Arbitrary file contents through the check's walk of a point list and
// through the programs' own read: the walk must see what the read sees,
// the same stop and the same stored values, and keep the file's bytes.
#include <cstring>

#include "pointplot/list_walk.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_file.h"
#include "textfiles/point_list.h"

namespace {

// The capacities of the convexity program and of the hull.
constexpr int32_t kCapacities[] = {99, kPointCapacity};

int32_t StopOfTheRead(int32_t capacity, PointList& points) {
  static TextStream stream;
  stream = TextStream{};
  InstallStopHook();
  try {
    ReadPointList(stream, "input", points, capacity);
  } catch (const RunStopped& stop) {
    return stop.number;
  }
  return 0;
}

bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

void CheckWalkAgrees(const uint8_t* data, size_t size, int32_t capacity) {
  UseMemoryFile(data, size);
  const ListWalk walk = WalkPointList("input", capacity);
  static PointList points;
  points = PointList{};
  UseMemoryFile(data, size);
  const int32_t stop = StopOfTheRead(capacity, points);
  FUZZ_CHECK(walk.stop == stop);
  FUZZ_CHECK(walk.bytes.size() <= size);
  FUZZ_CHECK(memcmp(walk.bytes.data(), data, walk.bytes.size()) == 0);
  if (!walk.endedByCtrlZ) FUZZ_CHECK(walk.bytes.size() == size);
  if (stop != 0) return;
  FUZZ_CHECK(walk.count == points.count);
  const size_t read = points.count > 0 ? static_cast<size_t>(points.count) : 0;
  FUZZ_CHECK(walk.points.size() == read);
  for (size_t i = 1; i <= read; ++i) {
    const WalkedPoint& point = walk.points[i - 1];
    FUZZ_CHECK(point.stored == 2);
    FUZZ_CHECK(SameBits(point.xValue, points.x[i]) && SameBits(point.yValue, points.y[i]));
    for (const WalkedToken* token : {&point.x, &point.y})
      FUZZ_CHECK(token->start >= 0 &&
                 static_cast<size_t>(token->start + token->length) <= walk.bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int32_t capacity : kCapacities) CheckWalkAgrees(data, size, capacity);
  return 0;
}
