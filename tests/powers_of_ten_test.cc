// Every table entry against an independent correctly rounded conversion.
#include "datafiles/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

Extended NearestPowerOfTen(int power) {
  char text[16];
  snprintf(text, sizeof text, "1e%d", power);
  return strtold(text, nullptr);  // glibc rounds correctly to 64 bits
}

void ExpectEntries(const Extended* table, int entries, int step) {
  for (int i = 0; i < entries; ++i)
    EXPECT_EQ(table[i], NearestPowerOfTen(i * step)) << "10^" << i * step;
}

TEST(PowersOfTen, EachEntryIsTheNearestExtendedValue) {
  ExpectEntries(kPowersOfTenBy1, 32, 1);
  ExpectEntries(kPowersOfTenBy32, 16, 32);
  ExpectEntries(kPowersOfTenBy512, 10, 512);
}

TEST(PowersOfTen, SmallPowersAreExact) {
  Extended exact = 1.0L;
  for (int a = 0; a <= 27; ++a, exact *= 10.0L) EXPECT_EQ(kPowersOfTenBy1[a], exact) << a;
}

}  // namespace
