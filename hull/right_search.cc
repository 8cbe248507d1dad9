#include "hull/right_search.h"

#include <algorithm>

namespace {

// c lies strictly left of the line from a through b.
bool TurnsLeft(const PointList& p, int32_t a, int32_t b, int32_t c) {
  const Extended ax = p.x[a], ay = p.y[a];
  return (p.x[b] - ax) * (p.y[c] - ay) > (p.x[c] - ax) * (p.y[b] - ay);
}

// The bounding box of points[0..count).
PointBox BoxAround(const PointList& p, const int32_t* points, int32_t count) {
  PointBox box{p.x[points[0]], p.x[points[0]], p.y[points[0]], p.y[points[0]]};
  for (int32_t k = 1; k < count; ++k) {
    box.minX = std::min(box.minX, p.x[points[k]]);
    box.maxX = std::max(box.maxX, p.x[points[k]]);
    box.minY = std::min(box.minY, p.y[points[k]]);
    box.maxY = std::max(box.maxY, p.y[points[k]]);
  }
  return box;
}

// Andrew's monotone chain over the points sorted by x, then y (left in
// sorted[1..n]): the lower hull left to right, then the upper hull back to
// the first point. Fills chain[1..] and returns its length, its last entry
// repeating its first.
int32_t BuildChain(const PointList& p, int32_t* sorted, int32_t* chain) {
  const int32_t n = p.count;
  for (int32_t i = 1; i <= n; ++i) sorted[i] = i;
  std::sort(sorted + 1, sorted + n + 1, [&p](int32_t a, int32_t b) {
    return p.x[a] < p.x[b] || (p.x[a] == p.x[b] && p.y[a] < p.y[b]);
  });
  int32_t size = 0;
  auto extend = [&](int32_t point, int32_t floor) {
    while (size > floor && !TurnsLeft(p, chain[size - 1], chain[size], point)) --size;
    chain[++size] = point;
  };
  for (int32_t k = 1; k <= n; ++k) extend(sorted[k], 1);
  const int32_t lowerSize = size;
  for (int32_t k = n - 1; k >= 1; --k) extend(sorted[k], lowerSize);
  return size;
}

// Groups of kRunLength members: the chain's points in its order (a
// degenerate chain may repeat one), then the other points in sorted order;
// every point in exactly one group, whatever the guess.
int32_t GroupNeighbours(const PointList& p, const int32_t* chain, int32_t chainPoints,
                        const int32_t* sorted, int32_t* member, int32_t* groupStart,
                        PointBox* groupBox) {
  bool grouped[kPointCapacity + 1] = {};
  int32_t members = 0;
  auto add = [&](int32_t point) {
    if (grouped[point]) return;
    grouped[point] = true;
    member[members++] = point;
  };
  for (int32_t k = 1; k <= chainPoints; ++k) add(chain[k]);
  for (int32_t k = 1; k <= p.count; ++k) add(sorted[k]);
  int32_t groups = 0;
  for (int32_t start = 0; start < members; start += kRunLength) {
    const int32_t size = std::min(kRunLength, members - start);
    groupStart[groups] = start;
    groupBox[groups++] = BoxAround(p, member + start, size);
  }
  groupStart[groups] = members;
  return groups;
}

}  // namespace

void RightSearch::Prepare(const PointList& points) {
  points_ = &points;
  lastRightPoint_ = 1;
  groupCount_ = 0;
  const int32_t n = points.count;
  for (int32_t& next : likelyNext_) next = 0;
  for (int32_t& offHull : runOffHull_) offHull = 0;
  for (int32_t first = 1, run = 0; first <= n; first += kRunLength, ++run) {
    int32_t runPoints[kRunLength];
    const int32_t size = std::min(kRunLength, n - first + 1);
    for (int32_t k = 0; k < size; ++k) runPoints[k] = first + k;
    runBox_[run] = BoxAround(points, runPoints, size);
    runOffHull_[run] = size;
  }
  if (n < 2) return;  // no candidate to test
  int32_t sorted[kPointCapacity + 1];
  int32_t chain[2 * kPointCapacity + 2];
  const int32_t size = BuildChain(points, sorted, chain);
  for (int32_t k = 1; k < size; ++k) likelyNext_[chain[k]] = chain[k + 1];
  groupCount_ = GroupNeighbours(points, chain, size - 1, sorted, member_, groupStart_, groupBox_);
}
