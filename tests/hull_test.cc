// The gift wrap in general position against an independent hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "hull/hull.h"

namespace {

using Point = std::pair<int64_t, int64_t>;

int64_t Cross(const Point& o, const Point& a, const Point& b) {
  return (a.first - o.first) * (b.second - o.second) -
         (a.second - o.second) * (b.first - o.first);
}

// Andrew's monotone chain: the corners counter-clockwise from the lowest
// of the leftmost points.
std::vector<Point> MonotoneChain(std::vector<Point> points) {
  std::sort(points.begin(), points.end());
  std::vector<Point> hull(2 * points.size());
  size_t k = 0;
  for (const Point& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  return hull;
}

bool InGeneralPosition(const std::vector<Point>& points) {
  for (size_t a = 0; a < points.size(); ++a)
    for (size_t b = a + 1; b < points.size(); ++b) {
      if (points[a] == points[b]) return false;
      for (size_t c = b + 1; c < points.size(); ++c)
        if (Cross(points[a], points[b], points[c]) == 0) return false;
    }
  return true;
}

std::vector<Point> RandomPointSet(std::mt19937_64& random) {
  std::uniform_int_distribution<int> size(3, 40);
  std::uniform_int_distribution<int64_t> coordinate(-1000, 1000);
  for (;;) {
    std::vector<Point> points(size(random));
    for (Point& p : points) p = {coordinate(random), coordinate(random)};
    if (InGeneralPosition(points)) return points;
  }
}

TEST(FindHull, GeneralPositionGivesTheCornersCounterClockwiseFromTheLeftmost) {
  std::mt19937_64 random(4242);
  for (int set = 0; set < 300; ++set) {
    std::vector<Point> points = RandomPointSet(random);
    GiftWrap wrap{};
    wrap.points.count = static_cast<int32_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      wrap.points.x[i + 1] = static_cast<double>(points[i].first);
      wrap.points.y[i + 1] = static_cast<double>(points[i].second);
    }
    FindHull(wrap);

    std::vector<Point> expected = MonotoneChain(points);
    // The walk starts at the first leftmost point of the input.
    auto leftmost = std::min_element(points.begin(), points.end(), [](auto& a, auto& b) {
      return a.first < b.first;
    });
    std::rotate(expected.begin(), std::find(expected.begin(), expected.end(), *leftmost),
                expected.end());
    std::vector<Point> found;
    for (int32_t t = 1; t <= wrap.hullSize; ++t) {
      int32_t p = wrap.hullOrder[t];
      ASSERT_EQ(wrap.hullPosition[p], t);
      found.push_back(points[p - 1]);
    }
    ASSERT_EQ(found, expected) << "set " << set;
  }
}

}  // namespace

namespace {

// Point sets where the shortcuts could matter: small grids full of
// duplicates and collinear triples, points on a few lines, flat reals,
// points almost on one line whose side values hang on the rounding,
// circles in any order (every point on the hull) with some copies, and
// magnitudes far apart.
GiftWrap RandomWrap(std::mt19937_64& random, int kind) {
  std::uniform_int_distribution<int> size(0, 100), grid(0, 4), line(-3, 3), order(0, 2);
  std::uniform_real_distribution<double> real(-1e6, 1e6), unit(0.0, 1.0);
  std::uniform_int_distribution<int> scale(-300, 300);
  GiftWrap wrap{};
  wrap.points.count = size(random);
  const double slope = real(random) * 1e-6, offset = real(random);
  const int circleOrder = order(random);
  for (int32_t i = 1; i <= wrap.points.count; ++i) {
    double x, y;
    switch (kind) {
      case 0:
        x = grid(random);
        y = grid(random);
        break;
      case 1:
        x = line(random);
        y = (i % 3) * x + 0.5;
        break;
      case 2:
        x = real(random);
        y = real(random) * 1e-3;
        break;
      case 3:
        x = real(random);
        y = slope * x + offset;
        break;
      case 4: {
        double turn = circleOrder == 0 ? -i : circleOrder == 1 ? i : unit(random) * 100;
        if (i > 1 && unit(random) < 0.1) {  // a copy of an earlier point
          int32_t earlier = 1 + static_cast<int32_t>(unit(random) * (i - 1));
          x = wrap.points.x[earlier];
          y = wrap.points.y[earlier];
          break;
        }
        x = 1000.0 * std::cos(2.0 * M_PI * turn / wrap.points.count);
        y = 1000.0 * std::sin(2.0 * M_PI * turn / wrap.points.count);
        break;
      }
      default:
        x = std::ldexp(real(random), scale(random));
        y = std::ldexp(real(random), scale(random));
    }
    wrap.points.x[i] = x;
    wrap.points.y[i] = y;
  }
  return wrap;
}

constexpr int kPointSetKinds = 6;

TEST(FindHull, AgreesWithCountingEverySide) {
  std::mt19937_64 random(6);
  for (int set = 0; set < 300 * kPointSetKinds; ++set) {
    GiftWrap fast = RandomWrap(random, set % kPointSetKinds);
    GiftWrap plain = fast;
    FindHull(fast);
    FindHullCountingEverySide(plain);
    if (fast.points.count >= 2) {  // the search looks at every point once
      std::vector<int32_t> looked(fast.member, fast.member + fast.groupStart[fast.groupCount]);
      std::sort(looked.begin(), looked.end());
      std::vector<int32_t> every(static_cast<size_t>(fast.points.count));
      std::iota(every.begin(), every.end(), 1);
      ASSERT_EQ(looked, every) << "set " << set;
    }
    ASSERT_EQ(fast.hullSize, plain.hullSize) << "set " << set;
    for (int32_t t = 1; t <= plain.hullSize; ++t)
      ASSERT_EQ(fast.hullOrder[t], plain.hullOrder[t]) << "set " << set;
  }
}

}  // namespace
