#include "hull/right_search.h"

#include <algorithm>

namespace {

// c lies strictly left of the line from a through b.
bool TurnsLeft(const PointList& p, int32_t a, int32_t b, int32_t c) {
  const Extended ax = p.x[a], ay = p.y[a];
  return (p.x[b] - ax) * (p.y[c] - ay) > (p.x[c] - ax) * (p.y[b] - ay);
}

PointBox BoxAround(const PointList& p, int32_t first, int32_t last) {
  PointBox box{p.x[first], p.x[first], p.y[first], p.y[first]};
  for (int32_t k = first + 1; k <= last; ++k) {
    box.minX = std::min(box.minX, p.x[k]);
    box.maxX = std::max(box.maxX, p.x[k]);
    box.minY = std::min(box.minY, p.y[k]);
    box.maxY = std::max(box.maxY, p.y[k]);
  }
  return box;
}

// Andrew's monotone chain over the points sorted by x, then y: the lower
// hull left to right, then the upper hull back to the first point. Fills
// chain[1..] and returns its length, its last entry repeating its first.
int32_t BuildChain(const PointList& p, int32_t* chain) {
  const int32_t n = p.count;
  int32_t sorted[kPointCapacity + 1];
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

}  // namespace

void RightSearch::Prepare(const PointList& points) {
  points_ = &points;
  lastRightPoint_ = 1;
  const int32_t n = points.count;
  for (int32_t& next : likelyNext_) next = 0;
  for (int32_t& offHull : runOffHull_) offHull = 0;
  for (int32_t first = 1, run = 0; first <= n; first += kRunLength, ++run) {
    const int32_t last = std::min(first + kRunLength - 1, n);
    runBox_[run] = BoxAround(points, first, last);
    runOffHull_[run] = last - first + 1;
  }
  if (n < 2) return;  // no candidate to test
  int32_t chain[2 * kPointCapacity + 2];
  const int32_t size = BuildChain(points, chain);
  for (int32_t k = 1; k < size; ++k) likelyNext_[chain[k]] = chain[k + 1];
}
