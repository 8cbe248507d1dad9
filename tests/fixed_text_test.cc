// Fixed-point and exponent text. Values are given as hexadecimal floats
// (decimal in the comment) so that no decimal conversion blurs them.
#include "textfiles/fixed_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <compare>
#include <cstring>
#include <random>
#include <string>

#include "runframe/run_frame.h"
#include "tests/program_harness.h"

namespace {

// Checks number text at three levels: whole results against tables of expected strings, the
// splitting and digit-row steps on one worked number, and random doubles against an independent
// integer model. The tables and the random run reach FormatFixed through this helper, which copies
// the viewed characters into an owned string before the temporary result dies. The model repeats
// the rounding in 128-bit integers, so agreement does not rest on floating-point arithmetic being
// right. One further test writes through a stream and reads the file back.
std::string Text(Extended value, int32_t width, int32_t decimals) {
  return std::string(FormatFixed(value, width, decimals).View());
}

// One row of a table: the arguments of a call and the exact text expected, blanks included. The
// name becomes part of the test's name, so it must be unique within its table and made of letters
// and digits.
struct TextCase {
  const char* name;
  double value;
  int32_t width;
  int32_t decimals;
  const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in
// messages; without it the parameter would appear as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class FormatFixedTest : public testing::TestWithParam<TextCase> {};

TEST_P(FormatFixedTest, GivesTheText) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Text(c.value, c.width, c.decimals), c.text);
}

const double kInfinity = HUGE_VAL;

// The programs' call: width 2, two decimals.
const TextCase kHullCalls[] = {
    {"Zero", 0.0, 2, 2, "0.00"},
    {"NegativeZero", -0.0, 2, 2, "-0.00"},
    {"One", 1.0, 2, 2, "1.00"},
    {"MinusOneAndAHalf", -1.5, 2, 2, "-1.50"},
    {"JustBelowATieStaysDown", 0x1.5666666666666p+1, 2, 2, "2.67"},  // 2.675
    {"ExactTieRoundsAway", 0x1p-3, 2, 2, "0.13"},                    // 0.125
    {"NegativeExactTieRoundsAway", -0x1p-3, 2, 2, "-0.13"},
    {"AboveATie", 0x1.47ae147ae147bp-8, 2, 2, "0.01"},                       // 0.005
    {"BelowATieWithinSeventeenPlaces", 0x1.eb851eb851eb8p-7, 2, 2, "0.02"},  // 0.015
    {"JustBelowATieRoundsAway", 0x1.70a3d70a3d70ap-5, 2, 2, "0.05"},         // 0.045
    {"CarryToOne", 0x1.fd70a3d70a3d7p-1, 2, 2, "1.00"},                      // 0.995
    {"OneAndAHalfHundredth", 0x1.0147ae147ae14p+0, 2, 2, "1.00"},            // 1.005
    {"CarryIntoANewDigit", 0x1.3ff7ced916873p+3, 2, 2, "10.00"},             // 9.999
    {"ScaledBelowTheTie", 0x1.ffd70a3d70a3dp+3, 2, 2, "15.99"},              // 15.995
    {"SmallNegative", -0x1.0624dd2f1a9fcp-10, 2, 2, "-0.00"},                // -0.001
    {"Tiny", 0x1.4f8b588e368f1p-17, 2, 2, "0.00"},                           // 0.00001
    {"WorkedTrace", 0x1.e240c9fbe76c9p+16, 2, 2, "123456.79"},               // 123456.789
    {"TenToThe20", 0x1.5af1d78b58c40p+66, 2, 2, "100000000000000000000.00"},
    {"TenToThe23", 0x1.52d02c7e14af6p+76, 2, 2, "99999999999999991600000.00"},
    {"TenToThe35", 0x1.3426172c74d82p+116, 2, 2, "99999999999999996900000000000000000.00"},
    {"LargestBelow2To120", 0x1.fffffffffffffp+119, 2, 2,
     "1329227995784915725000000000000000000.00"},
    {"TwoTo120", 0x1p120, 2, 2, " 1.3E+0036"},
    {"TwoTimesTenTo36", 0x1.812f9cf7920e3p+120, 2, 2, " 2.0E+0036"},
    {"OnePointTwoFiveTimesTenTo40", 0x1.25dfa371a19e7p+133, 2, 2, " 1.3E+0040"},
    {"NegativeHuge", -0x1.61984ca9a0663p+998, 2, 2, "-3.7E+0300"},  // -3.7e300
    {"PositiveInfinity", kInfinity, 2, 2, "+Inf"},
    {"NegativeInfinity", -kInfinity, 2, 2, "-Inf"},
    {"NotANumber", std::nan(""), 2, 2, "Nan"},
    {"NegativeNotANumber", -std::nan(""), 2, 2, "Nan"},
};

INSTANTIATE_TEST_SUITE_P(HullCall, FormatFixedTest, testing::ValuesIn(kHullCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// Negative decimals select the exponent form, where the width sets the mantissa: width - 8 digits,
// held between 2 and 18. Width 12 gives 4 digits (1.500), width 0 still gives 2, and width 30
// stops at 18 digits, 26 characters, with 4 blanks put in front.
const TextCase kOtherFields[] = {
    {"PiToThree", 0x1.921f9f01b866ep+1, 8, 3, "   3.142"},  // 3.14159
    {"PaddedNegative", -1.0, 12, 2, "       -1.00"},
    {"TieToWhole", 2.5, 0, 0, "3"},
    {"NegativeTieToWhole", -2.5, 0, 0, "-3"},
    {"ScaledTieToWhole", 12.5, 0, 0, "13"},
    {"NegativeZeroWhole", -0x1.999999999999ap-2, 1, 0, "-0"},  // -0.4
    {"ThirdToTwenty", 0x1.5555555555555p-2, 0, 20, "0.33333333333333331000"},
    {"ScaledToTwenty", 0x1.8b0fcd32f707ap+3, 0, 20, "12.34567890123456735000"},
    {"SeventeenthPlaceToEven", 0x1p-18, 0, 17, "0.00000381469726562"},
    {"SixteenPlaces", 0x1p-18, 0, 16, "0.0000038146972656"},
    {"InfinityPadded", kInfinity, 8, 2, "    +Inf"},
    {"NotANumberPadded", std::nan(""), 6, 2, "   Nan"},
    {"ExponentNarrow", 1.5, 0, -1, " 1.5E+0000"},
    {"ExponentTwelve", 1.5, 12, -1, " 1.500E+0000"},
    {"ExponentNegativeTwenty", -1.5, 20, -1, "-1.50000000000E+0000"},
    {"ExponentPaddedBeyondEighteenDigits", 1.5, 30, -1, "     1.50000000000000000E+0000"},
    {"ExponentZero", 0.0, 0, -1, " 0.0E+0000"},
    {"ExponentSmallestDouble", 0x1p-1074, 0, -1, " 4.9E-0324"},
    // A scaled value of 10 or more rounds its last digit shown as well.
    {"ExponentScaledTenOrMore", 0x1.edb52710d2147p+132, 10, -1, " 1.1E+0040"},  // 1.05e40
    {"ExponentCarryIntoTen", 9.96, 10, -1, " 1.0E+0001"},
    {"ZeroWidthNegative", 7.0, -5, 1, "7.0"},
};

INSTANTIATE_TEST_SUITE_P(OtherFields, FormatFixedTest, testing::ValuesIn(kOtherFields),
                         [](const auto& info) { return std::string(info.param.name); });

// The size is one units digit, the point and 216 decimals: 218 characters. Asking for 300 must
// give the same text as asking for 216.
TEST(FormatFixed, DecimalsAbove216CountAs216) {
  std::string text = Text(1.5, 0, 300);
  EXPECT_EQ(text.size(), 218u);
  EXPECT_EQ(text, "1.5" + std::string(215, '0'));
  EXPECT_EQ(Text(1.5, 0, 216), text);
}

// The longest case adds up as sign 1, integer digits 37, point 1 and decimals 216, which is 255.
// The next double up in magnitude, 2^120, already takes the exponent form, so no fixed text has
// more integer digits.
TEST(FormatFixed, TheLongestFixedTextIsExactly255) {
  std::string text = Text(-0x1.fffffffffffffp+119, 0, 216);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 39), "-1329227995784915725000000000000000000.");
}

TEST(FormatFixed, WidthIsCappedAt255) {
  EXPECT_EQ(Text(1.0, 300, 2).size(), 255u);
  EXPECT_EQ(Text(1.0, 255, 2), std::string(251, ' ') + "1.00");
}

// INT32_MIN is the value for which negating or subtracting in 32 bits would overflow, so it is
// tried as a width in each form and as the decimals too.
TEST(FormatFixed, TheLowestWidthsAddNothing) {
  EXPECT_EQ(Text(1.5, INT32_MIN, -1), " 1.5E+0000");
  EXPECT_EQ(Text(1.5, INT32_MIN, 1), "1.5");
  EXPECT_EQ(Text(-HUGE_VAL, INT32_MIN, INT32_MIN), "-Inf");
}

// The value is divided by a power of ten: 123456.789 becomes 12.3456789 with exponent 4. The
// scaled part may lie anywhere below 16, not just below 10. The neighbours around 2^120 show the
// switch: just below it the exponent is 35 (scaled about 13.29), at it 36 (about 1.329).
TEST(SplitDecimalExponent, WorkedTraceAndItsLimits) {
  DecimalSplit split = SplitDecimalExponent(0x1.e240c9fbe76c9p+16);
  EXPECT_EQ(split.exponent, 4);
  EXPECT_GE(split.scaled, 10.0);
  EXPECT_LT(split.scaled, 16.0);
  EXPECT_EQ(SplitDecimalExponent(12.0).exponent, 0);  // 10 up to 16 unchanged
  EXPECT_EQ(SplitDecimalExponent(0x1.fffffffffffffp+119).exponent, 35);
  EXPECT_EQ(SplitDecimalExponent(0x1p120).exponent, 36);
  EXPECT_EQ(SplitDecimalExponent(0.5).exponent, -1);
}

TEST(MakeDigitRow, WorkedTrace) {
  DecimalSplit split = SplitDecimalExponent(0x1.e240c9fbe76c9p+16);  // 123456.789
  DigitRow row = MakeDigitRow(split.scaled, 7);
  // Index 0 is the tens or carry digit, index 1 the units, and 17 decimals follow. Rounding at
  // index 7 turns its 8 into 9 because a 9 follows; the digits after it stay as they were, so a
  // reader must stop at index 7.
  EXPECT_EQ(std::string(row.digit, 19), "1234567990000000043");
  DigitRow carried = MakeDigitRow(0x1.3ff7ced916873p+3, 3);  // 9.999
  // The row starts as 0 9 9 9 9; rounding at index 3 carries through all the nines into index 0,
  // which is why that place is kept free.
  EXPECT_EQ(carried.digit[0], '1');
  EXPECT_EQ(std::string(carried.digit + 1, 3), "000");
}

// The text itself stops at 255 characters, so the writer has to supply the other blanks: 296 + 4 =
// 300. The error global is cleared first because it is shared with other tests.
TEST(WriteFixed, MakesGoodAWidthBeyond255) {
  pendingIoError = 0;
  Sandbox sandbox;
  TextStream stream{};
  CreateOutput(stream, sandbox.Path("out").c_str());
  WriteFixed(stream, 1.0, 300, 2);
  CloseStream(stream);
  EXPECT_EQ(sandbox.Read("out"), std::string(296, ' ') + "1.00");
  EXPECT_EQ(pendingIoError, 0);
}

// An exact model of the digits for a double below 10, which is not
// scaled: its product with 10^17 rounded to a 64-bit significand, then
// to an integer with ties to even, then half-up at the requested place.
// 128-bit unsigned integers in two halves: 32-bit x86 has no __int128.
class u128 {
 public:
  // Left implicit so that plain integers can be compared with a u128, as in value != 0.
  constexpr u128(uint64_t low = 0) : high_(0), low_(low) {}
  // Long multiplication on 32-bit halves, each partial product fitting 64 bits. For a = b = 2^32
  // only the high part is non-zero, giving high_ = 1, which is 2^64.
  static u128 Product(uint64_t a, uint64_t b) {
    constexpr uint64_t kHalf = 0xFFFFFFFF;
    uint64_t low = (a & kHalf) * (b & kHalf), cross1 = (a & kHalf) * (b >> 32),
             cross2 = (a >> 32) * (b & kHalf), high = (a >> 32) * (b >> 32);
    // Three terms below 2^32 each cannot overflow 64 bits; what exceeds 32 bits is carried into
    // the high half below.
    uint64_t middle = (low >> 32) + (cross1 & kHalf) + (cross2 & kHalf);
    u128 product;
    product.low_ = (middle << 32) | (low & kHalf);
    product.high_ = high + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32);
    return product;
  }
  uint64_t Low() const { return low_; }
  // Takes shifts from 0 to 127. Zero returns early because 64 - shift would then be a shift by 64,
  // which is undefined for a 64-bit integer.
  u128 operator<<(int shift) const {
    u128 r;
    if (shift == 0) return *this;
    if (shift >= 64) {
      r.high_ = low_ << (shift - 64);
    } else {
      r.high_ = (high_ << shift) | (low_ >> (64 - shift));
      r.low_ = low_ << shift;
    }
    return r;
  }
  u128 operator>>(int shift) const {
    u128 r;
    if (shift == 0) return *this;
    if (shift >= 64) {
      r.low_ = high_ >> (shift - 64);
    } else {
      r.low_ = (low_ >> shift) | (high_ << (64 - shift));
      r.high_ = high_ >> shift;
    }
    return r;
  }
  u128 operator-(u128 other) const {
    u128 r;
    r.low_ = low_ - other.low_;
    // Borrows one from the high half when the low half wraps.
    r.high_ = high_ - other.high_ - (low_ < other.low_ ? 1 : 0);
    return r;
  }
  u128& operator++() {
    if (++low_ == 0) ++high_;
    return *this;
  }
  auto operator<=>(const u128&) const = default;

 private:
  uint64_t high_;  // first, so that the default order is the numeric one
  uint64_t low_;
};

// Divides by 2^shift and rounds to nearest, ties to even: 5 shifted by 1 is 2.5 and gives 2, while
// 7 is 3.5 and gives 4. A negative shift goes left and is exact; returning early for zero keeps
// shift - 1 below from being negative.
u128 RoundShiftRightToEven(u128 value, int shift) {
  if (shift <= 0) return value << -shift;
  u128 quotient = value >> shift;
  u128 remainder = value - (quotient << shift);
  u128 half = u128{1} << (shift - 1);
  if (remainder > half || (remainder == half && (quotient.Low() & 1))) ++quotient;
  return quotient;
}

int BitLength(u128 value) {
  int bits = 0;
  while (value != 0) {
    ++bits;
    value = value >> 1;
  }
  return bits;
}

// The 17-place integer y of a double 0 < m < 10 with m >= 2^-40.
uint64_t ModelSeventeenPlaces(double m) {
  int exponent;
  double fraction = std::frexp(m, &exponent);
  // The fraction lies in [0.5, 1), so scaling by 2^53 yields an exact integer with nothing lost in
  // the cast.
  uint64_t significand = static_cast<uint64_t>(std::ldexp(fraction, 53));
  int binaryShift = exponent - 53;  // m = significand * 2^binaryShift
  // A significand below 2^53 times 10^17, itself below 2^57, stays under 2^110 and fits.
  u128 product = u128::Product(significand, 100000000000000000ull);
  int excess = BitLength(product) - 64;
  // The first rounding: keep 64 significant bits, then shift back so that the product keeps its
  // scale for the second rounding.
  if (excess > 0) product = RoundShiftRightToEven(product, excess) << excess;
  return RoundShiftRightToEven(product, -binaryShift).Low();
}

std::string ModelText(double m, int decimals) {
  uint64_t y = ModelSeventeenPlaces(m);
  // Digits of y: the units digit and 17 decimals, with a leading carry digit.
  std::string row = std::to_string(y);
  // Padding to 19 digits fixes the positions: 2.5 gives 18 digits, so the row starts 0 2 5, with
  // the carry place at index 0.
  row = std::string(19 - row.size(), '0') + row;
  int last = 1 + decimals;  // position of the last digit shown
  // With 17 decimals the last digit shown is index 18, the end of the row, and nothing follows to
  // round by. Otherwise 0.995 at two decimals starts 0 0 9 9 5: the 5 turns both nines to 0 and
  // the units digit to 1, giving 1.00.
  if (last < 18 && row[last + 1] >= '5') {
    int p = last;
    while (row[p] == '9') row[p--] = '0';
    ++row[p];
  }
  // The carry place is shown only when it holds a 1, so 9.999 prints as 10.00 but 2.5 gets no
  // leading zero.
  int first = row[0] == '1' ? 0 : 1;
  std::string text = row.substr(first, 2 - first);
  // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on
  // a C string plus a temporary string.
  if (decimals > 0) text.append(".").append(row, 2, decimals);
  return text;
}

TEST(FormatFixed, AgreesWithAnExactModelOfTheTwoRoundings) {
  std::mt19937_64 random(20261222);
  // The lower end, 10^-12, is just above 2^-40, the smallest value the model accepts.
  std::uniform_real_distribution<double> logMagnitude(-12.0, 1.0);
  std::uniform_int_distribution<int> someDecimals(0, 17);
  for (int i = 0; i < 20000; ++i) {
    double m = std::pow(10.0, logMagnitude(random));
    // The power can round up to 10 itself, which is outside the model's stated range.
    if (m >= 10.0) continue;
    // Doubles a few units from a tie at some place probe both roundings.
    if (i % 2 == 1) m = std::nextafter(std::round(m * 1000.0) / 1000.0 + 0.0005, 0.0);
    // The model holds 17 decimals, so no more can be asked of it.
    int decimals = someDecimals(random);
    ASSERT_EQ(Text(m, 0, decimals), ModelText(m, decimals))
        << std::hexfloat << m << " " << decimals;
  }
}

}  // namespace
