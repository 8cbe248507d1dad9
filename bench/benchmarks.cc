// The pieces of a run, one at a time: the extended operations, number
// reading, number text, the hull on its worst case and the convexity pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "arithmetic/extended.h"
#include "convexity/convexity.h"
#include "hull/hull.h"
#include "textfiles/fixed_text.h"
#include "textfiles/number_text.h"

namespace {

// 99 points on a circle, listed clockwise: every hull pass accepts one.
template <typename Points>
void FillClockwiseCircle(Points& points, int32_t count) {
  points.count = count;
  for (int32_t i = 1; i <= count; ++i) {
    double angle = -2.0 * M_PI * (i - 1) / count;
    points.x[i] = 1000.0 * std::cos(angle);
    points.y[i] = 1000.0 * std::sin(angle);
  }
}

// Operands of the extended operations: random significands and signs and
// exponents a few places apart, so that which addend is larger, the
// alignment and the rounding vary from one pair to the next as they do in
// the hull; all normal, as nearly every operand of the programs is.
constexpr int kOperandPairs = 1024;

struct OperandPairs {
  Extended a[kOperandPairs], b[kOperandPairs];
};

const OperandPairs& RandomOperandPairs() {
  static OperandPairs pairs;
  std::mt19937_64 random(11);
  auto operand = [&random] {
    const uint16_t sign = (random() & 1) != 0 ? kSignField : 0;
    const int field = kExponentBias + static_cast<int>(random() % 9) - 4;
    return ExtendedFromFields(static_cast<uint16_t>(sign | field), random() | kIntegerBit);
  };
  for (int i = 0; i < kOperandPairs; ++i) {
    pairs.a[i] = operand();
    pairs.b[i] = operand();
  }
  return pairs;
}

Extended Sum(Extended a, Extended b) { return a + b; }
Extended Product(Extended a, Extended b) { return a * b; }
Extended Quotient(Extended a, Extended b) { return a / b; }
// The comparison's answer as a value, so that it has the same form.
Extended Lesser(Extended a, Extended b) { return a < b ? a : b; }

template <Extended (*kOperation)(Extended, Extended)>
void ExtendedOperation(benchmark::State& state) {
  const OperandPairs& pairs = RandomOperandPairs();
  for (auto _ : state) {
    // Folded into one word: a store of every result would cost more than
    // some of the operations.
    uint64_t folded = 0;
    for (int i = 0; i < kOperandPairs; ++i)
      folded ^= SignificandBits(kOperation(pairs.a[i], pairs.b[i]));
    benchmark::DoNotOptimize(folded);
  }
  state.SetItemsProcessed(state.iterations() * kOperandPairs);
}
BENCHMARK(ExtendedOperation<Sum>);
BENCHMARK(ExtendedOperation<Product>);
BENCHMARK(ExtendedOperation<Quotient>);
BENCHMARK(ExtendedOperation<Lesser>);

void RealFromTextOf(benchmark::State& state, const char* text) {
  int length = static_cast<int>(strlen(text));
  for (auto _ : state) {
    Extended value;
    benchmark::DoNotOptimize(RealFromText(text, length, value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(RealFromTextOf, Short, "-123.456");
BENCHMARK_CAPTURE(RealFromTextOf, SixtyFourBytes,
                  "1234567890123456789012345678901234567890.12345678901234567890e-5");

void IntegerFromTextOf(benchmark::State& state) {
  for (auto _ : state) {
    int32_t value;
    benchmark::DoNotOptimize(IntegerFromText("2147483647", 10, value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(IntegerFromTextOf);

void FormatFixedOf(benchmark::State& state, double value, int32_t decimals) {
  for (auto _ : state) benchmark::DoNotOptimize(FormatFixed(value, 2, decimals));
}
BENCHMARK_CAPTURE(FormatFixedOf, Coordinate, -707.1067811865476, 2);
BENCHMARK_CAPTURE(FormatFixedOf, Large, 1.2345e30, 2);
BENCHMARK_CAPTURE(FormatFixedOf, Exponent, 3.7e300, 2);

// The points are made once, so that only the hull body is timed.
void TimeHullOf(benchmark::State& state, const PointList& points, void (*find)(GiftWrap&)) {
  static GiftWrap wrap;
  for (auto _ : state) {
    wrap = GiftWrap{};
    wrap.points = points;
    find(wrap);
    benchmark::DoNotOptimize(wrap.hullSize);
  }
}

void FindHullOnClockwiseCircle(benchmark::State& state, void (*find)(GiftWrap&)) {
  static PointList circle;
  FillClockwiseCircle(circle, 99);
  TimeHullOf(state, circle, find);
}
BENCHMARK_CAPTURE(FindHullOnClockwiseCircle, FindHull, FindHull);
BENCHMARK_CAPTURE(FindHullOnClockwiseCircle, CountingEverySide, FindHullCountingEverySide);

// A typical input beside the worst case: 99 points scattered in a square,
// about a dozen on the hull.
void FindHullOnScatteredPoints(benchmark::State& state) {
  static PointList scattered;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
  scattered.count = 99;
  for (int32_t i = 1; i <= 99; ++i) {
    scattered.x[i] = coordinate(random);
    scattered.y[i] = coordinate(random);
  }
  TimeHullOf(state, scattered, FindHull);
}
BENCHMARK(FindHullOnScatteredPoints);

void CountTurnsOnClockwiseCircle(benchmark::State& state) {
  static ConvexityCheck check;
  static PointList circle;
  FillClockwiseCircle(circle, 99);
  for (auto _ : state) {
    check = ConvexityCheck{};
    check.vertices = circle;
    CountTurns(check);
    benchmark::DoNotOptimize(IsConvex(check));
  }
}
BENCHMARK(CountTurnsOnClockwiseCircle);

}  // namespace

BENCHMARK_MAIN();
