// The hull and the convexity verdict of points already held as doubles,
// through the programs' own FindHull and CountTurns.
#pragma once

#include <cstddef>
#include <cstdint>

// Point i is x[i * stride], y[i * stride].
struct PointSource {
  const double* x;
  const double* y;
  size_t stride;
};

// No points may come as a null array, which has no second value.
inline PointSource Interleaved(const double* xy) {
  return {xy, xy == nullptr ? nullptr : xy + 1, 2};
}

// Each returns 0, a stop's number, or POINTLISTS_ERROR_NOT_A_NUMBER; they
// expect a ThreadStateGuard in place. hull has room for count entries (at
// most the capacity are written); every point is read before any is written.
int HullOfPoints(PointSource points, size_t count, int32_t* hull, size_t* hullCount);
int VerdictOfPoints(PointSource points, size_t count, bool* convex);

// Whether any of the count points has a NaN coordinate; the first that
// has, or count.
bool HasNotANumber(PointSource points, size_t count);
size_t FirstNotANumber(PointSource points, size_t count);
