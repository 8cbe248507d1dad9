// The software extended arithmetic against the x87 unit, bit for bit, on
// named hard cases and on millions of random operands that lean towards
// them. EXTENDED_BACKEND_OPERANDS sets the random operands per operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include "tests/backend_comparison.h"
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)

constexpr int64_t kDefaultOperands = 200000;
constexpr int kMismatchesShown = 10;

int64_t OperandsPerOperation() {
  const char* text = std::getenv("EXTENDED_BACKEND_OPERANDS");
  return text != nullptr ? std::atoll(text) : kDefaultOperands;
}

constexpr uint16_t kSign = kSignField;
constexpr uint16_t kOneField = kExponentBias;  // 1.0's exponent field
constexpr uint16_t kAllOnes = kExponentFieldAllOnes;

// Operands that lean towards where rounding and the special rules are
// hard: exponents at the ends of the extended and double ranges and near
// 1, significands that make exact results, ties and carries, and every
// odd encoding.
class HardOperands {
 public:
  explicit HardOperands(uint64_t seed) : random_(seed) {}

  Encoding Any() {
    const uint16_t sign = Chance(2) ? kSign : 0;
    switch (Below(40)) {
      case 0: return {sign, 0};                                              // zero
      case 1: return {static_cast<uint16_t>(sign | kAllOnes), kIntegerBit};  // infinity
      case 2: return {static_cast<uint16_t>(sign | kAllOnes), NaNSignificand()};
      case 3: return {sign, Significand() >> Below(64)};  // denormal, maybe pseudo
      case 4:                                             // unnormal, pseudo-infinity or pseudo-NaN
        return {static_cast<uint16_t>(sign | (Chance(2) ? kAllOnes : 1 + Below(kAllOnes - 1))),
                Significand() >> (1 + Below(63))};
      default: return {static_cast<uint16_t>(sign | Exponent()), Significand()};
    }
  }

  // A second operand made from the first, or not.
  Encoding PartnerOf(Operation operation, Encoding& a) {
    if (Chance(3) || !IsNormalEncoding(a)) return Any();
    Encoding b = Any();
    if (!IsNormalEncoding(b)) return b;
    const int fieldA = a.signAndExponent & kAllOnes;
    int field = fieldA;
    switch (Below(6)) {
      case 0:  // near in exponent: cancellation and carries
        field += Between(-2, 2);
        break;
      case 1:  // far below: alignment ties and sticky bits
        field -= Between(60, 68);
        break;
      case 2:  // the same magnitude, or one last place away
        b.significand = a.significand + static_cast<uint64_t>(Between(-2, 2));
        if ((b.significand & kIntegerBit) == 0) b.significand = a.significand;
        break;
      case 3:  // together the product or quotient lands at a range end
        field = ExponentForResultAt(operation, fieldA, EdgeExponent());
        break;
      case 4:  // significands whose product has 65 or 66 bits: ties
        SplitBitsForTie(a, b);
        break;
      default:  // near the reciprocal: a product just below or above 2
        b.significand = NearReciprocal(a.significand);
        break;
    }
    b.signAndExponent = static_cast<uint16_t>((b.signAndExponent & kSign) | Clamp(field));
    return b;
  }

  // Between -1 and 2^64, where truncation is defined.
  Encoding InTruncationRange() {
    const uint16_t sign = Chance(8) ? kSign : 0;
    if (sign != 0)
      return {static_cast<uint16_t>(sign | (kOneField - 1 - Below(70))), Significand()};
    if (Chance(16)) return {0, Significand() >> Below(64)};
    return {static_cast<uint16_t>(kOneField - 3 + Below(67)), Significand()};
  }

  // Double bit patterns: every class, ties of the extended table steps
  // being no matter here, but subnormals and signalling NaNs are.
  uint64_t DoubleBits() {
    const uint64_t sign = Chance(2) ? uint64_t{1} << 63 : 0;
    const uint64_t fraction = random_() & ((uint64_t{1} << 52) - 1);
    switch (Below(6)) {
      case 0: return sign | fraction >> Below(53);                          // subnormal or zero
      case 1: return sign | uint64_t{0x7FF} << 52 | fraction >> Below(53);  // NaN, infinity
      default: return sign | static_cast<uint64_t>(Below(0x7FF)) << 52 | fraction;
    }
  }

  uint64_t IntegerBits() { return random_() >> Below(64); }

 private:
  bool Chance(int oneIn) { return Below(oneIn) == 0; }
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }

  static bool IsNormalEncoding(Encoding e) {
    const int field = e.signAndExponent & kAllOnes;
    return field != 0 && field != kAllOnes && (e.significand & kIntegerBit) != 0;
  }
  static int Clamp(int field) {
    return field < 1 ? 1 : field > kAllOnes - 1 ? kAllOnes - 1 : field;
  }

  // Near the ends of the extended range, of the double range (normal and
  // subnormal), near 1, or anywhere.
  int EdgeExponent() {
    switch (Below(5)) {
      case 0: return 1 + Below(70);
      case 1: return kAllOnes - 1 - Below(4);
      case 2: return kExponentBias - 1022 - Below(60);
      case 3: return kExponentBias + 1023 + Between(-2, 1);
      default: return kOneField + Between(-70, 70);
    }
  }

  int Exponent() { return Chance(4) ? 1 + Below(kAllOnes - 1) : EdgeExponent(); }

  // b's exponent field such that a op b has about the target exponent.
  static int ExponentForResultAt(Operation operation, int fieldA, int target) {
    if (operation == Operation::kMultiply) return target - fieldA + kExponentBias;
    if (operation == Operation::kDivide) return fieldA - target + kExponentBias;
    return target;
  }

  uint64_t Significand() {
    const uint64_t bits = random_();
    switch (Below(8)) {
      case 0: return kIntegerBit;                                         // a power of two
      case 1: return ~uint64_t{0};                                        // all ones
      case 2: return kIntegerBit | (bits & 0x7FF);                        // low bits only
      case 3: return (kIntegerBit | bits) & (~uint64_t{0} << Below(64));  // short: exact results
      case 4: return ((kIntegerBit | bits) & ~uint64_t{0x7FF}) | 0x400;   // a double tie
      case 5: return ((kIntegerBit | bits) & ~uint64_t{0x7FF}) | (0x3FF + Below(3));
      default: return kIntegerBit | bits;
    }
  }

  uint64_t NaNSignificand() {
    // Few payloads, so that two NaNs often share one.
    const uint64_t payload = Chance(2) ? uint64_t{1} << Below(62) : random_() & (kQuietBit - 1);
    return kIntegerBit | (Chance(2) ? kQuietBit : 0) | (payload == 0 ? 1 : payload);
  }

  // Odd significands of k and 65 - k or 66 - k bits: the exact product
  // has its last bit one or two places below the 64 kept: a tie or a
  // quarter.
  void SplitBitsForTie(Encoding& a, Encoding& b) {
    const int bitsA = Between(2, 63);
    const int bitsB = Between(65, 66) - bitsA;
    if (bitsB < 2 || bitsB > 63) return;
    a.significand = ShortOdd(a.significand, bitsA);
    b.significand = ShortOdd(random_() | kIntegerBit, bitsB);
  }

  // The top bits of a significand, the last of them set.
  static uint64_t ShortOdd(uint64_t significand, int bits) {
    return ((significand >> (64 - bits)) | 1) << (64 - bits);
  }

  uint64_t NearReciprocal(uint64_t significand) {
    uint64_t reciprocal = LowBitsOfReciprocal(significand);
    reciprocal += static_cast<uint64_t>(Between(-1, 1));
    return (reciprocal & kIntegerBit) != 0 ? reciprocal : kIntegerBit;
  }

  // The low 64 bits of 2^127 / significand, by long division a bit at a
  // time: i386 has no 128-bit integer.
  static uint64_t LowBitsOfReciprocal(uint64_t significand) {
    uint64_t rest = kIntegerBit % significand, quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
      const bool carry = (rest >> 63) != 0;
      rest <<= 1;
      if (carry || rest >= significand) {
        rest -= significand;
        quotient |= uint64_t{1} << bit;
      }
    }
    return quotient;
  }

  std::mt19937_64 random_;
};

class BackendsAgree : public testing::TestWithParam<Operation> {};

TEST_P(BackendsAgree, OnRandomOperandsLeaningToTheHardCases) {
  const Operation operation = GetParam();
  HardOperands operands(20240611 + static_cast<uint64_t>(operation));
  const int64_t count = OperandsPerOperation();
  int64_t mismatches = 0;
  for (int64_t i = 0; i < count; ++i) {
    Encoding a{}, b{};
    switch (operation) {
      case Operation::kTruncate: a = operands.InTruncationRange(); break;
      case Operation::kFromDouble: a = {0, operands.DoubleBits()}; break;
      case Operation::kFromInteger: a = {0, operands.IntegerBits()}; break;
      case Operation::kWithDouble:
        a = operands.Any();
        b = {0, operands.DoubleBits()};
        break;
      default: a = operands.Any(); b = operands.PartnerOf(operation, a);
    }
    const std::string mismatch = Mismatch(operation, a, b);
    if (!mismatch.empty() && ++mismatches <= kMismatchesShown) ADD_FAILURE() << mismatch;
  }
  EXPECT_EQ(mismatches, 0) << "of " << count << " operand pairs";
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, BackendsAgree, testing::ValuesIn(kAllOperations),
                         [](const testing::TestParamInfo<Operation>& info) {
                           std::string name = NameOf(info.param);
                           std::erase(name, ' ');
                           return name;
                         });

// Named situations, each checked on every operation it applies to.
struct HardCase {
  const char* name;
  Encoding a, b;
};

void PrintTo(const HardCase& c, std::ostream* os) { *os << c.name; }

constexpr Encoding kOne{kOneField, kIntegerBit};
constexpr Encoding kMinusOne{kSign | kOneField, kIntegerBit};
constexpr Encoding kPlusZero{0, 0};
constexpr Encoding kMinusZero{kSign, 0};
constexpr Encoding kInfinity{kAllOnes, kIntegerBit};
constexpr Encoding kMinusInfinity{kSign | kAllOnes, kIntegerBit};
constexpr Encoding kQuietNaN{kAllOnes, kIntegerBit | kQuietBit | 5};
constexpr Encoding kSignallingNaN{kSign | kAllOnes, kIntegerBit | 9};
constexpr Encoding kLeastDenormal{0, 1};
constexpr Encoding kPseudoDenormal{0, kIntegerBit | 3};
constexpr Encoding kUnnormal{kOneField, kIntegerBit >> 1};
constexpr Encoding kPseudoInfinity{kAllOnes, 0};
constexpr Encoding kLargest{kAllOnes - 1, ~uint64_t{0}};
constexpr Encoding kLeastNormal{1, kIntegerBit};

class HardCasesAgree : public testing::TestWithParam<HardCase> {};

TEST_P(HardCasesAgree, OnEveryOperation) {
  const HardCase& c = GetParam();
  for (Operation operation : kAllOperations) {
    if (operation == Operation::kTruncate) continue;  // defined on a range only
    EXPECT_EQ(Mismatch(operation, c.a, c.b), "");
    EXPECT_EQ(Mismatch(operation, c.b, c.a), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Situations, HardCasesAgree,
    testing::Values(
        HardCase{"TieInAdditionToEven", kOne, {kOneField - 64, kIntegerBit}},
        HardCase{
            "TieInAdditionUpToEven", {kOneField, kIntegerBit | 1}, {kOneField - 64, kIntegerBit}},
        HardCase{"JustAboveATie", kOne, {kOneField - 64, kIntegerBit | 1}},
        HardCase{"CarryIntoANewBinade", {kOneField, ~uint64_t{0}}, {kOneField - 64, kIntegerBit}},
        HardCase{"ExactCancellationIsPlusZero", kOne, kMinusOne},
        HardCase{"ZerosOfBothSigns", kMinusZero, kPlusZero},
        HardCase{"MinusZeroTwice", kMinusZero, kMinusZero},
        HardCase{"InfinitiesOfBothSigns", kInfinity, kMinusInfinity},
        HardCase{"ZeroAndInfinity", kPlusZero, kInfinity},
        HardCase{"QuietAndSignallingNaN", kQuietNaN, kSignallingNaN},
        HardCase{"NaNAndNumber", kSignallingNaN, kOne},
        HardCase{"LeastDenormalHalved", kLeastDenormal, {kOneField + 1, kIntegerBit}},
        HardCase{"DenormalsAdded", kLeastDenormal, {0, kIntegerBit - 1}},
        HardCase{"PseudoDenormalAndZero", kPseudoDenormal, kMinusZero},
        HardCase{"PseudoDenormalAndLeastNormal", kPseudoDenormal, kLeastNormal},
        HardCase{"UnnormalAndOne", kUnnormal, kOne},
        HardCase{"PseudoInfinityAndNaN", kPseudoInfinity, kQuietNaN},
        HardCase{"LargestDoubled", kLargest, {kOneField + 1, kIntegerBit}},
        HardCase{"BelowTheLeastNormal", kLeastNormal, {kOneField + 1, kIntegerBit | 1}},
        HardCase{"DoubleMaxPlusHalfAnUlp", {kOneField + 1023, ~uint64_t{0} << 10}, kOne},
        HardCase{"LeastDoubleDenormalHalved", {kOneField - 1075, kIntegerBit}, kOne}));

#else

TEST(BackendsAgree, NeedTheX87Unit) {
  GTEST_SKIP() << "no x87 unit on this machine to compare the software arithmetic with";
}

#endif

}  // namespace
