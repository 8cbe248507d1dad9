// The one place that knows how extended-precision arithmetic is obtained.
// Coordinates are stored as doubles and computed on in the x87 80-bit
// format; a second backend (software arithmetic) would replace this header.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "value-changing floating-point optimisations break the arithmetic"
#endif

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit format");

using Extended = long double;

// Rounds to double where a value is stored. A value that is not a number
// stops the run with 207 (invalid operation), a finite value beyond the
// double range with 205 (overflow). The location is the caller's.
double StoreDouble(Extended value);

// a * b, rounded; a finite product of finite operands that overflows the
// extended range stops the run with 205.
Extended CheckedProduct(Extended a, Extended b);

// Stops the run with 207 at the caller unless value is a number.
void CheckValid(Extended value);

inline bool IsNotANumber(Extended value) { return __builtin_isnan(value); }
inline bool IsInfinite(Extended value) { return __builtin_isinf(value); }
inline bool SignBitSet(Extended value) { return __builtin_signbit(value); }

// The fields of the 80-bit encoding: the biased exponent (15 bits) and the
// 64-bit significand with its explicit integer bit.
constexpr int kExponentBias = 16383;
constexpr int kExponentFieldAllOnes = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

inline int ExponentField(Extended value) {
  uint16_t signAndExponent;
  memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof signAndExponent);
  return signAndExponent & kExponentFieldAllOnes;
}

inline uint64_t SignificandBits(Extended value) {
  uint64_t significand;
  memcpy(&significand, &value, sizeof significand);
  return significand;
}
