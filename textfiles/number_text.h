// Number text in: the integer and real conversions of tokens, and the
// scaling by powers of ten that the number text out uses as well.
#pragma once

#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/powers_of_ten.h"

constexpr int kIntegerTokenLength = 32;
constexpr int kRealTokenLength = 64;
// Recorded when a token is not a number of the kind asked for.
constexpr int32_t kInvalidNumber = 106;
// From this power of ten up the scaling gives +infinity, from its
// negation down +0.0, whatever the value.
constexpr int32_t kScaleLimit = 5120;

// Decimal or hexadecimal ("$", "x", "0x") 32-bit integer text of 1 to 32
// bytes. Returns false when the text is rejected; value is then 0.
bool IntegerFromText(const char* text, int length, int32_t& value);

// Decimal real text of 1 to 64 bytes, converted step by step in extended
// precision. Returns false when the text is rejected; value is then +0.0.
bool RealFromText(const char* text, int length, Extended& value);
// The same with the value returned, +0.0 when the text is rejected: the
// token reader's form, since an extended value stored and at once loaded
// back waits for the store, where one returned stays in a register.
Extended RealValueOfText(const char* text, int length, bool& accepted);

// value * 10^power through the three power tables, each step rounded.
// A product beyond the extended range stops the run with 205.
Extended ScaleByPowerOfTenInSteps(Extended value, int32_t power);

// The same. A text with a few decimals and no exponent (most of them)
// takes the one division of the first table, here in line, so that the
// value stays in a register instead of being handed through memory.
inline Extended ScaleByPowerOfTen(Extended value, int32_t power) {
  constexpr int32_t kUnitPowers = 32;
  if (power < 0 && power > -kUnitPowers) return value / kPowersOfTenBy1[-power];
  return ScaleByPowerOfTenInSteps(value, power);
}
