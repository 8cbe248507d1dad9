// The x87 unit's own 80-bit format as long double: the backend on x86.
// Only this header (and the software backend's comparison test) uses
// long double.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "arithmetic/extended_format.h"

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit format");

// Resets the unit (fninit) and loads the precision and rounding fields of
// controlWord with all six exception masks set.
inline void LoadMaskedControlWord(uint16_t controlWord) {
  constexpr uint16_t kAllExceptionsMasked = 0x3F;
  uint16_t word =
      static_cast<uint16_t>((controlWord & ~kAllExceptionsMasked) | kAllExceptionsMasked);
  asm volatile("fninit\n\tfldcw %0" : : "m"(word));
}

inline bool IsNotANumber(long double value) { return __builtin_isnan(value); }
inline bool IsInfinite(long double value) { return __builtin_isinf(value); }
inline bool SignBitSet(long double value) { return __builtin_signbit(value); }

inline int ExponentField(long double value) {
  uint16_t signAndExponent;
  memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof signAndExponent);
  return signAndExponent & kExponentFieldAllOnes;
}

inline uint64_t SignificandBits(long double value) {
  uint64_t significand;
  memcpy(&significand, &value, sizeof significand);
  return significand;
}

inline uint16_t SignAndExponentBits(long double value) {
  uint16_t signAndExponent;
  memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof signAndExponent);
  return signAndExponent;
}

inline long double AbsoluteValue(long double value) { return __builtin_fabsl(value); }

// To an integer, ties to even (the unit's rounding field says nearest).
inline long double RoundToInteger(long double value) { return __builtin_rintl(value); }

// value truncated towards zero; -1 < value < 2^64.
inline uint64_t TruncateToUint64(long double value) { return static_cast<uint64_t>(value); }

inline double RoundToDouble(long double value) { return static_cast<double>(value); }

// Any encoding, the odd ones included.
inline long double LongDoubleFromFields(uint16_t signAndExponent, uint64_t significand) {
  long double value = 0;
  memcpy(&value, &significand, sizeof significand);
  memcpy(reinterpret_cast<char*>(&value) + 8, &signAndExponent, sizeof signAndExponent);
  return value;
}

// significand * 2^exponent for a normal result; every step is exact.
constexpr long double LongDoubleFromSignificand(uint64_t significand, int exponent) {
  long double value = static_cast<long double>(significand);
  long double factor = exponent >= 0 ? 2.0L : 0.5L;
  for (int steps = exponent >= 0 ? exponent : -exponent; steps != 0; steps >>= 1) {
    if (steps & 1) value *= factor;
    if (steps > 1) factor *= factor;  // never beyond the range: no rounding
  }
  return value;
}
