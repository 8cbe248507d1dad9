// Where, with finite coordinates, the candidate test looks for a point on
// the right, and which candidates a pass may pass over. No side value can
// fault then and only a count of zero matters, so the test may end at the
// first point on the right and look in any order; all that depends on the
// aids below is the order of looking and what is passed over, never a
// result.
#pragma once

#include <algorithm>
#include <cstdint>

#include "datafiles/extended.h"
#include "datafiles/point_list.h"

// Points per group of neighbours, and per run of candidates.
constexpr int32_t kPointGroupSize = 8;
constexpr int32_t kMaxPointGroups = (kPointCapacity + kPointGroupSize - 1) / kPointGroupSize;

struct PointBox {
  double minX, maxX, minY, maxY;
};

struct SearchAids {
  // Where the last search for a point on the right found one.
  int32_t lastRightPoint;
  // Per point: the point a quicker hull method puts next after it
  // counter-clockwise, or 0; the likeliest point on the right of any other
  // candidate's edge.
  int32_t likelyNext[kPointCapacity + 1];
  // Working space of that method: the points sorted by x, then y, and
  // the chain under construction.
  int32_t sorted[kPointCapacity + 1];
  int32_t chain[2 * kPointCapacity + 2];
  bool onChain[kPointCapacity + 1];
  // The points in groups of neighbours, each with its bounding box: the
  // search passes over a group whose box lies wholly on the left. Group g
  // is member[groupStart[g]] up to, not including, member[groupStart[g + 1]].
  int32_t groupCount;
  int32_t groupStart[kMaxPointGroups + 1];
  int32_t member[kPointCapacity];
  PointBox groupBox[kMaxPointGroups];
  // The bounding box of each run of kPointGroupSize points in input order,
  // run r starting at point r * kPointGroupSize + 1, and how many of its
  // points are on the hull.
  PointBox runBox[kMaxPointGroups];
  int32_t runOnHull[kMaxPointGroups];
};

// Guesses the hull of the points (count at most kPointCapacity) and builds
// the groups and run boxes from it; the points must be finite.
void PrepareSearchAids(const PointList& points, SearchAids& aids);

inline int32_t RunOf(int32_t point) { return (point - 1) / kPointGroupSize; }

// A side value is negative exactly when its first product is below its
// second (the rounded difference of two extended values is zero only when
// they are equal), and for the candidate and the current point the two
// products are equal, so neither needs leaving out. j lies strictly right
// of the edge from the current point to the candidate (ix, iy), whose
// direction is (edgeX, edgeY).
inline bool IsRightOf(const PointList& p, Extended ix, Extended iy, Extended edgeX, Extended edgeY,
                      int32_t j) {
  return edgeX * (p.y[j] - iy) < (p.x[j] - ix) * edgeY;
}

// Rounding is monotone, so over a box of points the first product is
// least at one corner's y and the second greatest at one corner's x, each
// formed exactly as for a point there: when even those two do not put a
// point on the right, no point in the box is.
inline bool BoxMayReachRight(Extended ix, Extended iy, Extended edgeX, Extended edgeY,
                             const PointBox& box) {
  const double cornerY = edgeX >= 0.0 ? box.minY : box.maxY;
  const double cornerX = edgeY >= 0.0 ? box.maxX : box.minX;
  return edgeX * (cornerY - iy) < (cornerX - ix) * edgeY;
}

// 1 when some point lies strictly right of the edge from the current point
// to the candidate, else 0. Looked at first are the point that follows the
// current one on the guessed hull, which lies right of every other
// candidate's edge, and the point found last time; then the groups.
inline int32_t AnyRightOf(const PointList& p, int32_t current, SearchAids& aids,
                          int32_t candidate) {
  const Extended ix = p.x[candidate], iy = p.y[candidate];
  const Extended edgeX = ix - p.x[current], edgeY = iy - p.y[current];
  const int32_t guess = aids.likelyNext[current];
  if (guess != 0 && guess != candidate && IsRightOf(p, ix, iy, edgeX, edgeY, guess)) return 1;
  if (IsRightOf(p, ix, iy, edgeX, edgeY, aids.lastRightPoint)) return 1;
  for (int32_t g = 0; g < aids.groupCount; ++g) {
    if (!BoxMayReachRight(ix, iy, edgeX, edgeY, aids.groupBox[g])) continue;
    for (int32_t m = aids.groupStart[g]; m < aids.groupStart[g + 1]; ++m) {
      if (IsRightOf(p, ix, iy, edgeX, edgeY, aids.member[m])) {
        aids.lastRightPoint = aids.member[m];
        return 1;
      }
    }
  }
  return 0;
}

// Far beyond the rounding of any side value and of the test below, which
// are each within a few units of 2^-64 of the magnitudes involved.
constexpr Extended kRunMargin = 0x1p-50;

inline Extended Magnitude(Extended value) { return AbsoluteValue(value); }

// Whether no candidate of a run can be accepted while the current point c
// stays current: a run wholly on the hull has none, and otherwise the
// guessed next point g must lie right of every candidate's edge. In exact
// arithmetic a candidate's side value for g is linear in the candidate's
// coordinates, (x - cx)(gy - cy) - (y - cy)(gx - cx), so over the run's
// box it is greatest at one corner; the rounded side value differs from
// it by less than 2^-62 of its two products' magnitudes, which the sum
// below bounds (with the farthest the box reaches from c along each axis,
// twice over). A corner value below minus a margin far larger than every
// such rounding, its own included, makes every candidate's rounded side
// value for g negative.
inline bool RunHoldsNoAcceptance(const PointList& p, int32_t current, const SearchAids& aids,
                                 int32_t run) {
  const int32_t runLength = std::min(kPointGroupSize, p.count - run * kPointGroupSize);
  if (aids.runOnHull[run] == runLength) return true;
  const int32_t g = aids.likelyNext[current];
  if (g == 0) return false;
  const PointBox& box = aids.runBox[run];
  const Extended cx = p.x[current], cy = p.y[current];
  const Extended towardsGuessX = p.x[g] - cx, towardsGuessY = p.y[g] - cy;
  const Extended cornerX = (towardsGuessY >= 0.0 ? box.maxX : box.minX) - cx;
  const Extended cornerY = (towardsGuessX >= 0.0 ? box.minY : box.maxY) - cy;
  const Extended greatest = cornerX * towardsGuessY - cornerY * towardsGuessX;
  const Extended reachX = Magnitude(box.minX - cx) + Magnitude(box.maxX - cx);
  const Extended reachY = Magnitude(box.minY - cy) + Magnitude(box.maxY - cy);
  const Extended products =
      reachX * Magnitude(towardsGuessY) + reachY * (Magnitude(towardsGuessX) + reachX);
  return greatest < -kRunMargin * products;
}
