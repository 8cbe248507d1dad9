// The convexity test on a polygon given by its vertices in order: every
// turn from one edge to the next must bend the same way.
#pragma once

#include <cstdint>

#include "textfiles/point_list.h"

// Slot n+1 holds the closing copy of vertex 1, so one slot is kept free.
constexpr int32_t kMaxVertices = kPointCapacity - 1;

struct ConvexityCheck {
  PointList vertices;             // count at most kMaxVertices
  double dx[kPointCapacity + 1];  // edge i runs from vertex i to vertex i+1
  double dy[kPointCapacity + 1];
  double turn;
  int32_t nonNegativeTurns;
};

// Closes the polygon, forms its edges and counts the turns that are zero
// or positive. Infinite coordinates that make a turn undefined stop the
// run with 207; an edge or turn beyond the double range with 205.
void CountTurns(ConvexityCheck& check);

// True when all turns are zero or positive, or all strictly negative.
bool IsConvex(const ConvexityCheck& check);

// Gives pelvane2's storage the zeros a process starts with, for a host
// that runs it again in the same thread.
void ClearPelvane2Storage();

// pelvane2's main block: 0 after answering --help or --version, otherwise
// the run ends through FinishRun and it never returns.
int Pelvane2Main(int argc, const char* const* argv);
