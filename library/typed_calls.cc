#include "library/typed_calls.h"

#include <algorithm>
#include <cmath>

#include "convexity/convexity.h"
#include "hull/hull.h"
#include "library/pointlists.h"
#include "runframe/run_frame.h"

namespace {

struct TypedStop {
  int32_t number;
};

[[noreturn]] void ThrowTypedStop(int32_t number, uint32_t) { throw TypedStop{number}; }

// A stop thrown out of ErrorStop rather than reported, for the scope.
class StopsThrown {
 public:
  StopsThrown() : saved_(errorStopHook) { errorStopHook = ThrowTypedStop; }
  ~StopsThrown() { errorStopHook = saved_; }
  StopsThrown(const StopsThrown&) = delete;
  StopsThrown& operator=(const StopsThrown&) = delete;

 private:
  ErrorStopHook saved_;
};

// As ReadPointList leaves them: 1-based, the slots past count +0.0.
void FillPointList(PointSource points, size_t count, PointList& list) {
  list.count = static_cast<int32_t>(count);
  for (size_t i = 0; i < count; ++i) {
    list.x[i + 1] = points.x[i * points.stride];
    list.y[i + 1] = points.y[i * points.stride];
  }
}

// What FindHull reads of a wrap, as a fresh run leaves it: points 1 to
// count and, for each, a hullPosition of 0. Clearing the whole wrap would
// cost more than the hull of a small list.
void ResetWrapFor(PointSource points, size_t count, GiftWrap& wrap) {
  FillPointList(points, count, wrap.points);
  std::fill(wrap.hullPosition, wrap.hullPosition + count + 1, 0);
  wrap.hullSize = 0;
}

// Each thread's working arrays, kept between calls: the programs' own
// static storage, cleared as the programs find it at start. One call at a
// time uses them: a nested call is refused (library/call_scope.h).
constinit thread_local GiftWrap wrap{};
constinit thread_local ConvexityCheck check{};

}  // namespace

size_t FirstNotANumber(PointSource points, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (std::isnan(points.x[i * points.stride]) || std::isnan(points.y[i * points.stride]))
      return i;
  return count;
}

bool HasNotANumber(PointSource points, size_t count) {
  return FirstNotANumber(points, count) < count;
}

// The capacity first: the program stops with 201 on the count alone, and
// a count larger than the caller's array must not be read past it.
int HullOfPoints(PointSource points, size_t count, int32_t* hull, size_t* hullCount) {
  if (count > static_cast<size_t>(kPointCapacity)) return kRangeError;
  if (HasNotANumber(points, count)) return POINTLISTS_ERROR_NOT_A_NUMBER;
  if (count == 0) {
    *hullCount = 0;
    return POINTLISTS_OK;
  }
  ResetWrapFor(points, count, wrap);
  try {
    StopsThrown stopsThrown;
    FindHull(wrap);
  } catch (const TypedStop& stop) {
    return stop.number;
  }
  for (int32_t t = 1; t <= wrap.hullSize; ++t) hull[t - 1] = wrap.hullOrder[t] - 1;
  *hullCount = static_cast<size_t>(wrap.hullSize);
  return POINTLISTS_OK;
}

int VerdictOfPoints(PointSource points, size_t count, bool* convex) {
  if (count > static_cast<size_t>(kMaxVertices)) return kRangeError;
  if (HasNotANumber(points, count)) return POINTLISTS_ERROR_NOT_A_NUMBER;
  check = ConvexityCheck{};
  FillPointList(points, count, check.vertices);
  try {
    StopsThrown stopsThrown;
    CountTurns(check);
  } catch (const TypedStop& stop) {
    return stop.number;
  }
  *convex = IsConvex(check);
  return POINTLISTS_OK;
}
