// The pair of 64-bit words the software arithmetic falls back on, against
// the compiler's 128-bit integer, operation by operation, on words built
// from the 32-bit halves where carries, digit estimates and shifts turn:
// a fault shows here with its operands before it shows in a result.
#include "arithmetic/wide_integer.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

namespace {

#if defined(__SIZEOF_INT128__)

using soft_extended::NativeWide;
using soft_extended::WideWords;

constexpr int kPairs = 400000;

class EdgeWords {
 public:
  explicit EdgeWords(uint64_t seed) : random_(seed) {}

  uint64_t Word() { return Half() << 32 | Half(); }
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }

 private:
  // Half the time a half where something turns, else any.
  uint64_t Half() {
    constexpr uint64_t kEdges[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    constexpr int kEdgeCount = sizeof kEdges / sizeof kEdges[0];
    const int pick = Below(2 * kEdgeCount);
    return pick < kEdgeCount ? kEdges[pick] : random_() & 0xFFFFFFFF;
  }

  std::mt19937_64 random_;
};

template <typename Wide>
std::pair<uint64_t, uint64_t> Words(Wide value) {
  return {value.High(), value.Low()};
}

TEST(WideWords, AgreeWithTheNativeIntegerOnEveryOperation) {
  EdgeWords words(1515);
  for (int i = 0; i < kPairs; ++i) {
    const uint64_t high = words.Word(), low = words.Word(), other = words.Word();
    const WideWords portable = WideWords::Of(high, low);
    const NativeWide native = NativeWide::Of(high, low);
    SCOPED_TRACE(testing::Message() << std::hex << high << ":" << low << ", " << other);

    EXPECT_EQ(Words(WideWords::Product(high, other)), Words(NativeWide::Product(high, other)));
    EXPECT_EQ(portable.LeadingZeros(), native.LeadingZeros());
    const int left = words.Below(128), right = 1 + words.Below(127);
    EXPECT_EQ(Words(portable.ShiftedLeft(left)), Words(native.ShiftedLeft(left))) << left;
    EXPECT_EQ(Words(portable.ShiftedRightJam(right)), Words(native.ShiftedRightJam(right)))
        << right;
    const WideWords portableOther = WideWords::Of(high, other);
    const NativeWide nativeOther = NativeWide::Of(high, other);
    EXPECT_EQ(portable < portableOther, native < nativeOther);
    EXPECT_EQ(portable == portableOther, native == nativeOther);

    // The quotient must fit in 64 bits: the high word below the divisor.
    const uint64_t divisor = other != 0 ? other : 1;
    const uint64_t reducedHigh = high % divisor;
    uint64_t portableRemainder = 0, nativeRemainder = 0;
    const uint64_t portableQuotient =
        WideWords::Of(reducedHigh, low).DividedBy(divisor, portableRemainder);
    const uint64_t nativeQuotient =
        NativeWide::Of(reducedHigh, low).DividedBy(divisor, nativeRemainder);
    EXPECT_EQ(portableQuotient, nativeQuotient) << std::hex << reducedHigh << " / " << divisor;
    EXPECT_EQ(portableRemainder, nativeRemainder) << std::hex << reducedHigh << " / " << divisor;
    if (HasFailure()) break;
  }
}

// Where a digit estimate's correction carries the rest past 32 bits and
// must stop: one step further would shift the rest's top bit out.
TEST(WideWords, DigitCorrectionStopsWhenTheRestOutgrowsAHalf) {
  struct Division {
    uint64_t high, low, divisor;
  };
  const Division divisions[] = {
      {0xFFFFFFFF00000001, 0, 0xFFFFFFFF00000002},
      {0xFFFFFFFF00000001, ~uint64_t{0}, 0xFFFFFFFFFFFFFFFF},
      {0x7FFFFFFF80000000, 0x8000000012345678, 0x7FFFFFFF80000001},  // shifted by one first
  };
  for (const Division& d : divisions) {
    uint64_t portableRemainder = 0, nativeRemainder = 0;
    EXPECT_EQ(WideWords::Of(d.high, d.low).DividedBy(d.divisor, portableRemainder),
              NativeWide::Of(d.high, d.low).DividedBy(d.divisor, nativeRemainder))
        << std::hex << d.high << ":" << d.low << " / " << d.divisor;
    EXPECT_EQ(portableRemainder, nativeRemainder);
  }
}

#else

TEST(WideWords, NeedTheNativeIntegerToCompareWith) {
  GTEST_SKIP() << "no 128-bit integer on this machine to compare the pairs of words with";
}

#endif

}  // namespace
