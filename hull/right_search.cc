#include "hull/right_search.h"

#include <algorithm>

namespace {

// True when c lies strictly left of the line from a through b.
bool TurnsLeft(const PointList& p, int32_t a, int32_t b, int32_t c) {
  const Extended ax = p.x[a], ay = p.y[a];
  return (p.x[b] - ax) * (p.y[c] - ay) > (p.x[c] - ax) * (p.y[b] - ay);
}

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

// Andrew's monotone chain over the points sorted by x, then y: the lower
// hull left to right, then the upper hull back to the first point. Returns
// the chain's length, its last entry repeating its first.
int32_t BuildChain(const PointList& p, SearchAids& aids) {
  const int32_t n = p.count;
  for (int32_t i = 1; i <= n; ++i) aids.sorted[i] = i;
  std::sort(aids.sorted + 1, aids.sorted + n + 1, [&p](int32_t a, int32_t b) {
    return p.x[a] < p.x[b] || (p.x[a] == p.x[b] && p.y[a] < p.y[b]);
  });
  int32_t size = 0;
  auto extend = [&](int32_t point, int32_t floor) {
    while (size > floor && !TurnsLeft(p, aids.chain[size - 1], aids.chain[size], point)) --size;
    aids.chain[++size] = point;
  };
  for (int32_t k = 1; k <= n; ++k) extend(aids.sorted[k], 1);
  const int32_t lowerSize = size;
  for (int32_t k = n - 1; k >= 1; --k) extend(aids.sorted[k], lowerSize);
  return size;
}

void CloseGroup(const PointList& p, SearchAids& aids, int32_t end) {
  const int32_t g = aids.groupCount++;
  const int32_t start = aids.groupStart[g];
  aids.groupBox[g] = BoxAround(p, aids.member + start, end - start);
  aids.groupStart[g + 1] = end;
}

// Neighbours along the guessed hull, then the other points in order of x;
// every point in exactly one group, whatever the guess.
void GroupNeighbours(const PointList& p, SearchAids& aids, int32_t chainPoints) {
  const int32_t n = p.count;
  for (int32_t i = 1; i <= n; ++i) aids.onChain[i] = false;
  int32_t members = 0;
  for (int32_t k = 1; k <= chainPoints; ++k) {
    if (aids.onChain[aids.chain[k]]) continue;  // a degenerate chain may repeat one
    aids.member[members++] = aids.chain[k];
    aids.onChain[aids.chain[k]] = true;
  }
  for (int32_t k = 1; k <= n; ++k)
    if (!aids.onChain[aids.sorted[k]]) aids.member[members++] = aids.sorted[k];
  aids.groupStart[0] = 0;
  for (int32_t end = kPointGroupSize; end - kPointGroupSize < members; end += kPointGroupSize)
    CloseGroup(p, aids, std::min(end, members));
}

void BoxRuns(const PointList& p, SearchAids& aids) {
  int32_t run[kPointGroupSize];
  for (int32_t first = 1, r = 0; first <= p.count; first += kPointGroupSize, ++r) {
    const int32_t count = std::min(kPointGroupSize, p.count - first + 1);
    for (int32_t k = 0; k < count; ++k) run[k] = first + k;
    aids.runBox[r] = BoxAround(p, run, count);
  }
}

}  // namespace

void PrepareSearchAids(const PointList& points, SearchAids& aids) {
  const int32_t n = points.count;
  aids.lastRightPoint = 1;
  aids.groupCount = 0;
  if (n < 2) return;  // no candidate to test
  for (int32_t i = 1; i <= n; ++i) aids.likelyNext[i] = 0;
  const int32_t size = BuildChain(points, aids);
  for (int32_t k = 1; k < size; ++k) aids.likelyNext[aids.chain[k]] = aids.chain[k + 1];
  GroupNeighbours(points, aids, size - 1);
  BoxRuns(points, aids);
}
