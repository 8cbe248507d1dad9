#include "hull/certain_hull.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Why the answer is the wrap's. Write S(a, b, p) = (bx - ax)(py - ay) -
// (px - ax)(by - ay), exactly: positive when p lies strictly left of the
// line from a through b. Let h_0 ... h_k-1 be corners counter-clockwise,
// indices taken round, and suppose that for every edge t from h_t to
// h_t+1 and every point p but those two (by number), the candidate test
// finds p strictly left of the edge, and finds h_t+1 strictly right of the
// edge from h_t to p. With h_t current, h_t+1 is then accepted (no point
// lies right of its edge; the two ends give side values of 0) and every
// other candidate refused (h_t+1 lies right of its edge), whatever the
// order of the points; from h_k-1 every candidate is refused by h_0. So the
// wrap accepts h_1, h_2, ... in turn from the start and then nothing: the
// hull is the corners, counter-clockwise from the start, which is one of
// them (step 9). Only those side values are claimed: a refused candidate's
// test may misjudge other points, but it refuses, as S would. The budget
// below shows when the candidate test decides both ways as S does; d =
// 2^-53 and e = 2^-64 are the unit roundoffs of double and extended
// precision, Wx and Wy the exact extents of the points' box, Wxc and Wyc
// the rounded ones.
//
//  0. Window: every |coordinate| <= 2^400 and Wxc, Wyc >= 2^-400. Then no
//     step below overflows, and every least side value a test asks for
//     (steps 4 and 5) is at least 2^-900.
//  1. The candidate test rounds its four differences and two products by
//     e each and compares the products: they are within 3.01 e T of their
//     exact values, T the sum of the two exact products' magnitudes. Each
//     factor is a difference of two points' coordinates, at most an
//     extent, so T <= 2 Wx Wy, and the test has the sign of S once |S| >
//     G = 6.02 e Wx Wy. Both tests above are of the same three points,
//     with S(h_t, p, h_t+1) = -S(h_t, h_t+1, p): each needs S(h_t,
//     h_t+1, p) > G.
//  2. SurelyLeft estimates S in double, in the steps of the wrap's own
//     filter: four differences (d each; exact below the normal range), two
//     products (d each, or 2^-1075 absolutely) and their difference (d
//     times size, the sum of the rounded products' magnitudes): |estimate
//     - S| < 4.03 d size + 2^-1073. On an x87 that keeps doubles in
//     extended registers each step errs by d + e at most, still covered.
//  3. It passes when estimate > m size + least, m = 2^-50 = 8 d, the sum
//     rounded: at least (m size + least)(1 - d) - 2^-1075. Then S > (8 d
//     (1 - d) - 4.03 d) size + least (1 - d) - 2^-1072 >= least (1 - 2 d),
//     since least >= 2^-900. The margin's slack is about 2.
//  4. The corners' least: Gc = fl(Wxc Wyc) 2^-61 (8 e) >= 8 e Wx Wy (1 -
//     d)^3, so a point that passes has S > 8 e (1 - 5 d) Wx Wy > G: slack
//     1.33. Each turn of the corners passes (S(h_t-1, h_t, h_t+1) > G),
//     and every kept point off the corners passes for every edge.
//  5. The ring: a closed path through up to eight extreme points, its
//     edges from a to b at least 2^-30 max(Wxc, Wyc) long in the sum of
//     rounded |dx| and |dy|, l = fl(|dx| + |dy|) >= |b - a| (1 - d)^2.
//     With the depth D = 2^-40 max(Wxc, Wyc), an edge's least is tau = 2
//     fl(l D) >= 2 |b - a| D (1 - d)^3, so a point that passes has S >
//     |b - a| D: it lies strictly left of the edge's line, farther than D.
//     Surely left alone would not do: the ring's test of its edge from a
//     to b multiplies the edge by the point's offset from a, the wrap's
//     test against the same edge (a hull edge too) by its offset from b;
//     a point close to a can pass the one by a side value far below the
//     other's rounding, and the wrap misjudge it (the tests hold a case).
//  6. A point farther than D left of every ring edge's line has its disc of
//     radius D left of them all; seen from any point of the disc, the
//     angle from each ring point to the next grows by less than a half
//     turn, so the ring winds round it and the disc lies in the hull of
//     the ring's points. Each ring point is kept: against its own ring
//     edge both its differences are 0, so its estimate is exactly 0, not
//     above that edge's least (positive, step 0). So each is a corner, or
//     passes every corner edge (step 4) and lies inside them all. The
//     corners' polygon, convex by step 8, thus holds the ring's hull and
//     with it every disc: every point, kept or left out of the wrap below,
//     lies in it, so it is the hull of all the points and its edges are
//     the hull edges. A point left out is farther than D from each of
//     their lines, S(h_t, h_t+1, p) >= L_t D with L_t the edge's length.
//  7. Each hull edge is checked to be long enough for that: l_t =
//     max(|dx|, |dy|) rounded is at most L_t (1 + d), so fl(l_t D) >= Gc
//     gives L_t D >= Gc / (1 + d)^2 > G, by step 4. The check keeps the
//     argument to step 1's one bound; no input needs it. Take an edge from
//     h to v that fails it, U = max(|dx|, |dy|) < 2^-21 min(Wx, Wy) (1 +
//     5 d), the next corner w, u = v - h, g = w - h, the turn K = S(h, v,
//     w) > 8 e (1 - 5 d) Wx Wy (step 4), and a point q left out of the
//     wrap, a = q - h = alpha u + beta g. By step 6 beta K = S(h, v, q) >=
//     |u| D >= U D, and q lies left of v to w: alpha + beta < 1.
//     a. Accepting v: q's test has products of u and q - v, T <= 2 U
//        max(Wx, Wy), an error below 6.02 e U max(Wx, Wy) < 2^-21.4 U D,
//        so it finds q left of the edge: slack 2^21.
//     b. Refusing q: v lies right of h to q, S(h, q, v) = -beta K, and w
//        too where alpha < 0, S(h, q, w) = alpha K. Unless w's test
//        refuses q, |alpha| < 1: where alpha >= 0, alpha < 1 - beta; where
//        alpha < 0 and w's test (T <= 2 Wx Wy) errs, |alpha| K <= 6.02 e
//        Wx Wy, so |alpha| < 0.76. Where v's test errs, beta K <= 3.01 e T
//        with T <= 2 Wx Wy, so beta < 0.7526; and with |a_x| <= U + beta
//        Wx, |a_y| <= U + beta Wy, T <= 2 beta^2 Wx Wy + 2 beta U (Wx +
//        Wy) + 2 U^2 + U (Wx + Wy). Divided by beta, with 1 / beta <= K /
//        (U D): K <= 6.02 e beta Wx Wy + 2^-20.4 K (the U^2 and U terms,
//        as U <= max(Wx, Wy)) + 2^-20.4 K (the beta U term, by U's bound),
//        so K < 4.531 e Wx Wy, against K > 7.99 e Wx Wy. One of the two
//        tests refuses q, as S does: slack 1.76.
//  8. The corners are a guess: the points themselves, where they come as
//     a polygon that rises once in (x, y) order and falls back (checked),
//     else a monotone chain, which does so by its making. The rising part
//     has every edge's direction within a half turn from straight down
//     (not included) to straight up, the falling part within the other. With
//     every turn strictly left (step 4), the direction grows through each
//     half turn once: the edges turn round exactly once, and the corners
//     are a strictly convex polygon. Along it the side value of edge t is
//     least, among the other corners, at the two next to the edge, h_t+2
//     and h_t-1, where it is the turn at h_t+1 and at h_t. So every corner
//     passes every edge's test too.
//  9. The start, the first point of least x, is a corner: every point off
//     the corners lies strictly inside their polygon, a kept one by step 4
//     (S > G from every edge), a left-out one by step 6 (farther than D
//     from every edge's line), and so has more x than the polygon's
//     leftmost corner. Where the points are taken as given, each is a
//     corner.
namespace {

constexpr double kCoordinateCeiling = 0x1p400;
constexpr double kExtentFloor = 0x1p-400;
constexpr double kSureMargin = 0x1p-50;
constexpr double kExtendedDoubt = 0x1p-61;
constexpr double kDepthScale = 0x1p-40;
constexpr double kShortestRingEdge = 0x1p-30;
constexpr int32_t kRingCorners = 8;
// Below this many points the ring leaves out too few to pay for itself.
constexpr int32_t kRingWorthFrom = 17;

// A directed line from (ax, ay) along the rounded direction (ux, uy), and
// the side value a point must surely exceed to pass.
struct SureEdge {
  double ax, ay, ux, uy, least;
};

SureEdge EdgeBetween(const PointList& p, int32_t a, int32_t b, double least) {
  return {p.x[a], p.y[a], p.x[b] - p.x[a], p.y[b] - p.y[a], least};
}

// S of (x, y) surely exceeds the edge's least (budget steps 2 and 3).
inline bool SurelyLeft(const SureEdge& e, double x, double y) {
  const double first = e.ux * (y - e.ay);
  const double second = (x - e.ax) * e.uy;
  const double estimate = first - second;
  const double size = std::fabs(first) + std::fabs(second);
  return estimate > kSureMargin * size + e.least;
}

// The extreme points in x, x + y, y and x - y, counter-clockwise from the
// leftmost. Each is measured so that the least is wanted; the least
// measures are found first and then their points, so that no branch hangs
// on which point wins. Where a machine keeps a measure in a wider register
// the second look may miss it; the ring is sound through any points, so
// point 1 stands in.
void FindExtremes(const PointList& p, int32_t* extreme) {
  std::fill(extreme, extreme + kRingCorners, 1);
  auto measure = [&p](int32_t i, double* m) {
    const double x = p.x[i], y = p.y[i];
    m[0] = x;
    m[1] = x + y;
    m[2] = y;
    m[3] = y - x;
    m[4] = -x;
    m[5] = -(x + y);
    m[6] = -y;
    m[7] = x - y;
  };
  double least[kRingCorners];
  measure(1, least);
  for (int32_t i = 2; i <= p.count; ++i) {
    double m[kRingCorners];
    measure(i, m);
    for (int32_t k = 0; k < kRingCorners; ++k) least[k] = std::min(least[k], m[k]);
  }
  for (int32_t i = 1; i <= p.count; ++i) {
    double m[kRingCorners];
    measure(i, m);
    for (int32_t k = 0; k < kRingCorners; ++k) extreme[k] = m[k] == least[k] ? i : extreme[k];
  }
}

// The least side value of the corners' tests (step 4) and the ring's depth
// (step 5), or false outside the window of step 0.
struct Frame {
  double least, depth;
};

bool FrameAround(const PointList& p, Frame& frame) {
  double minX = p.x[1], maxX = p.x[1], minY = p.y[1], maxY = p.y[1];
  for (int32_t i = 2; i <= p.count; ++i) {
    minX = std::min(minX, p.x[i]);
    maxX = std::max(maxX, p.x[i]);
    minY = std::min(minY, p.y[i]);
    maxY = std::max(maxY, p.y[i]);
  }
  const double reach = std::max(std::max(-minX, maxX), std::max(-minY, maxY));
  const double extentX = maxX - minX, extentY = maxY - minY;
  if (!(reach <= kCoordinateCeiling && extentX >= kExtentFloor && extentY >= kExtentFloor))
    return false;
  frame.least = extentX * extentY * kExtendedDoubt;
  frame.depth = std::max(extentX, extentY) * kDepthScale;
  return true;
}

// The ring of step 5 through the extremes (in ring[], its count returned),
// leaving out a point too close to the one kept before it.
int32_t RingThrough(const PointList& p, const int32_t* extreme, const Frame& frame,
                    SureEdge* ring) {
  const double shortest = frame.depth * (kShortestRingEdge / kDepthScale);
  auto ruleLength = [&p](int32_t a, int32_t b) {
    return std::fabs(p.x[b] - p.x[a]) + std::fabs(p.y[b] - p.y[a]);
  };
  int32_t kept[kRingCorners];
  int32_t count = 0;
  for (int32_t e = 0; e < kRingCorners; ++e) {
    const int32_t corner = extreme[e];
    if (count == 0 || ruleLength(kept[count - 1], corner) >= shortest) kept[count++] = corner;
  }
  while (count > 1 && ruleLength(kept[count - 1], kept[0]) < shortest) --count;
  if (count < 3) return 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t a = kept[k], b = kept[(k + 1) % count];
    ring[k] = EdgeBetween(p, a, b, 2.0 * (ruleLength(a, b) * frame.depth));
  }
  return count;
}

// Steps 5 and 6. Neighbours in input order tend to leave by the same edge,
// so the search starts at the last one that failed.
bool DeepInsideRing(const SureEdge* ring, int32_t count, double x, double y, int32_t& lastFailed) {
  int32_t edge = lastFailed;
  for (int32_t k = 0; k < count; ++k) {
    if (!SurelyLeft(ring[edge], x, y)) {
      lastFailed = edge;
      return false;
    }
    if (++edge == count) edge = 0;
  }
  return true;
}

// Before and after in (x, y) order, the order of step 8.
bool Precedes(double ax, double ay, double bx, double by) {
  return ax < bx || (ax == bx && ay < by);
}
bool Precedes(const PointList& p, int32_t a, int32_t b) {
  return Precedes(p.x[a], p.y[a], p.x[b], p.y[b]);
}

// A point with its coordinates beside it, for sorting without looking
// them up.
struct Placed {
  double x, y;
  int32_t number;
};

// Step 8's guess: Andrew's monotone chain in plain double, the corners
// counter-clockwise from the first in (x, y) order; their count returned.
int32_t ChainCorners(const PointList& p, const int32_t* kept, int32_t count, int32_t* corner) {
  Placed sorted[kPointCapacity];
  for (int32_t k = 0; k < count; ++k) sorted[k] = {p.x[kept[k]], p.y[kept[k]], kept[k]};
  std::sort(sorted, sorted + count,
            [](const Placed& a, const Placed& b) { return Precedes(a.x, a.y, b.x, b.y); });
  auto turnsLeft = [](const Placed& a, const Placed& b, const Placed& c) {
    return (b.x - a.x) * (c.y - a.y) > (c.x - a.x) * (b.y - a.y);
  };
  // Each point goes to one chain only, by its side of the line from the
  // first to the last: the lower chain now, the upper one afterwards.
  const Placed& first = sorted[0];
  const Placed& last = sorted[count - 1];
  Placed chain[2 * kPointCapacity];
  Placed above[kPointCapacity];
  int32_t size = 0, aboveCount = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (k != 0 && k != count - 1 && turnsLeft(first, last, sorted[k])) {
      above[aboveCount++] = sorted[k];
      continue;
    }
    while (size >= 2 && !turnsLeft(chain[size - 2], chain[size - 1], sorted[k])) --size;
    chain[size++] = sorted[k];
  }
  const int32_t lowerSize = size;
  for (int32_t k = aboveCount; k >= 0; --k) {
    const Placed& point = k == 0 ? first : above[k - 1];
    while (size > lowerSize && !turnsLeft(chain[size - 2], chain[size - 1], point)) --size;
    chain[size++] = point;
  }
  for (int32_t k = 0; k < size; ++k) corner[k] = chain[k].number;
  return size - 1;  // the last repeats the first
}

// Whether the steps round the cycle of kept points change between rising
// and falling in (x, y) order only twice: they rise to the last point in
// that order and fall back to the first, as step 8 asks of its guess.
bool RisesThenFalls(const PointList& p, const int32_t* kept, int32_t count) {
  auto falls = [&](int32_t k) { return Precedes(p, kept[k], kept[k == 0 ? count - 1 : k - 1]); };
  int32_t changes = 0;
  for (int32_t k = 0, before = falls(count - 1); k < count && changes <= 2; ++k) {
    const bool now = falls(k);
    changes += now != before;
    before = now;
  }
  return changes == 2;
}

// The other guess, for points that come as a convex polygon either way
// round: the points themselves, from the first in (x, y) order, the way
// round guessed from the turn there. Their count, or 0 when they do not
// rise and fall once.
int32_t GivenCorners(const PointList& p, const int32_t* kept, int32_t count, int32_t* corner) {
  if (count < 3 || !RisesThenFalls(p, kept, count)) return 0;
  int32_t first = 0;
  for (int32_t k = 1; k < count; ++k)
    if (Precedes(p, kept[k], kept[first])) first = k;
  const int32_t lowest = kept[first];
  const int32_t before = kept[first == 0 ? count - 1 : first - 1];
  const int32_t after = kept[first + 1 == count ? 0 : first + 1];
  const bool forward = (p.x[after] - p.x[lowest]) * (p.y[before] - p.y[lowest]) >
                       (p.x[before] - p.x[lowest]) * (p.y[after] - p.y[lowest]);
  for (int32_t t = 0, k = first; t < count; ++t) {
    corner[t] = kept[k];
    if (forward)
      k = k + 1 == count ? 0 : k + 1;
    else
      k = k == 0 ? count - 1 : k - 1;
  }
  return count;
}

// Steps 4, 7 and 8: every turn surely left, every edge long enough for the
// ring's depth. Fills edge[] with the corners' edges.
bool CornersBeyondDoubt(const PointList& p, const int32_t* corner, int32_t count,
                        const Frame& frame, SureEdge* edge) {
  if (count < 3) return false;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t a = corner[t], b = corner[t + 1 == count ? 0 : t + 1];
    edge[t] = EdgeBetween(p, a, b, frame.least);
    const double longer = std::max(std::fabs(edge[t].ux), std::fabs(edge[t].uy));
    if (!(longer * frame.depth >= frame.least)) return false;
  }
  for (int32_t t = 0; t < count; ++t) {
    const int32_t next = corner[t + 2 < count ? t + 2 : t + 2 - count];
    if (!SurelyLeft(edge[t], p.x[next], p.y[next])) return false;
  }
  return true;
}

// Step 4's other points: each surely left of every edge.
bool OthersBeyondDoubt(const PointList& p, const int32_t* kept, int32_t keptCount,
                       const bool* isCorner, const SureEdge* edge, int32_t edgeCount) {
  for (int32_t k = 0; k < keptCount; ++k) {
    const int32_t j = kept[k];
    if (isCorner[j]) continue;
    for (int32_t t = 0; t < edgeCount; ++t)
      if (!SurelyLeft(edge[t], p.x[j], p.y[j])) return false;
  }
  return true;
}

// The points that the wrap must look at: all, or those not deep inside
// the ring (steps 5 and 6) where there are enough to pay for it.
int32_t PointsToWrap(const PointList& p, const Frame& frame, int32_t* kept) {
  SureEdge ring[kRingCorners];
  int32_t ringCount = 0;
  if (p.count >= kRingWorthFrom) {
    int32_t extreme[kRingCorners];
    FindExtremes(p, extreme);
    ringCount = RingThrough(p, extreme, frame, ring);
  }
  int32_t keptCount = 0;
  int32_t lastFailed = 0;
  for (int32_t i = 1; i <= p.count; ++i)
    if (ringCount == 0 || !DeepInsideRing(ring, ringCount, p.x[i], p.y[i], lastFailed))
      kept[keptCount++] = i;
  return keptCount;
}

// The corners as the hull, counter-clockwise from the wrap's start.
bool TakeCorners(GiftWrap& wrap, const int32_t* corner, int32_t count) {
  const PointList& p = wrap.points;
  const int32_t start = StartOfWrap(p);
  const int32_t* const startAt = std::find(corner, corner + count, start);
  if (startAt == corner + count) return false;  // cannot be, by step 9
  const int32_t first = static_cast<int32_t>(startAt - corner);
  for (int32_t t = 0, k = first; t < count; ++t, k = k + 1 == count ? 0 : k + 1) {
    wrap.hullOrder[t + 1] = corner[k];
    wrap.hullPosition[corner[k]] = t + 1;
  }
  wrap.hullSize = count;
  wrap.current = wrap.hullOrder[count];
  wrap.minX = p.x[start];
  wrap.acceptedInPass = false;
  return true;
}

}  // namespace

bool FindHullBeyondDoubt(GiftWrap& wrap) {
  const PointList& p = wrap.points;
  if (p.count < 3) return false;
  Frame frame;
  if (!FrameAround(p, frame)) return false;
  int32_t points[kPointCapacity];
  int32_t corner[2 * kPointCapacity];
  SureEdge edge[kPointCapacity];
  // Points that come as a convex polygon need neither the ring nor a sort.
  for (int32_t i = 1; i <= p.count; ++i) points[i - 1] = i;
  int32_t cornerCount = GivenCorners(p, points, p.count, corner);
  if (cornerCount != 0 && CornersBeyondDoubt(p, corner, cornerCount, frame, edge))
    return TakeCorners(wrap, corner, cornerCount);
  const int32_t pointCount = PointsToWrap(p, frame, points);
  cornerCount = ChainCorners(p, points, pointCount, corner);
  if (!CornersBeyondDoubt(p, corner, cornerCount, frame, edge)) return false;
  bool isCorner[kPointCapacity + 1] = {};
  for (int32_t t = 0; t < cornerCount; ++t) isCorner[corner[t]] = true;
  if (!OthersBeyondDoubt(p, points, pointCount, isCorner, edge, cornerCount)) return false;
  return TakeCorners(wrap, corner, cornerCount);
}
