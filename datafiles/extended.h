// The one place that knows how extended-precision arithmetic is obtained.
// Coordinates are stored as doubles and computed on in the x87 80-bit
// format: by the x87 unit itself (the hardware backend, x86 only), or by
// integer arithmetic that gives the same bits (the software backend).
// The build chooses by defining POINTLISTS_SOFTWARE_EXTENDED to 0 or 1;
// left undefined, x86 takes the hardware and every other machine the
// software.
#pragma once

#include <cstdint>

#include "datafiles/extended_format.h"

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "value-changing floating-point optimisations break the arithmetic"
#endif

#if !defined(POINTLISTS_SOFTWARE_EXTENDED)
#if defined(__i386__) || defined(__x86_64__)
#define POINTLISTS_SOFTWARE_EXTENDED 0
#else
#define POINTLISTS_SOFTWARE_EXTENDED 1
#endif
#endif

#if POINTLISTS_SOFTWARE_EXTENDED
#include "datafiles/soft_extended.h"

using Extended = SoftExtended;
constexpr bool kExtendedInHardware = false;

constexpr Extended ExtendedFromSignificand(uint64_t significand, int exponent) {
  return SoftExtended::FromSignificand(significand, exponent);
}
constexpr Extended ExtendedFromFields(uint16_t signAndExponent, uint64_t significand) {
  return SoftExtended::FromFields(signAndExponent, significand);
}
#else
#if !defined(__i386__) && !defined(__x86_64__)
#error "the hardware extended arithmetic needs the x87 unit"
#endif
#include "datafiles/hardware_extended.h"

using Extended = long double;
constexpr bool kExtendedInHardware = true;

// significand * 2^exponent, exact, for a significand with its integer bit
// set and a value in the normal range: the form of the generated tables.
constexpr Extended ExtendedFromSignificand(uint64_t significand, int exponent) {
  return LongDoubleFromSignificand(significand, exponent);
}
// Any encoding, the odd ones included.
inline Extended ExtendedFromFields(uint16_t signAndExponent, uint64_t significand) {
  return LongDoubleFromFields(signAndExponent, significand);
}
#endif

// Both backends also provide, for an Extended value: the arithmetic
// operators and comparisons (with doubles and integers converted exactly),
// IsNotANumber, IsInfinite, SignBitSet, ExponentField, SignificandBits,
// SignAndExponentBits, AbsoluteValue, RoundToInteger (ties to even),
// TruncateToUint64 and RoundToDouble.

// Rounds to double where a value is stored. A value that is not a number
// stops the run with 207 (invalid operation), a finite value beyond the
// double range with 205 (overflow). The location is the caller's.
double StoreDouble(Extended value);

// a * b, rounded; a finite product of finite operands that overflows the
// extended range stops the run with 205.
Extended CheckedProduct(Extended a, Extended b);

// Stops the run with 207 at the caller unless value is a number.
void CheckValid(Extended value);
