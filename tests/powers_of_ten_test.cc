// Every table entry against an independent conversion: 10^p formed
// exactly as a big integer and rounded to 64 bits, ties to even.
#include "arithmetic/powers_of_ten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

// Least significant 32-bit limb first.
using BigInteger = std::vector<uint32_t>;

BigInteger PowerOfTen(int power) {
  BigInteger value{1};
  for (int i = 0; i < power; ++i) {
    uint64_t carry = 0;
    for (uint32_t& limb : value) {
      uint64_t product = uint64_t{limb} * 10 + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) value.push_back(static_cast<uint32_t>(carry));
  }
  return value;
}

int BitLength(const BigInteger& value) {
  return 32 * (static_cast<int>(value.size()) - 1) + std::bit_width(value.back());
}

bool Bit(const BigInteger& value, int position) {
  return position >= 0 && (value[static_cast<size_t>(position / 32)] >> (position % 32) & 1) != 0;
}

// 10^power rounded to a 64-bit significand, as its significand and the
// power of two it is multiplied by.
Extended NearestPowerOfTen(int power) {
  BigInteger exact = PowerOfTen(power);
  int shift = BitLength(exact) - 64;
  uint64_t significand = 0;
  for (int bit = 63; bit >= 0; --bit) significand = significand << 1 | Bit(exact, shift + bit);
  bool anyBelowHalf = false;
  for (int position = 0; position < shift - 1; ++position) anyBelowHalf |= Bit(exact, position);
  bool roundsUp = Bit(exact, shift - 1) && (anyBelowHalf || (significand & 1) != 0);
  if (roundsUp && ++significand == 0) {
    significand = kIntegerBit;
    ++shift;
  }
  return ExtendedFromSignificand(significand, shift);
}

void ExpectEntries(const Extended* table, int entries, int step) {
  for (int i = 0; i < entries; ++i) {
    Extended expected = NearestPowerOfTen(i * step);
    EXPECT_EQ(SignAndExponentBits(table[i]), SignAndExponentBits(expected)) << "10^" << i * step;
    EXPECT_EQ(SignificandBits(table[i]), SignificandBits(expected)) << "10^" << i * step;
  }
}

TEST(PowersOfTen, EachEntryIsTheNearestExtendedValue) {
  ExpectEntries(kPowersOfTenBy1, 32, 1);
  ExpectEntries(kPowersOfTenBy32, 16, 32);
  ExpectEntries(kPowersOfTenBy512, 10, 512);
}

TEST(PowersOfTen, SmallPowersAreExact) {
  Extended exact = 1.0;
  for (int a = 0; a <= 27; ++a, exact *= 10.0) EXPECT_EQ(kPowersOfTenBy1[a], exact) << a;
}

}  // namespace
