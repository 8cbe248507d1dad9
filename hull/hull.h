// The convex hull by gift wrapping: from the leftmost point, each pass
// scans the points in input order and accepts a candidate when no point
// lies strictly right of the edge from the current point to it.
#pragma once

#include <cstdint>

#include "datafiles/point_list.h"

// Points per group of neighbours in the search for a point on the right.
constexpr int32_t kPointGroupSize = 8;
constexpr int32_t kMaxPointGroups = (kPointCapacity + kPointGroupSize - 1) / kPointGroupSize;

struct PointBox {
  double minX, maxX, minY, maxY;
};

struct GiftWrap {
  PointList points;
  // The accepted points in traversal order, entries 1 to hullSize.
  int32_t hullOrder[kPointCapacity + 1];
  // Per point: 0 while it is off the hull, else its place in hullOrder.
  int32_t hullPosition[kPointCapacity + 1];
  int32_t hullSize;
  int32_t current;
  double minX;
  int32_t rightCount;  // 0, or (with finite coordinates) at least 1
  bool acceptedInPass;
  // Where the last search for a point on the right found one; only the
  // order in which points are looked at depends on it.
  int32_t lastRightPoint;
  // Per point: the point a quicker hull method puts next after it
  // counter-clockwise, or 0. Looked at first, as the likeliest point on
  // the right of any other candidate; it decides nothing.
  int32_t likelyNext[kPointCapacity + 1];
  // Working space of that method: the points sorted by x, then y, and
  // the chain under construction.
  int32_t sorted[kPointCapacity + 1];
  int32_t chain[2 * kPointCapacity + 2];
  bool onChain[kPointCapacity + 1];
  // The points in groups of neighbours, each with its bounding box: the
  // search for a point on the right passes over a group whose box lies
  // wholly on the left. Group g is member[groupStart[g]] up to, not
  // including, member[groupStart[g + 1]].
  int32_t groupCount;
  int32_t groupStart[kMaxPointGroups + 1];
  int32_t member[kPointCapacity];
  PointBox groupBox[kMaxPointGroups];
  // The bounding box of each run of kPointGroupSize points in input order,
  // run r starting at point r * kPointGroupSize + 1: a pass passes over a
  // run when the guessed next point lies right of every candidate's edge.
  PointBox runBox[kMaxPointGroups];
  int32_t runOnHull[kMaxPointGroups];  // points of each run on the hull
};

// Finds the hull of wrap.points (count at most kPointCapacity). Infinite
// coordinates among two or more points stop the run with 207.
void FindHull(GiftWrap& wrap);

// The same hull with every side value of every candidate test formed and
// counted; FindHull must agree with it on every input.
void FindHullCountingEverySide(GiftWrap& wrap);

// The whole run after start-up: reads inputName, finds the hull, writes
// one line per hull point to outputName and ends the run.
[[noreturn]] void RunHullSolver(const char* inputName, const char* outputName);
