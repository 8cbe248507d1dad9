// The candidate test when every coordinate is finite. No side value can
// fault then, and only whether some point lies strictly right of the
// candidate's edge matters, so the test may end at the first such point
// and look in any order, and a pass may pass over candidates that are sure
// to fail. What is decided here is how soon the answer is found, never
// the answer.
#pragma once

#include <cstdint>

#include "datafiles/extended.h"
#include "datafiles/point_list.h"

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
  // or 0; the likeliest point right of any other candidate's edge.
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

// j lies strictly right of the edge from the current point to the
// candidate (ix, iy), whose direction is (edgeX, edgeY). A side value is
// negative exactly when its first product is below its second: with
// gradual underflow the rounded difference of two extended values is
// zero only when they are equal. For the candidate and the current point
// the two products are equal, so neither needs leaving out.
inline bool IsRightOfEdge(const PointList& p, Extended ix, Extended iy, Extended edgeX,
                          Extended edgeY, int32_t j) {
  return edgeX * (p.y[j] - iy) < (p.x[j] - ix) * edgeY;
}

inline bool RightSearch::Accepts(int32_t current, int32_t candidate) {
  return !SomePointLiesRightOf(current, candidate);
}

// Whether a point of the box could lie right of the edge, in the rounded
// test of IsRightOfEdge. Rounding is monotone: over the box, the rounded
// first product edgeX (y - iy) is least at the box's bottom when edgeX >= 0
// (else its top), and the rounded second product (x - ix) edgeY greatest at
// its right edge when edgeY >= 0 (else its left), each formed exactly as
// for a point there. When even that least first product is not below that
// greatest second one, no point of the box is right of the edge. Nothing
// is estimated, so no rounding margin is needed.
inline bool BoxMayReachRight(Extended ix, Extended iy, Extended edgeX, Extended edgeY,
                             const PointBox& box) {
  const double lowestY = edgeX >= 0.0 ? box.minY : box.maxY;
  const double farthestX = edgeY >= 0.0 ? box.maxX : box.minX;
  return edgeX * (lowestY - iy) < (farthestX - ix) * edgeY;
}

// Looked at first are the point after the current one on the guessed
// hull, which lies right of every other candidate's edge, and the point
// found last time; then the groups that may hold one.
inline bool RightSearch::SomePointLiesRightOf(int32_t current, int32_t candidate) {
  const PointList& p = *points_;
  const Extended ix = p.x[candidate], iy = p.y[candidate];
  const Extended edgeX = ix - p.x[current], edgeY = iy - p.y[current];
  const int32_t guess = likelyNext_[current];
  if (guess != 0 && IsRightOfEdge(p, ix, iy, edgeX, edgeY, guess)) return true;
  if (IsRightOfEdge(p, ix, iy, edgeX, edgeY, lastRightPoint_)) return true;
  for (int32_t g = 0; g < groupCount_; ++g) {
    if (!BoxMayReachRight(ix, iy, edgeX, edgeY, groupBox_[g])) continue;
    for (int32_t m = groupStart_[g]; m < groupStart_[g + 1]; ++m) {
      if (IsRightOfEdge(p, ix, iy, edgeX, edgeY, member_[m])) {
        lastRightPoint_ = member_[m];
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

// The margin by which the guessed point must lie right of a whole run
// (see the budget below).
inline constexpr double kRunMargin = 0x1p-50;

// Whether the guessed next point g lies right of the edge from the
// current point c to every candidate of the run, in the rounded test of
// IsRightOfEdge, so that every candidate of the run is refused.
//
// Let u = x - cx and v = y - cy for a candidate (x, y) of the run's box,
// a = gx - cx and b = gy - cy. The test compares the rounded products
// P1 = u (gy - y) and P2 = (gx - x) v; exactly, P1 - P2 = S = u b - v a,
// which is linear in the candidate. e = 2^-64 is the unit roundoff.
//
//  0. Every operand is a finite double or a difference of two, so no step
//     overflows the extended range, and a non-zero product is at least
//     2^-2148, far above its underflow: every step below errs relatively.
//  1. The four differences u, v, gy - y and gx - x round once each: e.
//  2. The two products round once each: e. So each product is within
//     (1 + e)^3 - 1 < 3.01 e of its exact value, and the rounded P1 - P2
//     is within 3.01 e T of S, with T = |u| |gy - y| + |gx - x| |v|.
//  3. With Mx = max |box x - cx| and My = max |box y - cy| (the farthest
//     the box reaches from c along each axis), |gy - y| <= |b| + My and
//     |gx - x| <= |a| + Mx, so T <= B = Mx |b| + My |a| + 2 Mx My.
//  4. S is greatest over the box at the corner (X, Y) with X the box's
//     right edge when b >= 0 (else its left), Y its bottom when a >= 0
//     (else its top): S <= S* = (X - cx) b - (Y - cy) a. The signs of the
//     rounded a and b are the exact ones.
//  5. The computed corner value G rounds the two corner differences, a,
//     b, the two products and their difference: S* <= G / (1 + e) +
//     3.01 e B when G < 0 (the products' share as in step 2, bounded by
//     step 3; the last rounding is the division).
//  6. Sum: every candidate's rounded P1 - P2 is at most G / (1 + e) +
//     6.02 e B, which is negative once G < -6.03 e B.
//  7. B is computed from the rounded reaches, a and b, in at most five
//     rounded steps on any path, all of non-negative terms: the computed
//     bound is at least (1 - e)^5 B > (1 - 5.01 e) B.
//  8. The test is G < -m Bc with Bc the computed bound and m = 2^-50
//     (m Bc is exact, a power of two times a value far from underflow).
//     Since m (1 - 5.01 e) = 16384 e (1 - 5.01 e) exceeds the 6.03 e that
//     step 6 needs, the test is sound with a slack of about 2700 (2^11.4).
//
// With B = 0 every candidate sits on c, G is 0, and nothing is passed over,
// as it must not be: a copy of the current point is accepted.
inline bool RightSearch::GuessLiesRightOfEveryEdgeOfRun(int32_t current, int32_t run) const {
  const int32_t g = likelyNext_[current];
  if (g == 0) return false;
  const PointList& p = *points_;
  const PointBox& box = runBox_[run];
  const Extended cx = p.x[current], cy = p.y[current];
  const Extended a = p.x[g] - cx, b = p.y[g] - cy;
  const Extended cornerU = (b >= 0.0 ? box.maxX : box.minX) - cx;
  const Extended cornerV = (a >= 0.0 ? box.minY : box.maxY) - cy;
  const Extended greatest = cornerU * b - cornerV * a;
  const Extended reachX = std::max(AbsoluteValue(box.minX - cx), AbsoluteValue(box.maxX - cx));
  const Extended reachY = std::max(AbsoluteValue(box.minY - cy), AbsoluteValue(box.maxY - cy));
  const Extended bound =
      reachX * AbsoluteValue(b) + reachY * AbsoluteValue(a) + 2.0 * (reachX * reachY);
  return greatest < -(Extended(kRunMargin) * bound);
}
