// The candidate test when every coordinate is finite. No side value can
// fault then, and only whether some point lies strictly right of the
// candidate's edge matters, so the test may end at the first such point
// and look in any order, and a pass may pass over candidates that are sure
// to fail. What is decided here is how soon the answer is found, never
// the answer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "arithmetic/extended.h"
#include "textfiles/point_list.h"

// Candidates are passed over in runs of this many points in input order,
// and points looked at in groups of as many neighbours.
constexpr int32_t kRunLength = 8;
constexpr int32_t kMaxRuns = (kPointCapacity + kRunLength - 1) / kRunLength;

struct PointBox {
  double minX, maxX, minY, maxY;
};

class RightSearch {
 public:
  // Guesses the hull of points, whose coordinates must all be finite and
  // whose count is at most kPointCapacity; points must outlive the search.
  void Prepare(const PointList& points);

  // Whether no point lies strictly right of the directed line from current
  // through candidate: exactly the verdict of counting every side value.
  bool Accepts(int32_t current, int32_t candidate);

  // The first point from `from` on whose test may accept it while current
  // stays current; every candidate before it is sure to be refused, or
  // already on the hull. Above the count when none is left.
  int32_t FirstCandidateThatMayPass(int32_t current, int32_t from) const;

  // point has joined the hull for good.
  void NoteAccepted(int32_t point) { --runOffHull_[RunOf(point)]; }

 private:
  static int32_t RunOf(int32_t point) { return (point - 1) / kRunLength; }
  bool SomePointLiesRightOf(int32_t current, int32_t candidate);
  bool GuessLiesRightOfEveryEdgeOfRun(int32_t current, int32_t run) const;

  const PointList* points_ = nullptr;
  // Where the last search for a point on the right found one.
  int32_t lastRightPoint_ = 1;
  // Per point: the point after it counter-clockwise on the guessed hull,
  // or 0; looked at first to refute a candidate from that point.
  int32_t likelyNext_[kPointCapacity + 1];
  // Per run of candidates: its bounding box, and how many of its points
  // are not on the hull yet.
  PointBox runBox_[kMaxRuns];
  int32_t runOffHull_[kMaxRuns];
  // Every point once, in groups of neighbours along the guessed hull (then
  // the others in order of x), each group with its bounding box: group g
  // is member_[groupStart_[g]] up to, not including, member_[groupStart_[g + 1]].
  int32_t groupCount_ = 0;
  int32_t groupStart_[kMaxRuns + 1];
  int32_t member_[kPointCapacity];
  PointBox groupBox_[kMaxRuns];
};

// Inline, since a pass asks at every candidate.

// The edge from the current point to a candidate (ix, iy): its direction
// rounded in extended precision, as the candidate test forms it, and in
// double for the filter below.
struct CandidateEdge {
  double ix, iy, roughX, roughY;
  Extended edgeX, edgeY;
};

inline CandidateEdge EdgeTo(const PointList& p, int32_t current, int32_t candidate) {
  const double ix = p.x[candidate], iy = p.y[candidate];
  return {ix,
          iy,
          ix - p.x[current],
          iy - p.y[current],
          Extended(ix) - p.x[current],
          Extended(iy) - p.y[current]};
}

// The window of bounds judged at all, and the margin, of both double
// estimates: the filter's below and the run skip's further on. Each is a
// difference of two rounded products of differences of doubles, judged
// against a computed bound on their magnitudes, so their budgets meet the
// same limits: inside the window no step overflowed, the margin times the
// bound is exact, and the at most 2^-1072 that underflowing steps add is
// nothing beside d times the bound (d = 2^-53). The margin 2^-50 = 8 d is
// about twice the larger need, the filter's 4.04 d; the run skip's is
// 3.03 d.
inline constexpr double kEstimateFloor = 0x1p-960;
inline constexpr double kEstimateCeiling = 0x1p960;
inline constexpr double kEstimateMargin = 0x1p-50;

// -1 or +1 when a double estimate decides the sign of the candidate test's
// side value for (x, y) beyond any rounding of either precision, 0 when it
// cannot. The side value is S = (ix - cx)(y - iy) - (x - ix)(iy - cy),
// exactly; d = 2^-53 and e = 2^-64 are the unit roundoffs of double and
// extended precision (in both budgets here), and size is the computed
// |first| + |second|.
//
//  0. Only 2^-960 <= size <= 2^960 is judged: then no difference or
//     product overflowed (an infinite or not-a-number size fails the
//     test), and a product below the normal range errs by at most 2^-1075.
//  1. The four differences round once each: d (a difference of doubles
//     below the normal range is exact).
//  2. The two products round once each: d, or 2^-1075 absolutely. So each
//     is within 3.01 d of its exact value, plus 2^-1075. (On an x87 that
//     keeps doubles in extended registers each step errs by at most d + e,
//     which the 3.01 still covers.)
//  3. The estimate rounds first - second once: d (|first| + |second|).
//  4. With T = |ix - cx| |y - iy| + |x - ix| |iy - cy|, steps 2 and 3 give
//     |estimate - S| <= d (|first| + |second|) + 3.01 d T + 2^-1074, and
//     T <= (|first| + |second| + 2^-1074) / (1 - 3.01 d), with |first| +
//     |second| <= size / (1 - d): |estimate - S| < 4.03 d size + 2^-1073.
//  5. The extended test rounds the same four differences and two products,
//     by e each, so the products it compares are within 3.01 e T of the
//     exact ones (as in the run skip's step 1): it has the sign of S once
//     |S| > 3.01 e T, which is below 0.0015 d size + 2^-1080.
//  6. The test is |estimate| > m size with m = 2^-50 = 8 d (m size is
//     exact, size being far from underflow). Then |S| > 3.97 d size -
//     2^-1073, which exceeds 0.0015 d size + 2^-1080 by far since d size >=
//     2^-1013: S and the extended test have the estimate's sign. The slack
//     is about 2: a margin of 4.04 d would do.
//
// Step 3 is loose where it matters: an estimate whose sign the extended
// test does not share is below 4.04 d size (steps 4 and 5), far below size
// / 3, so first and second are then within a factor 2 of each other and
// their difference is exact. Without step 3 the sum is below 3.03 d size:
// no margin of 3.03 d or more can fail. The filter's cases in
// tests/hull_test.cc fail below 2.959 d and 2.990 d.
inline int SideSignInDouble(const CandidateEdge& e, double x, double y) {
  const double first = e.roughX * (y - e.iy);
  const double second = (x - e.ix) * e.roughY;
  const double estimate = first - second;
  const double size = std::fabs(first) + std::fabs(second);
  if (!(size >= kEstimateFloor && size <= kEstimateCeiling)) return 0;
  if (estimate > kEstimateMargin * size) return 1;
  if (estimate < -(kEstimateMargin * size)) return -1;
  return 0;
}

// (x, y) lies strictly right of the edge in the candidate test. A side
// value is negative exactly when its first product is below its second:
// with gradual underflow the rounded difference of two extended values is
// zero only when they are equal. For the candidate and the current point
// the two products are equal, so neither needs leaving out.
inline bool LiesRightOf(const CandidateEdge& e, double x, double y) {
  const int sign = SideSignInDouble(e, x, y);
  if (sign != 0) return sign < 0;
  return e.edgeX * (y - Extended(e.iy)) < (x - Extended(e.ix)) * e.edgeY;
}

inline bool RightSearch::Accepts(int32_t current, int32_t candidate) {
  return !SomePointLiesRightOf(current, candidate);
}

// Whether a point of the box could lie right of the edge, in the rounded
// test of LiesRightOf. Rounding is monotone: over the box, the rounded
// first product edgeX (y - iy) is least at the box's bottom when edgeX >= 0
// (else its top), and the rounded second product (x - ix) edgeY greatest at
// its right edge when edgeY >= 0 (else its left), each formed exactly as
// for a point there. When even that least first product is not below that
// greatest second one, no point of the box is right of the edge. Nothing
// is estimated, so no rounding margin is needed.
inline bool BoxMayReachRight(const CandidateEdge& e, const PointBox& box) {
  const double lowestY = e.edgeX >= 0.0 ? box.minY : box.maxY;
  const double farthestX = e.edgeY >= 0.0 ? box.maxX : box.minX;
  return LiesRightOf(e, farthestX, lowestY);
}

// Looked at first are the point after the current one on the guessed
// hull, and the point found last time; then the groups that may hold one.
// Where the guess is the true next corner, it lies strictly right of the
// edge to every candidate off the line through it and the current point,
// exactly, and so refutes nearly all of them at once; the guess is made
// with other roundings, so it is only likely, not sure, to do so.
inline bool RightSearch::SomePointLiesRightOf(int32_t current, int32_t candidate) {
  const PointList& p = *points_;
  const CandidateEdge edge = EdgeTo(p, current, candidate);
  const int32_t guess = likelyNext_[current];
  if (guess != 0 && LiesRightOf(edge, p.x[guess], p.y[guess])) return true;
  if (LiesRightOf(edge, p.x[lastRightPoint_], p.y[lastRightPoint_])) return true;
  for (int32_t g = 0; g < groupCount_; ++g) {
    if (!BoxMayReachRight(edge, groupBox_[g])) continue;
    for (int32_t m = groupStart_[g]; m < groupStart_[g + 1]; ++m) {
      const int32_t j = member_[m];
      if (LiesRightOf(edge, p.x[j], p.y[j])) {
        lastRightPoint_ = j;
        return true;
      }
    }
  }
  return false;
}

inline int32_t RightSearch::FirstCandidateThatMayPass(int32_t current, int32_t from) const {
  int32_t i = from;
  // Runs are judged whole, so only at their first point.
  while (i <= points_->count && (i - 1) % kRunLength == 0) {
    const int32_t run = RunOf(i);
    if (runOffHull_[run] != 0 && !GuessLiesRightOfEveryEdgeOfRun(current, run)) break;
    i += kRunLength;
  }
  return i;
}

// Whether the guessed next point g lies right of the edge from the
// current point c to every candidate of the run, in the rounded test of
// LiesRightOf, so that every candidate of the run is refused. It is
// judged in double, all of it.
//
// Let u = x - cx and v = y - cy for a candidate (x, y) of the run's box,
// a = gx - cx and b = gy - cy. The extended test compares the rounded
// products P1 = u (gy - y) and P2 = (gx - x) v; exactly, P1 - P2 = S =
// u b - v a, which is linear in the candidate. e = 2^-64 and d = 2^-53 are
// the unit roundoffs of extended precision and double.
//
//  0. Every extended operand is a finite double or a difference of two:
//     no extended step overflows, and a non-zero extended product is at
//     least 2^-2148, far above its underflow. The double steps are judged
//     only when the computed bound lies in [2^-960, 2^960] (an infinite or
//     not-a-number bound fails the test): then none of them overflowed, and
//     one below the normal range errs by at most 2^-1075 absolutely.
//  1. Extended: u, v, gy - y and gx - x round once each, and so does each
//     product: each product is within (1 + e)^3 - 1 < 3.01 e of its exact
//     value, so the rounded P1 - P2 is within 3.01 e T of S, with T =
//     |u| |gy - y| + |gx - x| |v|.
//  2. With Mx = max |box x - cx| and My = max |box y - cy| (the farthest
//     the box reaches from c along each axis), |gy - y| <= |b| + My and
//     |gx - x| <= |a| + Mx, so T <= B = Mx |b| + My |a| + 2 Mx My.
//  3. S is greatest over the box at the corner (X, Y) with X the box's
//     right edge when b >= 0 (else its left), Y its bottom when a >= 0
//     (else its top): S <= S* = (X - cx) b - (Y - cy) a. The signs of the
//     rounded a and b are the exact ones.
//  4. Double: the computed corner value G rounds the two corner
//     differences, a, b, the two products and their difference, each by
//     d (a double difference below the normal range is exact): S* <=
//     G / (1 + d) + 3.01 d B + 2^-1073 when G < 0. On an x87 that keeps
//     doubles in extended registers each step errs by at most d + e,
//     which the 3.01 still covers.
//  5. Sum: every candidate's rounded P1 - P2 is at most G / (1 + d) +
//     (3.01 d + 3.01 e) B + 2^-1073, negative once G < -3.02 d B - 2^-1072.
//  6. B is computed from the rounded reaches, a and b in at most five
//     rounded steps on any path, all of non-negative terms. Each of the
//     three products may fall below the normal range and err by 2^-1075
//     absolutely instead (differences, doubling and sums are exact there):
//     the computed bound Bc is at least (1 - d)^5 B - 3 * 2^-1075 > (1 -
//     5.01 d) B - 2^-1073, and at most (1 + d)^5 B + 2^-1073, so B >
//     2^-961 once Bc >= 2^-960.
//  7. The test is G < -m Bc with m = 2^-50 = 8 d (m Bc is exact: Bc is far
//     from underflow). By step 6, 8 d Bc > 8 d (1 - 5.01 d) B - 2^-1123 >=
//     3.02 d B + 2^-1072, the last since 8 d (1 - 5.01 d) - 3.02 d > 4.97 d
//     and 4.97 d B > 2^-1012: the test is sound, with a slack of about 2.6
//     (a margin of 3.03 d would do; the run skip's case in
//     tests/hull_test.cc fails below 2.969 d).
//
// B = 0 does not mean that every candidate sits on c: with Mx = 0 and a =
// 0, say, c, g and the whole box share one vertical line. But it makes T
// = 0 for every candidate, so each product of the extended test has a
// zero factor, every side value is 0 and g lies right of no candidate's
// edge. The bound is then computed as 0, outside the window: nothing is
// passed over, as it must not be (a candidate on c, for one, is accepted).
inline bool RightSearch::GuessLiesRightOfEveryEdgeOfRun(int32_t current, int32_t run) const {
  const int32_t g = likelyNext_[current];
  if (g == 0) return false;
  const PointList& p = *points_;
  const PointBox& box = runBox_[run];
  const double cx = p.x[current], cy = p.y[current];
  const double a = p.x[g] - cx, b = p.y[g] - cy;
  const double cornerU = (b >= 0.0 ? box.maxX : box.minX) - cx;
  const double cornerV = (a >= 0.0 ? box.minY : box.maxY) - cy;
  const double greatest = cornerU * b - cornerV * a;
  const double reachX = std::max(std::fabs(box.minX - cx), std::fabs(box.maxX - cx));
  const double reachY = std::max(std::fabs(box.minY - cy), std::fabs(box.maxY - cy));
  const double bound = reachX * std::fabs(b) + reachY * std::fabs(a) + 2.0 * (reachX * reachY);
  if (!(bound >= kEstimateFloor && bound <= kEstimateCeiling)) return false;
  return greatest < -(kEstimateMargin * bound);
}
