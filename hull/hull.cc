#include "hull/hull.h"

#include <algorithm>

#include "datafiles/datafiles.h"

namespace {

// Field width and decimals of each coordinate in the result.
constexpr int32_t kCoordinateWidth = 2;
constexpr int32_t kCoordinateDecimals = 2;

// The least x; of several, the first in input order. y plays no part.
void FindStart(GiftWrap& wrap) {
  const PointList& p = wrap.points;
  wrap.current = 1;
  wrap.minX = p.x[1];
  for (int32_t i = 2; i <= p.count; ++i) {
    if (p.x[i] < wrap.minX) {
      wrap.minX = p.x[i];
      wrap.current = i;
    }
  }
}

// The side value of point j: the cross product of (candidate - current)
// and (j - current), formed wholly in extended precision from the stored
// doubles; negative when j lies strictly right of the line.
inline Extended SideValue(const PointList& p, Extended cx, Extended cy, Extended ix,
                          Extended iy, int32_t j) {
  return (ix - cx) * (p.y[j] - iy) - (p.x[j] - ix) * (iy - cy);
}

// Every point strictly right of the line from the current point through
// the candidate is counted. Infinities make a side value undefined, which
// stops the run before any comparison.
int32_t CountRightOf(GiftWrap& wrap, int32_t candidate) {
  const PointList& p = wrap.points;
  const Extended cx = p.x[wrap.current], cy = p.y[wrap.current];
  const Extended ix = p.x[candidate], iy = p.y[candidate];
  int32_t count = 0;
  for (int32_t j = 1; j <= p.count; ++j) {
    Extended side = SideValue(p, cx, cy, ix, iy, j);
    if (IsNotANumber(side)) [[unlikely]]
      CheckValid(side);
    if (side < 0.0L) ++count;
  }
  return count;
}

// With finite coordinates no side value can fault and only a count of
// zero matters, so the count ends at the first point on the right, and
// the order of looking is free. A side value is negative exactly when its
// first product is below its second (the rounded difference of two
// extended values is zero only when they are equal), and for the
// candidate and the current point the two products are equal, so neither
// needs leaving out.
inline bool IsRightOf(const PointList& p, Extended ix, Extended iy, Extended edgeX,
                      Extended edgeY, int32_t j) {
  return edgeX * (p.y[j] - iy) < (p.x[j] - ix) * edgeY;
}

// Rounding is monotone, so over a box of points the first product is
// least at one corner's y and the second greatest at one corner's x, each
// formed exactly as for a point there: when even those two do not put a
// point on the right, no point in the box is.
inline bool BoxMayReachRight(Extended ix, Extended iy, Extended edgeX, Extended edgeY,
                             const PointBox& box) {
  const double cornerY = edgeX >= 0.0L ? box.minY : box.maxY;
  const double cornerX = edgeY >= 0.0L ? box.maxX : box.minX;
  return edgeX * (cornerY - iy) < (cornerX - ix) * edgeY;
}

// Looked at first are the point that follows the current one on the
// guessed hull, which lies right of every other candidate's edge, and the
// point found last time; then the groups of neighbours.
int32_t AnyRightOf(GiftWrap& wrap, int32_t candidate) {
  const PointList& p = wrap.points;
  const Extended ix = p.x[candidate], iy = p.y[candidate];
  const Extended edgeX = ix - p.x[wrap.current], edgeY = iy - p.y[wrap.current];
  const int32_t guess = wrap.likelyNext[wrap.current];
  if (guess != 0 && guess != candidate && IsRightOf(p, ix, iy, edgeX, edgeY, guess)) return 1;
  if (IsRightOf(p, ix, iy, edgeX, edgeY, wrap.lastRightPoint)) return 1;
  for (int32_t g = 0; g < wrap.groupCount; ++g) {
    if (!BoxMayReachRight(ix, iy, edgeX, edgeY, wrap.groupBox[g])) continue;
    for (int32_t m = wrap.groupStart[g]; m < wrap.groupStart[g + 1]; ++m) {
      if (IsRightOf(p, ix, iy, edgeX, edgeY, wrap.member[m])) {
        wrap.lastRightPoint = wrap.member[m];
        return 1;
      }
    }
  }
  return 0;
}

// Far beyond the rounding of any side value and of the test below, which
// are each within a few units of 2^-64 of the magnitudes involved.
constexpr Extended kRunMargin = 0x1p-50L;

inline Extended Magnitude(Extended value) { return __builtin_fabsl(value); }

int32_t RunOf(int32_t point) { return (point - 1) / kPointGroupSize; }

int32_t RunLength(const GiftWrap& wrap, int32_t run) {
  return std::min(kPointGroupSize, wrap.points.count - run * kPointGroupSize);
}

// Whether no candidate of a run can be accepted while the current point c
// stays current: a run wholly on the hull has none, and otherwise the
// guessed next point g must lie right of every candidate's edge. In exact
// arithmetic a candidate's side value for g is linear in the candidate's
// coordinates, (x - cx)(gy - cy) - (y - cy)(gx - cx), so over the run's
// box it is greatest at one corner; the rounded side value differs from
// it by less than 2^-62 of its two products' magnitudes, which the sum
// below bounds (with X and Y the farthest the box reaches from c along
// each axis, twice over). A corner value below minus a margin far larger
// than every such rounding, its own included, makes every candidate's
// rounded side value for g negative.
bool RunHoldsNoAcceptance(GiftWrap& wrap, int32_t run) {
  if (wrap.runOnHull[run] == RunLength(wrap, run)) return true;
  const int32_t g = wrap.likelyNext[wrap.current];
  if (g == 0) return false;
  const PointList& p = wrap.points;
  const PointBox& box = wrap.runBox[run];
  const Extended cx = p.x[wrap.current], cy = p.y[wrap.current];
  const Extended towardsGuessX = p.x[g] - cx, towardsGuessY = p.y[g] - cy;
  const Extended cornerX = (towardsGuessY >= 0.0L ? box.maxX : box.minX) - cx;
  const Extended cornerY = (towardsGuessX >= 0.0L ? box.minY : box.maxY) - cy;
  const Extended greatest = cornerX * towardsGuessY - cornerY * towardsGuessX;
  const Extended reachX = Magnitude(box.minX - cx) + Magnitude(box.maxX - cx);
  const Extended reachY = Magnitude(box.minY - cy) + Magnitude(box.maxY - cy);
  const Extended products =
      reachX * Magnitude(towardsGuessY) + reachY * (Magnitude(towardsGuessX) + reachX);
  return greatest < -kRunMargin * products;
}

// The plain pass looks at every candidate.
bool NoRunPassedOver(GiftWrap&, int32_t) { return false; }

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

void CloseGroup(GiftWrap& wrap, int32_t end) {
  const int32_t g = wrap.groupCount++;
  const int32_t start = wrap.groupStart[g];
  wrap.groupBox[g] = BoxAround(wrap.points, wrap.member + start, end - start);
  wrap.groupStart[g + 1] = end;
}

void BoxRuns(GiftWrap& wrap) {
  const int32_t n = wrap.points.count;
  int32_t run[kPointGroupSize];
  for (int32_t first = 1, r = 0; first <= n; first += kPointGroupSize, ++r) {
    const int32_t count = std::min(kPointGroupSize, n - first + 1);
    for (int32_t k = 0; k < count; ++k) run[k] = first + k;
    wrap.runBox[r] = BoxAround(wrap.points, run, count);
  }
}

// Neighbours along the guessed hull, then the other points in order of x;
// every point in exactly one group, whatever the guess.
void GroupNeighbours(GiftWrap& wrap, int32_t chainPoints) {
  const int32_t n = wrap.points.count;
  for (int32_t i = 1; i <= n; ++i) wrap.onChain[i] = false;
  int32_t members = 0;
  for (int32_t k = 1; k <= chainPoints; ++k) {
    if (wrap.onChain[wrap.chain[k]]) continue;  // a degenerate chain may repeat one
    wrap.member[members++] = wrap.chain[k];
    wrap.onChain[wrap.chain[k]] = true;
  }
  for (int32_t k = 1; k <= n; ++k)
    if (!wrap.onChain[wrap.sorted[k]]) wrap.member[members++] = wrap.sorted[k];
  wrap.groupCount = 0;
  wrap.groupStart[0] = 0;
  for (int32_t end = kPointGroupSize; end - kPointGroupSize < members; end += kPointGroupSize)
    CloseGroup(wrap, std::min(end, members));
}

// Monotone chain over the points sorted by x, then y: the lower hull left
// to right, then the upper hull back. Fills likelyNext around the chain.
void GuessHullSuccessors(GiftWrap& wrap) {
  const PointList& p = wrap.points;
  const int32_t n = p.count;
  wrap.groupCount = 0;
  if (n < 2) return;  // no candidate to test
  for (int32_t i = 1; i <= n; ++i) {
    wrap.sorted[i] = i;
    wrap.likelyNext[i] = 0;
  }
  std::sort(wrap.sorted + 1, wrap.sorted + n + 1, [&p](int32_t a, int32_t b) {
    return p.x[a] < p.x[b] || (p.x[a] == p.x[b] && p.y[a] < p.y[b]);
  });
  int32_t size = 0;
  auto extend = [&](int32_t point, int32_t floor) {
    while (size > floor && !TurnsLeft(p, wrap.chain[size - 1], wrap.chain[size], point)) --size;
    wrap.chain[++size] = point;
  };
  for (int32_t k = 1; k <= n; ++k) extend(wrap.sorted[k], 1);
  const int32_t lowerSize = size;
  for (int32_t k = n - 1; k >= 1; --k) extend(wrap.sorted[k], lowerSize);
  // The chain ends where it began; the last step closes the cycle.
  for (int32_t k = 1; k < size; ++k) wrap.likelyNext[wrap.chain[k]] = wrap.chain[k + 1];
  GroupNeighbours(wrap, size - 1);
  BoxRuns(wrap);
}

bool AllCoordinatesFinite(const PointList& p) {
  for (int32_t i = 1; i <= p.count; ++i)
    if (!__builtin_isfinite(p.x[i]) || !__builtin_isfinite(p.y[i])) return false;
  return true;
}

void AppendToHull(GiftWrap& wrap, int32_t i) {
  ++wrap.hullSize;
  wrap.hullPosition[i] = wrap.hullSize;
  wrap.hullOrder[wrap.hullSize] = i;
  ++wrap.runOnHull[RunOf(i)];
}

void WithdrawFromHull(GiftWrap& wrap, int32_t i) {
  wrap.hullPosition[i] = 0;
  --wrap.hullSize;
  --wrap.runOnHull[RunOf(i)];
}

// Candidates accepted in a pass become current at once, so later
// candidates of the same pass are tested against them.
template <int32_t (*RightOf)(GiftWrap&, int32_t), bool (*HoldsNoAcceptance)(GiftWrap&, int32_t)>
void RunPass(GiftWrap& wrap) {
  wrap.acceptedInPass = false;
  for (int32_t i = 1; i <= wrap.points.count; ++i) {
    if ((i - 1) % kPointGroupSize == 0 && HoldsNoAcceptance(wrap, RunOf(i))) {
      i += kPointGroupSize - 1;
      continue;
    }
    if (wrap.hullPosition[i] != 0) continue;
    AppendToHull(wrap, i);
    wrap.rightCount = RightOf(wrap, i);
    if (wrap.rightCount == 0) {
      wrap.current = i;
      wrap.acceptedInPass = true;
    } else {
      WithdrawFromHull(wrap, i);
    }
  }
}

template <int32_t (*RightOf)(GiftWrap&, int32_t), bool (*HoldsNoAcceptance)(GiftWrap&, int32_t)>
void WrapFromTheStart(GiftWrap& wrap) {
  FindStart(wrap);
  wrap.lastRightPoint = 1;
  wrap.hullSize = 0;
  for (int32_t& onHull : wrap.runOnHull) onHull = 0;
  AppendToHull(wrap, wrap.current);
  wrap.acceptedInPass = true;
  while (wrap.acceptedInPass) RunPass<RightOf, HoldsNoAcceptance>(wrap);
}

void WriteHullLines(TextStream& stream, const GiftWrap& wrap) {
  for (int32_t t = 1; t <= wrap.hullSize; ++t) {
    int32_t p = wrap.hullOrder[t];
    WriteFixed(stream, wrap.points.x[p], kCoordinateWidth, kCoordinateDecimals);
    PutChar(stream, ' ');
    WriteFixed(stream, wrap.points.y[p], kCoordinateWidth, kCoordinateDecimals);
    PutLineEnd(stream);
    IoCheck();
  }
}

TextStream stream;
GiftWrap solver;

}  // namespace

void FindHull(GiftWrap& wrap) {
  if (AllCoordinatesFinite(wrap.points)) {
    GuessHullSuccessors(wrap);
    WrapFromTheStart<AnyRightOf, RunHoldsNoAcceptance>(wrap);
  } else {
    WrapFromTheStart<CountRightOf, NoRunPassedOver>(wrap);
  }
}

void FindHullCountingEverySide(GiftWrap& wrap) { WrapFromTheStart<CountRightOf, NoRunPassedOver>(wrap); }

void RunHullSolver(const char* inputName, const char* outputName) {
  ReadPointList(stream, inputName, solver.points);
  FindHull(solver);
  // Created only now, so a failed read leaves an old result untouched.
  CreateOutput(stream, outputName);
  IoCheck();
  WriteHullLines(stream, solver);
  CloseStream(stream);
  IoCheck();
  FinishRun();
}
