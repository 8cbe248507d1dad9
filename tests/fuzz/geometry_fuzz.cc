// Arbitrary point lists through the gift wrap and the convexity test:
// no access outside the arrays, the hull's bookkeeping stays whole, and
// the hull is the one found by counting every side value and the one
// of the plain wrap; the turns and the verdict are the plain count's.
#include <algorithm>
#include <cmath>

#include "convexity/convexity.h"
#include "hull/hull.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/plain_geometry.h"

namespace {

// Byte 0 is the count (as a signed byte), then 16 bytes per point: x and
// y, each a little-endian double.
void FillPoints(PointList& points, const uint8_t* data, size_t size, int32_t capacity) {
  points = PointList{};
  if (size == 0) return;
  points.count = std::min<int32_t>(static_cast<int8_t>(data[0]), capacity);
  for (int32_t i = 1; i <= std::max(points.count, 0); ++i) {
    size_t at = 1 + static_cast<size_t>(i - 1) * 16;
    if (at + 16 > size) break;
    points.x[i] = LittleEndianDoubleAt(data + at);
    points.y[i] = LittleEndianDoubleAt(data + at + 8);
  }
}

void CheckHullBookkeeping(const GiftWrap& wrap) {
  int32_t slots = std::max(wrap.points.count, 1);
  FUZZ_CHECK(wrap.hullSize >= 1 && wrap.hullSize <= slots);
  int32_t onHull = 0;
  for (int32_t p = 1; p <= kPointCapacity; ++p) {
    if (wrap.hullPosition[p] == 0) continue;
    ++onHull;
    FUZZ_CHECK(p <= slots);
    FUZZ_CHECK(wrap.hullPosition[p] <= wrap.hullSize);
    FUZZ_CHECK(wrap.hullOrder[wrap.hullPosition[p]] == p);
  }
  FUZZ_CHECK(onHull == wrap.hullSize);
}

// The reading never stores a NaN; the arrays here can hold one.
bool HoldsANumberEverywhere(const PointList& points) {
  for (int32_t i = 1; i <= kPointCapacity; ++i)
    if (std::isnan(points.x[i]) || std::isnan(points.y[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  static GiftWrap wrap, plain;
  wrap = GiftWrap{};
  FillPoints(wrap.points, data, size, kPointCapacity);
  plain = wrap;
  const bool readable = HoldsANumberEverywhere(wrap.points);
  std::optional<std::vector<int32_t>> reference;
  if (readable) reference = PlainGiftWrap(wrap.points);
  bool plainStopped = false;
  try {
    FindHullCountingEverySide(plain);
  } catch (const RunStopped& stop) {
    CheckStopIsOneOf(stop, {kInvalidOperation});
    plainStopped = true;
  }
  try {
    FindHull(wrap);
    FUZZ_CHECK(!plainStopped);
    CheckHullBookkeeping(wrap);
    FUZZ_CHECK(wrap.hullSize == plain.hullSize);
    FUZZ_CHECK(
        std::equal(wrap.hullOrder + 1, wrap.hullOrder + 1 + wrap.hullSize, plain.hullOrder + 1));
    if (readable) {
      FUZZ_CHECK(reference.has_value());
      FUZZ_CHECK(std::vector<int32_t>(wrap.hullOrder + 1, wrap.hullOrder + 1 + wrap.hullSize) ==
                 *reference);
    }
  } catch (const RunStopped& stop) {
    CheckStopIsOneOf(stop, {kInvalidOperation});
    FUZZ_CHECK(plainStopped);
    FUZZ_CHECK(!readable || !reference.has_value());
  }

  static ConvexityCheck check;
  check = ConvexityCheck{};
  FillPoints(check.vertices, data, size, kMaxVertices);
  try {
    CountTurns(check);
    int32_t turns = std::max(check.vertices.count, 0);
    FUZZ_CHECK(check.nonNegativeTurns >= 0 && check.nonNegativeTurns <= turns);
    if (HoldsANumberEverywhere(check.vertices))
      FUZZ_CHECK(check.nonNegativeTurns == PlainNonNegativeTurns(check.vertices));
    FUZZ_CHECK(IsConvex(check) == (check.nonNegativeTurns == turns || check.nonNegativeTurns == 0));
  } catch (const RunStopped& stop) {
    CheckStopIsOneOf(stop, {kInvalidOperation, kFloatOverflow});
  }
  return 0;
}
