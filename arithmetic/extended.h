// The one place that knows how extended-precision arithmetic is obtained.
// Coordinates are stored as doubles and computed on in the x87 80-bit
// format: by the x87 unit itself (the hardware backend, x86 only), or by
// integer arithmetic that gives the same bits (the software backend).
// The build chooses by defining POINTLISTS_SOFTWARE_EXTENDED to 0 or 1;
// left undefined, x86 takes the hardware and every other machine the
// software.
#pragma once

#include <cstdint>

#include "arithmetic/extended_format.h"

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
#include "arithmetic/soft_extended.h"

using Extended = SoftExtended;
constexpr bool kExtendedInHardware = false;

inline void SetUpExtendedUnit(uint16_t) {}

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
#include "arithmetic/hardware_extended.h"

using Extended = long double;
constexpr bool kExtendedInHardware = true;

inline void SetUpExtendedUnit(uint16_t controlWord) { LoadMaskedControlWord(controlWord); }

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
// TruncateToUint64 and RoundToDouble; and SetUpExtendedUnit(controlWord),
// which puts the arithmetic in the state every run computes in: the
// precision and rounding fields of the x87 control word, every exception
// masked (faults are found from the values). The software backend always
// computes that way and has nothing to set.
//
// Precondition of every operation with a double operand: the double is not
// a NaN. The two backends agree bit for bit on every Extended operand, but
// a signalling NaN double is quietened differently by the two ways a
// compiler may load it onto the x87 unit (faddl m64, or fldl then faddp),
// and both are emitted. The programs meet this by construction: every
// stored double went through StoreDouble, which stops on a NaN.
