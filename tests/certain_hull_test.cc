// The hull beyond doubt against the plain gift wrap: where it answers, the
// answer must be the wrap's, and where a test of the wrap is in doubt it
// must leave the answer to the wrap.
#include "hull/certain_hull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "tests/plain_geometry.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

GiftWrap WrapOf(const Points& points) {
  GiftWrap wrap{};
  wrap.points.count = static_cast<int32_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    wrap.points.x[i + 1] = points[i].first;
    wrap.points.y[i + 1] = points[i].second;
  }
  return wrap;
}

std::vector<int32_t> HullOf(const GiftWrap& wrap) {
  return std::vector<int32_t>(wrap.hullOrder + 1, wrap.hullOrder + 1 + wrap.hullSize);
}

// Taken or left, FindHull gives the plain wrap's answer; returns whether
// the shortcut took it, after checking that it leaves a wrap it refuses
// as it found it.
bool TakenAsTheWrapWould(const Points& points, const char* what) {
  GiftWrap shortcut = WrapOf(points);
  const bool taken = FindHullBeyondDoubt(shortcut);
  const std::vector<int32_t> plain = *PlainGiftWrap(shortcut.points);
  if (taken) {
    EXPECT_EQ(HullOf(shortcut), plain) << what;
    for (int32_t t = 1; t <= shortcut.hullSize; ++t)
      EXPECT_EQ(shortcut.hullPosition[shortcut.hullOrder[t]], t) << what;
    EXPECT_EQ(shortcut.current, plain.back()) << what;
  } else {
    EXPECT_EQ(shortcut.hullSize, 0) << what;
    for (int32_t i = 1; i <= shortcut.points.count; ++i)
      EXPECT_EQ(shortcut.hullPosition[i], 0) << what;
  }
  GiftWrap whole = WrapOf(points);
  FindHull(whole);
  EXPECT_EQ(HullOf(whole), plain) << what;
  return taken;
}

Points Square(double side) { return {{side, 0}, {side, side}, {0, side}, {0, 0}}; }

// Points in the square's middle, enough for the ring of extremes to be
// used, all deep inside it (and inside the triangle below).
Points WithMiddle(Points points, double side) {
  for (int i = 0; i < 20; ++i) points.push_back({side * (0.3 + 0.02 * i), side * (0.6 - 0.01 * i)});
  return points;
}

struct LeftCase {
  const char* what;
  Points points;
};

TEST(FindHullBeyondDoubt, LeavesToTheWrapWhatIsInDoubt) {
  const double tiny = 0x1p-64, huge = 0x1p420, flat = 0x1p-420;
  Points copy = Square(1), onEdge = Square(1), inside = Square(1), outside = Square(1);
  copy.push_back({0, 0});
  onEdge.push_back({0.5, 0});
  inside.push_back({0.5, tiny});
  outside.push_back({0.5, -tiny});
  Points shortEdge = WithMiddle(Square(1), 1);
  shortEdge.push_back({1 - 0x1p-30, 1 + 0x1p-40});  // beside (1, 1), a hull edge too short
  const LeftCase cases[] = {
      {"two points", {{0, 0}, {1, 1}}},
      {"three on a line", {{0, 0}, {1, 1}, {2, 2}}},
      {"a line of points", {{0, 0}, {2, 2}, {1, 1}, {3, 3}, {0, 1}}},
      {"a copy of a corner", copy},
      {"a point on an edge", onEdge},
      {"a point 2^-64 inside an edge", inside},
      {"a point 2^-64 outside an edge", outside},
      {"beyond the window", {{huge, 0}, {huge, huge}, {0, huge}, {0, 0}}},
      {"a box too flat", {{1, 0}, {1, flat}, {0, flat}, {0, 0}}},
      {"a hull edge too short for the ring's depth", shortEdge},
  };
  for (const LeftCase& c : cases) EXPECT_FALSE(TakenAsTheWrapWould(c.points, c.what)) << c.what;
}

// The ring's depth at work. (0, 0), (1, 0.3) and (0.3, 1) are the ring
// and the exact hull; a point at x = 1.1 2^-32 beside (0, 0) lies inside
// the edge to (1, 0.3) by a side value of about 2^-75, surely left of the
// ring's edges but not deep. The wrap's test of it against that edge has products near
// 0.3 and finds it right, so the wrap strays from the exact hull: the
// shortcut must leave the point in and the answer to the wrap.
TEST(FindHullBeyondDoubt, LeavesToTheWrapAPointBesideARingCorner) {
  const double x = 1.1 * 0x1p-32;
  const Points points = WithMiddle({{0, 0}, {x, 0.3 * x + 0x1p-75}, {1, 0.3}, {0.3, 1}}, 1);
  EXPECT_NE(*PlainGiftWrap(WrapOf(points).points), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_FALSE(TakenAsTheWrapWould(points, "beside a ring corner"));
}

// The start is the first leftmost point in input order, wherever it falls
// in the guessed corners; given polygons either way round, from any point.
TEST(FindHullBeyondDoubt, TakesClearCasesFromTheWrapsStart) {
  const LeftCase cases[] = {
      {"the lower of two leftmost first", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"the upper of two leftmost first", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
      {"a triangle clockwise", {{0, 0}, {0, 2}, {3, 1}}},
      {"a triangle counter-clockwise", {{3, 1}, {0, 2}, {0, 0}}},
      {"the square's middle in the ring", WithMiddle(Square(8), 8)},
      {"a corner last", {{0.5, 0.4}, {0.2, 0.3}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
  };
  for (const LeftCase& c : cases) EXPECT_TRUE(TakenAsTheWrapWould(c.points, c.what)) << c.what;
}

// Random lists: scattered ones, at scales and offsets far apart, must be
// taken; circles in order either way round too; and convex polygons with
// points put just inside or outside an edge, 2^-20 to 2^-70 of the
// polygon's size away, are taken or left but always answered as the wrap.
TEST(FindHullBeyondDoubt, AgreesWithThePlainWrapOnRandomLists) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> size(3, kPointCapacity - 1), scale(-300, 300), depth(20, 70);
  int nearTaken = 0, nearLeft = 0;
  for (int set = 0; set < 3000; ++set) {
    const int n = size(random);
    const double unitScale = std::ldexp(1.0, scale(random));
    const double offset = set % 2 == 0 ? 0.0 : 1e3 * unitScale;
    Points points;
    const int kind = set % 3;
    if (kind == 0) {
      for (int i = 0; i < n; ++i)
        points.push_back({offset + unitScale * unit(random), unitScale * unit(random)});
      ASSERT_TRUE(TakenAsTheWrapWould(points, "scattered")) << "set " << set;
      continue;
    }
    const double turn = unit(random), way = set % 4 < 2 ? 1.0 : -1.0;
    for (int i = 0; i < n; ++i) {
      const double angle = turn + way * 2.0 * M_PI * i / n;
      points.push_back({offset + unitScale * std::cos(angle), unitScale * std::sin(angle)});
    }
    if (kind == 1) {
      ASSERT_TRUE(TakenAsTheWrapWould(points, "circle")) << "set " << set;
      continue;
    }
    // Beside the middle of the edge from point a to the next.
    const int a = static_cast<int>((unit(random) + 1.0) / 2.0 * (n - 1));
    const auto [ax, ay] = points[a];
    const auto [bx, by] = points[(a + 1) % n];
    const double away = std::ldexp(unitScale, -depth(random)) * (unit(random) < 0 ? -1 : 1);
    const double length = std::hypot(bx - ax, by - ay);
    const double inX = way * -(by - ay) / length, inY = way * (bx - ax) / length;
    points.insert(points.begin() + static_cast<int>(unit(random) > 0 ? 0 : points.size()),
                  {(ax + bx) / 2 + away * inX, (ay + by) / 2 + away * inY});
    (TakenAsTheWrapWould(points, "near an edge") ? nearTaken : nearLeft) += 1;
  }
  // Both ways out of the near cases were met.
  EXPECT_GT(nearTaken, 0);
  EXPECT_GT(nearLeft, 0);
}

}  // namespace
