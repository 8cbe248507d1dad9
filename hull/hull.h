// The convex hull by gift wrapping: from the leftmost point, each pass
// scans the points in input order and accepts a candidate when no point
// lies strictly right of the edge from the current point to it.
#pragma once

#include <cstdint>

#include "textfiles/point_list.h"

struct GiftWrap {
  PointList points;
  // The accepted points in traversal order, entries 1 to hullSize.
  int32_t hullOrder[kPointCapacity + 1];
  // Per point: 0 while it is off the hull, else its place in hullOrder.
  int32_t hullPosition[kPointCapacity + 1];
  int32_t hullSize;
  int32_t current;
  double minX;
  bool acceptedInPass;
};

// The wrap's start: the point of least x; of several, the first in input
// order (y plays no part). points.count must be at least 1.
int32_t StartOfWrap(const PointList& points);

// Finds the hull of wrap.points (count at most kPointCapacity). Infinite
// coordinates among two or more points stop the run with 207.
void FindHull(GiftWrap& wrap);

// The same hull with every side value of every candidate test formed and
// counted; FindHull must agree with it on every input.
void FindHullCountingEverySide(GiftWrap& wrap);

// The whole run after start-up: reads inputName, finds the hull, writes
// one line per hull point to outputName and ends the run.
[[noreturn]] void RunHullSolver(const char* inputName, const char* outputName);

// Gives RunHullSolver's storage the zeros a process starts with, for a
// host that runs it again in the same thread (it counts on them: a point
// is off the hull while its hullPosition is 0).
void ClearHullSolverStorage();

// The main blocks of tarvel (console report) and tarvelw (windowed
// report): 0 after answering --help or --version, otherwise the run ends
// through FinishRun and they never return.
int TarvelMain(int argc, const char* const* argv);
int TarvelwMain(int argc, const char* const* argv);
