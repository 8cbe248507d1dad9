// The hull and the turn count written plainly from their rules, with
// none of the programs' shortcuts and none of their code: the reference
// that FindHull and CountTurns are graded by.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "arithmetic/extended.h"
#include "textfiles/point_list.h"

// The accepted points in traversal order: from the first of the leftmost
// points, passes over the points in index order, each point off the hull
// accepted when no point lies strictly right of the line from the current
// point through it, by the side value formed in extended precision.
// Nothing when a side value has no defined result (an infinity against
// another, or times zero), where the programs stop.
inline std::optional<std::vector<int32_t>> PlainGiftWrap(const PointList& points) {
  const int32_t n = points.count;
  std::vector<Extended> x(static_cast<size_t>(std::max(n, 1)) + 1),
      y(static_cast<size_t>(std::max(n, 1)) + 1);
  for (int32_t i = 1; i <= std::max(n, 1); ++i) {
    x[static_cast<size_t>(i)] = points.x[i];
    y[static_cast<size_t>(i)] = points.y[i];
  }
  int32_t current = 1;
  for (int32_t i = 2; i <= n; ++i)
    if (points.x[i] < points.x[current]) current = i;
  std::vector<int32_t> order = {current};
  std::vector<bool> onHull(x.size());
  onHull[static_cast<size_t>(current)] = true;
  for (bool acceptedInPass = true; acceptedInPass;) {
    acceptedInPass = false;
    for (int32_t i = 1; i <= n; ++i) {
      const size_t at = static_cast<size_t>(i), c = static_cast<size_t>(current);
      if (onHull[at]) continue;
      // The candidate's two differences, the same for every j.
      const Extended along = x[at] - x[c], up = y[at] - y[c];
      int32_t right = 0;
      for (size_t j = 1; j <= static_cast<size_t>(n); ++j) {
        const Extended side = along * (y[j] - y[at]) - (x[j] - x[at]) * up;
        if (IsNotANumber(side)) return std::nullopt;
        if (side < 0.0) ++right;
      }
      if (right != 0) continue;
      current = i;
      onHull[at] = true;
      order.push_back(i);
      acceptedInPass = true;
    }
  }
  return order;
}

// The number of vertices whose turn is zero or positive: each edge's
// components rounded to double, each turn formed in extended precision
// from them and rounded to double. For a polygon on which the programs
// do not stop (no value beyond the double range, none undefined).
inline int32_t PlainNonNegativeTurns(const PointList& vertices) {
  const int32_t n = std::max(vertices.count, 0);
  std::vector<double> dx(static_cast<size_t>(n) + 2), dy(static_cast<size_t>(n) + 2);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t next = i == n ? 1 : i + 1;
    dx[static_cast<size_t>(i)] =
        RoundToDouble(static_cast<Extended>(vertices.x[next]) - vertices.x[i]);
    dy[static_cast<size_t>(i)] =
        RoundToDouble(static_cast<Extended>(vertices.y[next]) - vertices.y[i]);
  }
  int32_t nonNegative = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(i), next = i == n ? 1 : at + 1;
    const double turn = RoundToDouble(static_cast<Extended>(dx[at]) * dy[next] -
                                      static_cast<Extended>(dx[next]) * dy[at]);
    if (turn >= 0.0) ++nonNegative;
  }
  return nonNegative;
}
