// The gift wrap in general position against an independent hull.
#include "hull/hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/plain_geometry.h"

namespace {

using Point = std::pair<int64_t, int64_t>;

int64_t Cross(const Point& o, const Point& a, const Point& b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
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
    auto leftmost = std::min_element(points.begin(), points.end(),
                                     [](auto& a, auto& b) { return a.first < b.first; });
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
// circles in any order (every point on the hull) with some copies,
// magnitudes far apart, and large points just off one line.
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
      case 5:
        x = std::ldexp(real(random), scale(random));
        y = std::ldexp(real(random), scale(random));
        break;
      default: {
        // Large integers a few units off one line: side values so small
        // beside their products that the rounding decides their sign.
        double step = std::floor(unit(random) * 1e6);
        x = 30011.0 * step + grid(random) - 2;
        y = 17021.0 * step + grid(random) - 2 + 1e10;
      }
    }
    wrap.points.x[i] = x;
    wrap.points.y[i] = y;
  }
  return wrap;
}

std::vector<int32_t> HullOf(const GiftWrap& wrap) {
  return std::vector<int32_t>(wrap.hullOrder + 1, wrap.hullOrder + 1 + wrap.hullSize);
}

// From (0,0), the edge to (2^65, 1) has (1,0) exactly on its right, but
// 1 - 2^65 rounds to -2^65 (a tie, to even), so both rounded products are
// -2^65 and the side value is zero: the far points are accepted. Passing
// them over as a run on the exact side would refuse them; so would any
// margin much below 2^-66, the exact side against the products' bound.
TEST(FindHull, RoundingDecidesOverTheExactSide) {
  GiftWrap wrap{};
  wrap.points.count = 10;
  for (int32_t i = 1; i <= 8; ++i) {
    wrap.points.x[i] = 0x1p65;
    wrap.points.y[i] = 1.0;
  }
  wrap.points.x[10] = 1.0;  // point 9 is the origin
  GiftWrap plain = wrap;
  FindHull(wrap);
  FindHullCountingEverySide(plain);
  const std::vector<int32_t> expected = {9, 1, 2, 3, 4, 5, 6, 7, 8};
  auto hullOf = [](const GiftWrap& w) {
    return std::vector<int32_t>(w.hullOrder + 1, w.hullOrder + 1 + w.hullSize);
  };
  EXPECT_EQ(PlainGiftWrap(wrap.points), expected);
  EXPECT_EQ(hullOf(plain), expected);
  EXPECT_EQ(hullOf(wrap), expected);
}

// Inputs that bring a double estimate's error close to its budget, each
// pinning the margin the estimate needs. Three points c, i and g lie
// exactly on the line through the origin along (p, q): each is m 2^e (p, q),
// exact while m p and m q stay below 2^53. c's bits below the ulps of i and
// g (for the filter, c's below i's and i's below g's) make the four
// differences round by nearly half an ulp each, the way that moves the two
// products apart, and the products round apart by nearly half an ulp too:
// the estimate errs by nearly three ulps of the products, while the side
// value is exactly 0 and the extended test decides by its own roundings.
// Found by a search over such lines (the low bits of c's and i's m solved
// for the differences' roundings, the high bits and g's m tried at random
// for the products'), each verdict checked with exact rationals. "Fails
// below" is the margin, in d = 2^-53, under which a case gives a wrong
// hull (checked by lowering the margin in the code); no input can fail at
// 3.03 d or more (see the budgets in hull/right_search.h).
struct MarginCase {
  const char* what;
  double p, q;
  double mc, mi, mg;  // c = mc (p, q), i = mi 2^ei (p, q), g = mg 2^eg (p, q)
  int ei, eg;
  // The run skip's layout: i and seven copies fill the first run, so that
  // its box is i alone, and c and g follow in the next; else c, i, g.
  bool runOfCopies;
  // Whether the counting test accepts i right after c.
  bool iFollowsC;
};

const MarginCase kMarginCases[] = {
    // The filter takes g to lie right of the edge from c to i, which in
    // the extended test it does not: i would be refused. Fails below 2.959 d.
    {"filter, wrongly right", 12513, 12547, -154399, 362135313183, 361648273600, 20, 40, false,
     true},
    // The filter takes g not to lie right of the edge from c to i, which
    // it does, just: i would be accepted. Fails below 2.990 d.
    {"filter, wrongly not right", 13391, 13405, -299554, 336528183842, 336850912485, 20, 40, false,
     false},
    // The run skip takes g to lie right of the edge from c to i, which it
    // does not: i's run would be passed over. Fails below 2.969 d.
    {"run skip", 9225, 9251, -253692253013, 489921142846, 489637059928, 30, 40, true, true},
};

TEST(FindHull, DoubleEstimatesHoldAtTheEdgeOfTheirBudgets) {
  for (const MarginCase& k : kMarginCases) {
    auto on = [&k](double m, int e) {
      return std::make_pair(std::ldexp(m * k.p, e), std::ldexp(m * k.q, e));
    };
    const auto c = on(k.mc, 0), i = on(k.mi, k.ei), g = on(k.mg, k.eg);
    const std::pair<double, double> top = {0.0, 2.0 * g.second};  // so the hull is not flat
    std::vector<std::pair<double, double>> points = {c, i, g, top};
    if (k.runOfCopies) points = {i, i, i, i, i, i, i, i, c, g, top};
    GiftWrap wrap{};
    wrap.points.count = static_cast<int32_t>(points.size());
    for (size_t n = 0; n < points.size(); ++n) {
      wrap.points.x[n + 1] = points[n].first;
      wrap.points.y[n + 1] = points[n].second;
    }
    GiftWrap plain = wrap;
    FindHull(wrap);
    FindHullCountingEverySide(plain);
    auto hullOf = [](const GiftWrap& w) {
      return std::vector<int32_t>(w.hullOrder + 1, w.hullOrder + 1 + w.hullSize);
    };
    const std::vector<int32_t> counted = hullOf(plain);
    const int32_t cAt = k.runOfCopies ? 9 : 1, iAt = k.runOfCopies ? 1 : 2;
    ASSERT_GE(counted.size(), 2u) << k.what;
    EXPECT_EQ(counted[0], cAt) << k.what;
    EXPECT_EQ(counted[1] == iAt, k.iFollowsC) << k.what;
    EXPECT_EQ(hullOf(wrap), counted) << k.what;
    EXPECT_EQ(PlainGiftWrap(wrap.points), counted) << k.what;
  }
}

constexpr int kPointSetKinds = 7;

// Both builds of the wrap against the plain one written from the rules,
// which shares none of their code.
TEST(FindHull, AgreesWithCountingEverySideAndThePlainWrap) {
  std::mt19937_64 random(6);
  for (int set = 0; set < 300 * kPointSetKinds; ++set) {
    GiftWrap fast = RandomWrap(random, set % kPointSetKinds);
    GiftWrap counting = fast;
    const std::optional<std::vector<int32_t>> plain = PlainGiftWrap(fast.points);
    ASSERT_TRUE(plain.has_value()) << "set " << set;
    FindHull(fast);
    FindHullCountingEverySide(counting);
    ASSERT_EQ(HullOf(fast), *plain) << "set " << set;
    ASSERT_EQ(HullOf(counting), *plain) << "set " << set;
  }
}

}  // namespace
