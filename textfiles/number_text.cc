#include "textfiles/number_text.h"

#include <cmath>

#include "arithmetic/powers_of_ten.h"
#include "runframe/float_faults.h"

namespace {

// Beyond these the next digit could overflow the 32-bit accumulator.
constexpr uint32_t kLastHexAccumulator = 268435455;      // 2^28 - 1
constexpr uint32_t kLastDecimalAccumulator = 214748364;  // (2^31 - 1) div 10
constexpr uint32_t kLargestPositive = 2147483647;
constexpr uint32_t kLargestNegated = 2147483648;
// An exponent of ten or more significant digits lies far beyond the scale
// limit either way, and 10^9 keeps the sum with the fraction digits in
// 32 bits.
constexpr int kMaxExponentDigits = 9;
constexpr int32_t kSaturatedExponent = 1000000000;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int SkipSpaces(const char* text, int length, int i) {
  while (i < length && text[i] == ' ') ++i;
  return i;
}

// Consumes one optional sign; true when it was "-".
bool TakeSign(const char* text, int length, int& i) {
  if (i < length && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
  return false;
}

int HexPrefixLength(const char* text, int length, int i) {
  if (i < length && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) return 1;
  if (i + 1 < length && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) return 2;
  return 0;
}

bool HexDigitsValue(const char* text, int length, int i, uint32_t& accumulator) {
  if (i == length) return false;
  for (; i < length; ++i) {
    int digit = HexDigitValue(text[i]);
    if (digit < 0 || accumulator > kLastHexAccumulator) return false;
    accumulator = accumulator * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

bool DecimalDigitsValue(const char* text, int length, int i, uint32_t& accumulator) {
  if (i == length) return false;
  for (; i < length; ++i) {
    if (!IsDecimalDigit(text[i]) || accumulator > kLastDecimalAccumulator) return false;
    accumulator = accumulator * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return true;
}

// Nineteen digits stay below 2^64, where every rounded step of the
// significand is exact; so they are taken as an integer, and only the
// digits after them are taken one rounded step at a time.
constexpr int kExactDigits = 19;

struct Significand {
  uint64_t exact = 0;
  int digitsTaken = 0;
  Extended rounded = 0.0;  // valid once digitsTaken exceeds kExactDigits
};

// In line at both its calls, so that the significand stays in registers
// instead of being handed through memory around each call.
[[gnu::always_inline]] inline int AccumulateDigits(const char* text, int length, int i,
                                                   Significand& significand) {
  for (; i < length && IsDecimalDigit(text[i]); ++i) {
    int digit = text[i] - '0';
    if (significand.digitsTaken < kExactDigits) {
      significand.exact = significand.exact * 10 + static_cast<uint64_t>(digit);
    } else {
      if (significand.digitsTaken == kExactDigits)
        significand.rounded = static_cast<Extended>(significand.exact);
      significand.rounded = significand.rounded * 10.0;
      significand.rounded = significand.rounded + static_cast<Extended>(digit);
    }
    ++significand.digitsTaken;
  }
  return i;
}

Extended ValueOf(const Significand& significand) {
  return significand.digitsTaken > kExactDigits ? significand.rounded
                                                : static_cast<Extended>(significand.exact);
}

// The exponent part after "E": an optional sign, then only digits.
bool ExponentValue(const char* text, int length, int i, int32_t& exponent) {
  bool negative = TakeSign(text, length, i);
  if (i == length) return false;
  int significantDigits = 0;
  int32_t value = 0;
  for (; i < length; ++i) {
    if (!IsDecimalDigit(text[i])) return false;
    if (value == 0 && text[i] == '0') continue;
    if (++significantDigits > kMaxExponentDigits) {
      value = kSaturatedExponent;
    } else {
      value = value * 10 + (text[i] - '0');
    }
  }
  exponent = negative ? -value : value;
  return true;
}

}  // namespace

bool IntegerFromText(const char* text, int length, int32_t& value) {
  value = 0;
  int i = SkipSpaces(text, length, 0);
  bool negative = TakeSign(text, length, i);
  uint32_t accumulator = 0;
  if (int prefix = HexPrefixLength(text, length, i); prefix > 0) {
    if (!HexDigitsValue(text, length, i + prefix, accumulator)) return false;
  } else {
    if (!DecimalDigitsValue(text, length, i, accumulator)) return false;
    if (accumulator > (negative ? kLargestNegated : kLargestPositive)) return false;
  }
  // The bit pattern is the value: "$FFFFFFFF" is -1, "-$FFFFFFFF" is 1.
  if (negative) accumulator = 0u - accumulator;
  value = static_cast<int32_t>(accumulator);
  return true;
}

Extended RealValueOfText(const char* text, int length, bool& accepted) {
  accepted = false;
  int i = SkipSpaces(text, length, 0);
  bool negative = TakeSign(text, length, i);
  if (i == length) return 0.0;
  Significand digits;
  i = AccumulateDigits(text, length, i, digits);
  int32_t fractionDigits = 0;
  if (i < length && text[i] == '.') {
    int fractionStart = i + 1;
    i = AccumulateDigits(text, length, fractionStart, digits);
    fractionDigits = i - fractionStart;
  }
  int32_t exponent = 0;
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    if (!ExponentValue(text, length, i + 1, exponent)) return 0.0;
    i = length;
  }
  if (i != length) return 0.0;
  Extended scaled = ScaleByPowerOfTen(ValueOf(digits), exponent - fractionDigits);
  accepted = true;
  return negative ? -scaled : scaled;
}

bool RealFromText(const char* text, int length, Extended& value) {
  bool accepted;
  value = RealValueOfText(text, length, accepted);
  return accepted;
}

Extended ScaleByPowerOfTenInSteps(Extended value, int32_t power) {
  if (power == 0) return value;
  if (power >= kScaleLimit) return HUGE_VAL;
  if (power <= -kScaleLimit) return 0.0;
  uint32_t magnitude = static_cast<uint32_t>(power > 0 ? power : -power);
  uint32_t units = magnitude % 32;
  uint32_t thirtyTwos = (magnitude / 32) % 16;
  uint32_t fiveTwelves = magnitude / 512;
  if (power > 0) {
    value = CheckedProduct(value, kPowersOfTenBy1[units]);
    if (thirtyTwos != 0) value = CheckedProduct(value, kPowersOfTenBy32[thirtyTwos]);
    if (fiveTwelves != 0) value = CheckedProduct(value, kPowersOfTenBy512[fiveTwelves]);
  } else {
    value = value / kPowersOfTenBy1[units];
    if (thirtyTwos != 0) value = value / kPowersOfTenBy32[thirtyTwos];
    if (fiveTwelves != 0) value = value / kPowersOfTenBy512[fiveTwelves];
  }
  return value;
}
