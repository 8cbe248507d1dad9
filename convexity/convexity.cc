#include "convexity/convexity.h"

#include "arithmetic/extended.h"
#include "runframe/float_faults.h"

namespace {

void ClosePolygon(ConvexityCheck& check) {
  PointList& v = check.vertices;
  v.x[v.count + 1] = v.x[1];
  v.y[v.count + 1] = v.y[1];
}

// Differences in extended precision, each rounded once when stored.
void ComputeEdges(ConvexityCheck& check) {
  const PointList& v = check.vertices;
  for (int32_t i = 1; i <= v.count; ++i) {
    check.dx[i] = StoreDouble(static_cast<Extended>(v.x[i + 1]) - v.x[i]);
    check.dy[i] = StoreDouble(static_cast<Extended>(v.y[i + 1]) - v.y[i]);
  }
  check.dx[v.count + 1] = check.dx[1];
  check.dy[v.count + 1] = check.dy[1];
}

// The turn at vertex i+1 is the cross product of edges i and i+1; only
// its value rounded to double is compared.
void CountNonNegativeTurns(ConvexityCheck& check) {
  check.nonNegativeTurns = 0;
  for (int32_t i = 1; i <= check.vertices.count; ++i) {
    Extended product = static_cast<Extended>(check.dx[i]) * check.dy[i + 1];
    Extended crossed = static_cast<Extended>(check.dx[i + 1]) * check.dy[i];
    check.turn = StoreDouble(product - crossed);
    if (check.turn >= 0.0) ++check.nonNegativeTurns;
  }
}

}  // namespace

void CountTurns(ConvexityCheck& check) {
  check.nonNegativeTurns = 0;
  // A negative count has no closing slot and no turns: the verdict is yes.
  if (check.vertices.count < 0) return;
  ClosePolygon(check);
  ComputeEdges(check);
  CountNonNegativeTurns(check);
}

bool IsConvex(const ConvexityCheck& check) {
  return check.nonNegativeTurns == check.vertices.count || check.nonNegativeTurns == 0;
}
