// Number reading: the integer and real conversions and the token reader.
#include "textfiles/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "arithmetic/powers_of_ten.h"
#include "tests/death_tests.h"
#include "textfiles/token_reader.h"

namespace {

// Comparing bits instead of values tells -0.0 from 0.0, which == treats as equal. memcpy is the
// well-defined way to read them.
uint64_t BitsOf(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct IntegerCase {
  const char* text;
  bool accepted;
  // Only compared when the text is accepted; rejected rows put 0 here.
  int32_t value;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IntegerFromTextTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerFromTextTest, ConvertsOrRejects) {
  const IntegerCase& c = GetParam();
  // No row expects 12345, so an accepted text whose value was not stored fails the comparison.
  int32_t value = 12345;
  EXPECT_EQ(IntegerFromText(c.text, static_cast<int>(strlen(c.text)), value), c.accepted) << c.text;
  if (c.accepted) {
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Decimal and hexadecimal have different limits. Decimal must fit the signed range, so 2147483648
// is rejected, whereas hexadecimal may fill 32 bits and is taken as their pattern: $80000000 is
// INT32_MIN, $FFFFFFFF is -1, and a minus sign in front of that gives 1. Leading zeros do not
// count toward the limit.
INSTANTIATE_TEST_SUITE_P(
    Forms, IntegerFromTextTest,
    testing::Values(
        IntegerCase{"0", true, 0}, IntegerCase{"007", true, 7}, IntegerCase{"+12", true, 12},
        IntegerCase{"-12", true, -12}, IntegerCase{"$1F", true, 31}, IntegerCase{"x1F", true, 31},
        IntegerCase{"X1f", true, 31}, IntegerCase{"0x1F", true, 31}, IntegerCase{"0X1f", true, 31},
        IntegerCase{"-$1", true, -1}, IntegerCase{"$FFFFFFFF", true, -1},
        IntegerCase{"$80000000", true, INT32_MIN}, IntegerCase{"-$FFFFFFFF", true, 1},
        IntegerCase{"$0000000001F", true, 31},
        // Limits: exactly the 32-bit signed range in decimal, 2^32 - 1 in hex.
        IntegerCase{"2147483647", true, INT32_MAX}, IntegerCase{"-2147483648", true, INT32_MIN},
        IntegerCase{"2147483648", false, 0}, IntegerCase{"-2147483649", false, 0},
        IntegerCase{"21474836470", false, 0}, IntegerCase{"$100000000", false, 0},
        IntegerCase{"  42", true, 42},
        // Everything else is rejected.
        IntegerCase{"", false, 0}, IntegerCase{"+", false, 0}, IntegerCase{"-", false, 0},
        IntegerCase{"$", false, 0}, IntegerCase{"0x", false, 0}, IntegerCase{"-x", false, 0},
        IntegerCase{"+-1", false, 0}, IntegerCase{"--1", false, 0}, IntegerCase{"3.0", false, 0},
        IntegerCase{"3e0", false, 0}, IntegerCase{"1-", false, 0}, IntegerCase{"12a", false, 0},
        IntegerCase{"$1G", false, 0}, IntegerCase{"0x1.0", false, 0},
        IntegerCase{"1 2", false, 0}));

struct RealCase {
  const char* text;
  bool accepted;
  double value;  // compared by bit pattern, so the sign of zero counts
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class RealFromTextTest : public testing::TestWithParam<RealCase> {};

TEST_P(RealFromTextTest, ConvertsOrRejects) {
  const RealCase& c = GetParam();
  // A start value that no row expects, so a conversion that accepts the text without storing a
  // result is caught.
  Extended value = 99.0;
  EXPECT_EQ(RealFromText(c.text, static_cast<int>(strlen(c.text)), value), c.accepted) << c.text;
  if (c.accepted) {
    EXPECT_EQ(BitsOf(RoundToDouble(value)), BitsOf(c.value)) << c.text;
  }
}

// The significand may lack digits altogether, so "." and "e5" read as zero, but an exponent mark
// needs digits after it and "1e" is rejected. "0e5120" is infinity and not zero: a power that
// large decides the result without regard to the significand.
INSTANTIATE_TEST_SUITE_P(
    Forms, RealFromTextTest,
    testing::Values(
        RealCase{"1", true, 1.0}, RealCase{"-1.5", true, -1.5}, RealCase{"+2.25", true, 2.25},
        RealCase{".", true, 0.0}, RealCase{"-0", true, -0.0}, RealCase{"-.", true, -0.0},
        RealCase{"5.", true, 5.0}, RealCase{".5", true, 0.5}, RealCase{"e5", true, 0.0},
        RealCase{"E5", true, 0.0}, RealCase{".e5", true, 0.0}, RealCase{"-e5", true, -0.0},
        RealCase{"1.5e3", true, 1500.0}, RealCase{"15E+2", true, 1500.0},
        RealCase{"25e-2", true, 0.25}, RealCase{"1e0000000000000000000002", true, 100.0},
        // Exponents of ten or more significant digits saturate.
        RealCase{"1e1000000000", true, HUGE_VAL}, RealCase{"-1e99999999999", true, -HUGE_VAL},
        RealCase{"1e-99999999999", true, 0.0}, RealCase{"-1e-1000000000", true, -0.0},
        RealCase{"0e5120", true, HUGE_VAL}, RealCase{"1e", false, 0}, RealCase{"1e+", false, 0},
        RealCase{"-", false, 0}, RealCase{"+", false, 0}, RealCase{"1,5", false, 0},
        RealCase{"0x10", false, 0}, RealCase{"$10", false, 0}, RealCase{"1.2.3", false, 0},
        RealCase{"1e5.5", false, 0}, RealCase{"1e5e5", false, 0}, RealCase{"--1", false, 0},
        RealCase{"1-", false, 0}, RealCase{"inf", false, 0}, RealCase{"nan", false, 0}));

// Stored doubles, as the reading rounds them: the steps are followed, so
// the result is not always the double nearest to the text.
double Stored(const char* text) {
  Extended value;
  EXPECT_TRUE(RealFromText(text, static_cast<int>(strlen(text)), value)) << text;
  return RoundToDouble(value);
}

TEST(RealFromText, MayMissTheNearestDoubleByOne) {
  EXPECT_EQ(BitsOf(Stored("1e126")), BitsOf(0x1.7a2ecc414a040p+418));
  // Neighbouring doubles of the same sign have consecutive bit patterns, so adding 1 to the bits
  // means the next double up.
  EXPECT_EQ(BitsOf(Stored("1e126")), BitsOf(1e126) + 1);  // one above the nearest
  double nearest = strtod("94.5323918e-208", nullptr);
  // Here the miss goes the other way, one double toward zero, so the error has no fixed direction.
  EXPECT_EQ(BitsOf(Stored("94.5323918e-208")), BitsOf(std::nextafter(nearest, 0.0)));
}

// strtod supplies the nearest double as the reference.
TEST(RealFromText, GivesTheNearestDoubleForCommonValues) {
  for (const char* text : {"0.1", "1e23", "1e300", "123456.789", "2.675"})
    EXPECT_EQ(BitsOf(Stored(text)), BitsOf(strtod(text, nullptr))) << text;
}

// The scaling as the reading defines it, from the tables (checked on
// their own) and not through ScaleByPowerOfTen: 10^(|n| mod 32), then
// 10^(32 ((|n| div 32) mod 16)), then 10^(512 (|n| div 512)), each step
// rounded; multiplied for a positive power, divided for a negative one.
Extended ScaledStepByStep(Extended value, int32_t power) {
  // For a power of -700 the magnitude 700 splits into 28, 5 and 1, that is 10^28, 10^160 and
  // 10^512, whose exponents add up to 700; the value is then divided by each in turn.
  const uint32_t magnitude = static_cast<uint32_t>(power < 0 ? -power : power);
  const Extended factors[] = {kPowersOfTenBy1[magnitude % 32],
                              kPowersOfTenBy32[magnitude / 32 % 16],
                              kPowersOfTenBy512[magnitude / 512]};
  for (size_t step = 0; step < 3; ++step) {
    if (step > 0 && factors[step] == 1.0) continue;
    value = power < 0 ? value / factors[step] : value * factors[step];
  }
  return value;
}

// The significand as the reading defines it: one rounded extended step
// per digit, integer and fraction digits alike.
Extended OneStepPerDigit(const std::string& digits, int32_t power) {
  // The digits "125" with power -2 go through 1, 12 and 125 and are then divided by 100 to give
  // 1.25. Up to 19 digits fit the 64-bit significand exactly, so the order of the roundings starts
  // to matter with longer runs.
  Extended value = 0.0;
  for (char c : digits) {
    value = value * 10.0;
    value = value + static_cast<Extended>(c - '0');
  }
  return ScaledStepByStep(value, power);
}

// Compares the reading with the plain step-by-step model on 20000 random texts. The digits, the
// point and the exponent are drawn separately, so the model receives the bare digits and the
// resulting power and does no parsing of its own.
TEST(RealFromText, LongDigitRunsRoundAsOneStepPerDigit) {
  std::mt19937 random(11);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 20000; ++round) {
    int count = 1 + below(63);
    std::string digits;
    for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + below(10));
    // In about a quarter of the rounds up to seven leading digits give way to up to seven zeros.
    // That can lengthen, shorten or even empty the string, which is why its size is put right in
    // the next two lines.
    if (below(4) == 0) digits.replace(0, std::min(count, below(8)), below(8), '0');
    if (digits.size() > 62) digits.resize(62);
    if (digits.empty()) digits.push_back('0');  // not = "0": a false -Wrestrict from g++ 12 -O3
    // The point may fall before the first digit or after the last. With "12345" and point 2 the
    // text is "12.345" and three digits are fraction digits.
    int point = below(static_cast<int>(digits.size()) + 1);
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    int fractionDigits = static_cast<int>(digits.size()) - point;
    if (point == 0 && below(2) != 0) {  // no point at all
      text = digits;
      fractionDigits = 0;
    }
    // Often an exponent too, so that both directions and every table
    // take part; the value stays far inside the extended range.
    int32_t exponent = 0;
    // The limit leaves room for the exponent: at most 57 characters, an 'e' and four more, as in
    // "-700", make 62.
    if (below(2) == 0 && text.size() < 58) {
      exponent = below(1400) - 700;
      text += 'e';
      text += std::to_string(exponent);
    }
    Extended value;
    ASSERT_TRUE(RealFromText(text.data(), static_cast<int>(text.size()), value)) << text;
    // Each fraction digit lowers the power by one: "12.345e7" is the digits 12345 with power 7 - 3
    // = 4.
    Extended expected = OneStepPerDigit(digits, exponent - fractionDigits);
    // The extended value is compared in its two parts, before any rounding to double, since that
    // rounding could hide a difference in the last bits.
    ASSERT_EQ(SignAndExponentBits(value), SignAndExponentBits(expected)) << text;
    ASSERT_EQ(SignificandBits(value), SignificandBits(expected)) << text;
  }
}

TEST(RealFromText, RangeEnds) {
  EXPECT_TRUE(std::isfinite(Stored("1e308")));
  EXPECT_EQ(BitsOf(Stored("1e5120")), BitsOf(HUGE_VAL));
  // 1e-400 still exists in the extended format and becomes zero only when rounded to double;
  // 1e-5000 is too small even for the extended format.
  EXPECT_EQ(BitsOf(Stored("1e-400")), BitsOf(0.0));
  EXPECT_EQ(BitsOf(Stored("1e-5000")), BitsOf(0.0));
  EXPECT_GT(Stored("4e-320"), 0.0);  // subnormal, no fault
}

// The largest extended value is about 1.19e4932, so 1e4933 is already too big. 5119 is the last
// power that is still multiplied out; from 5120 on the result is infinity instead of a stop, as
// the next test shows. EXPECT_EXIT runs each statement in a child process, so the exit does not
// end the tests.
TEST(RealFromTextDeathTest, ScalingBeyondTheExtendedRangeStopsWith205) {
  Extended value;
  EXPECT_EXIT(RealFromText("1e5000", 6, value), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(RealFromText("1e4933", 6, value), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(ScaleByPowerOfTen(3.0, 5119), testing::ExitedWithCode(205), "");
}

TEST(ScaleByPowerOfTen, Limits) {
  EXPECT_EQ(ScaleByPowerOfTen(7.0, 0), 7.0);
  EXPECT_EQ(ScaleByPowerOfTen(3.0, 5120), HUGE_VAL);
  EXPECT_EQ(ScaleByPowerOfTen(0.0, 5120), HUGE_VAL);
  EXPECT_EQ(ScaleByPowerOfTen(3.0, -5120), 0.0);
  // 10^27 = 2^27 * 5^27 with 5^27 below 2^64: exact, as is this product.
  EXPECT_EQ(ScaleByPowerOfTen(1.0, 27), Extended(1e13) * 1e14);
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Holds the text and a byte source that points into it. A copied or moved reader would still have
// its source pointing at the old string, so keep each one in place where it was built.
struct TokenReader {
  std::string bytes;
  MemoryBytes source;
  explicit TokenReader(std::string text) : bytes(std::move(text)) {
    source = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  }
};

class TokenTest : public testing::Test {
 protected:
  // The pending error is shared state that outlasts a test; without the reset an error left by one
  // would show up in the next.
  void SetUp() override { pendingIoError = 0; }
};

// Of the 34 zeros the first read takes 32 and yields 0. The remaining "007" is then read as a
// second number.
TEST_F(TokenTest, IntegerTokenStopsAt32Bytes) {
  TokenReader reader(Repeat('0', 34) + "7\n");
  EXPECT_EQ(ReadIntegerTokenFrom(reader.source), 0);
  EXPECT_EQ(reader.source.position, 32u);
  EXPECT_EQ(ReadIntegerTokenFrom(reader.source), 7);  // the rest is a token of its own
  EXPECT_EQ(pendingIoError, 0);
}

TEST_F(TokenTest, RealTokenStopsAt64Bytes) {
  // The 63 zeros and the 1 make exactly 64 bytes, so the first token ends there and the second
  // starts with the 2.
  TokenReader reader(Repeat('0', 63) + "1234567 9");
  EXPECT_EQ(ReadRealTokenFrom(reader.source), 1.0);
  EXPECT_EQ(ReadRealTokenFrom(reader.source), 234567.0);
  EXPECT_EQ(ReadRealTokenFrom(reader.source), 9.0);
  EXPECT_EQ(pendingIoError, 0);
}

TEST_F(TokenTest, BlanksAreAllControlBytesAndTheDelimiterStaysUnread) {
  // The length of 7 covers five blanks and the digits 1 and 2. The zero byte appended after them
  // ends the token and must still be the next byte to take.
  TokenReader reader(std::string("\x01\t\r\n 12", 7) + std::string(1, '\0') + "x");
  EXPECT_EQ(ReadIntegerTokenFrom(reader.source), 12);
  EXPECT_EQ(TakeByte(reader.source), 0);
}

TEST_F(TokenTest, HighBytesAndPunctuationBelongToTheToken) {
  TokenReader reader("1.5,2.5 7\x7f 8\xa0");
  ReadRealTokenFrom(reader.source);
  EXPECT_EQ(pendingIoError, kInvalidNumber);
  // Cleared after each check; otherwise the error of the previous token would satisfy the next
  // expectation.
  pendingIoError = 0;
  ReadIntegerTokenFrom(reader.source);
  EXPECT_EQ(pendingIoError, kInvalidNumber);
  pendingIoError = 0;
  ReadIntegerTokenFrom(reader.source);
  EXPECT_EQ(pendingIoError, kInvalidNumber);
}

TEST_F(TokenTest, EndOfInputReadsAsZeroWithoutError) {
  TokenReader reader("  \n\n ");
  EXPECT_EQ(ReadIntegerTokenFrom(reader.source), 0);
  // Compared by bits, so the end of the input must give a positive zero.
  EXPECT_EQ(BitsOf(RoundToDouble(ReadRealTokenFrom(reader.source))), BitsOf(0.0));
  EXPECT_EQ(pendingIoError, 0);
}

// A CR alone does not end a line: without an LF the skip runs to the end of the input. Before an
// LF, CRs are passed over however many there are, so after "a\r\r\n" the next byte is 'b'.
TEST_F(TokenTest, SkipToNextLineNeedsAnLf) {
  TokenReader crlf("rest\r\n5");
  SkipToNextLineIn(crlf.source);
  EXPECT_EQ(ReadIntegerTokenFrom(crlf.source), 5);
  TokenReader loneCr("rest\r5\r6");
  SkipToNextLineIn(loneCr.source);
  EXPECT_EQ(loneCr.source.position, loneCr.bytes.size());
  TokenReader crCr("a\r\r\nb");
  SkipToNextLineIn(crCr.source);
  EXPECT_EQ(TakeByte(crCr.source), 'b');
}

}  // namespace
