// The x87 80-bit format computed with integers, bit for bit as the unit
// computes with a 64-bit significand, rounding to nearest and every
// exception masked: the backend on machines without the format, and on
// x86-64 a type of its own beside long double so that the two can be
// compared.
//
// Where the unit decides something of its own, this follows it:
// - denormals (exponent field 0) are operands of value significand *
//   2^-16445, the pseudo-denormals (integer bit set) included; results are
//   always canonical, so a pseudo-denormal comes out with exponent field 1;
// - unnormals, pseudo-infinities and pseudo-NaNs (a clear integer bit
//   under a non-zero exponent) are no operands: any arithmetic on them
//   gives the default NaN, and they compare unordered;
// - an invalid operation without a NaN operand gives the default NaN,
//   negative with only the integer and quiet bits set;
// - a NaN operand is returned quietened; of two, a quiet one wins over a
//   signalling one, else the one with the larger significand, else the
//   positive one, whichever operand it is;
// - tiny results are rounded once, at the denormal's own last place.
#pragma once

#include <algorithm>
#include <bit>  // std::countl_zero; bit casts are the builtin, which every libc++ has
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "arithmetic/extended_format.h"
#include "arithmetic/wide_integer.h"

class SoftExtended {
 public:
  constexpr SoftExtended() = default;
  // Exact: every double and every 64-bit integer is an extended value.
  constexpr SoftExtended(double value) { *this = FromDouble(value); }
  template <std::integral Integer>
  constexpr SoftExtended(Integer value) {
    uint64_t magnitude = static_cast<uint64_t>(value);
    bool negative = false;
    if constexpr (std::is_signed_v<Integer>) negative = value < 0;
    if (negative) magnitude = 0 - magnitude;
    *this = FromUnsigned(negative, magnitude);
  }

  // Any encoding, the odd ones included.
  static constexpr SoftExtended FromFields(uint16_t signAndExponent, uint64_t significand) {
    SoftExtended value;
    value.significand_ = significand;
    value.signAndExponent_ = signAndExponent;
    return value;
  }
  // significand * 2^exponent, positive, for a significand with its integer
  // bit set and a result in the normal range.
  static constexpr SoftExtended FromSignificand(uint64_t significand, int exponent) {
    return FromFields(static_cast<uint16_t>(exponent + kFractionBits + kExponentBias), significand);
  }

  // As static_cast<double> of a long double rounds: see RoundToDouble.
  explicit operator double() const;

  constexpr uint16_t SignAndExponent() const { return static_cast<uint16_t>(signAndExponent_); }
  constexpr uint64_t Significand() const { return significand_; }

 private:
  static constexpr SoftExtended FromUnsigned(bool negative, uint64_t magnitude);
  static constexpr SoftExtended FromDouble(double value);

  uint64_t significand_ = 0;
  uint16_t signAndExponent_ = 0;
};

namespace soft_extended {

// Of the 64 bits below a kept significand: exactly half its last place.
constexpr uint64_t kHalf = uint64_t{1} << 63;
constexpr uint64_t kDefaultNaNSignificand = kIntegerBit | kQuietBit;
constexpr int kDoubleBias = 1023;
constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleExponentAllOnes = 0x7FF;
constexpr uint64_t kDoubleFractionMask = (uint64_t{1} << kDoubleFractionBits) - 1;
// Extended significand bits below a double's last place.
constexpr int kDroppedForDouble = kFractionBits - kDoubleFractionBits;

// A finite non-zero value: significand * 2^(exponent - bias - 63), the
// significand's top bit set; below the normal range the exponent is below 1.
struct Unpacked {
  bool negative;
  int32_t exponent;
  uint64_t significand;
};

constexpr uint16_t SignOf(bool negative) { return static_cast<uint16_t>(negative) << 15; }

constexpr SoftExtended Pack(bool negative, int32_t field, uint64_t significand) {
  return SoftExtended::FromFields(static_cast<uint16_t>(SignOf(negative) | field), significand);
}

constexpr SoftExtended Zero(bool negative) { return Pack(negative, 0, 0); }
constexpr SoftExtended Infinity(bool negative) {
  return Pack(negative, kExponentFieldAllOnes, kIntegerBit);
}
constexpr SoftExtended DefaultNaN() {
  return Pack(true, kExponentFieldAllOnes, kDefaultNaNSignificand);
}

constexpr int Field(SoftExtended v) { return v.SignAndExponent() & kExponentFieldAllOnes; }
constexpr bool Negative(SoftExtended v) { return (v.SignAndExponent() & kSignField) != 0; }

// Exponent field 1 to 7FFE with the integer bit set: the common operand.
constexpr bool IsNormal(SoftExtended v) {
  return static_cast<unsigned>(Field(v) - 1) < kExponentFieldAllOnes - 1u &&
         (v.Significand() & kIntegerBit) != 0;
}

enum class Kind { kZero, kFinite, kInfinity, kNaN, kUnsupported };

constexpr Kind KindOf(SoftExtended v) {
  const int field = Field(v);
  const uint64_t significand = v.Significand();
  if (field == 0) return significand == 0 ? Kind::kZero : Kind::kFinite;
  if ((significand & kIntegerBit) == 0) return Kind::kUnsupported;
  if (field == kExponentFieldAllOnes)
    return significand == kIntegerBit ? Kind::kInfinity : Kind::kNaN;
  return Kind::kFinite;
}

constexpr bool IsZero(SoftExtended v) { return Field(v) == 0 && v.Significand() == 0; }

constexpr Unpacked UnpackNormal(SoftExtended v) { return {Negative(v), Field(v), v.Significand()}; }

// For a finite non-zero value of any encoding.
constexpr Unpacked Unpack(SoftExtended v) {
  const int field = Field(v);
  const uint64_t significand = v.Significand();
  if (field != 0) return {Negative(v), field, significand};
  const int shift = std::countl_zero(significand);
  return {Negative(v), 1 - shift, significand << shift};
}

constexpr bool RoundsUp(uint64_t kept, uint64_t below) {
  return below > kHalf || (below == kHalf && (kept & 1) != 0);
}

// The same as 0 or 1 without a branch: which way a result rounds is as
// good as random, and a mispredicted branch costs more than the rounding.
// Adding just under half, plus the last kept bit, carries out of the word
// exactly when the rest is above half, or at half with that bit odd.
constexpr uint64_t RoundingIncrement(uint64_t kept, uint64_t below) {
  uint64_t ignored = 0;
  return __builtin_add_overflow(below, kHalf - 1 + (kept & 1), &ignored) ? 1 : 0;
}

// a or b by a mask of all ones (b) or zeros (a), without a branch.
constexpr uint64_t Select(uint64_t mask, uint64_t a, uint64_t b) {
  return (a & ~mask) | (b & mask);
}

// Below the normal range: the exact value shifted onto the denormals'
// grid and rounded there once; a carry into the integer bit makes it the
// least normal value.
[[gnu::noinline]] inline SoftExtended RoundTiny(bool negative, int32_t exponent, uint64_t high,
                                                uint64_t below) {
  const int shift = 1 - exponent;
  const Wide value = shift >= 128 ? Wide::Of(0, 1) : Wide::Of(high, below).ShiftedRightJam(shift);
  uint64_t kept = value.High();
  if (RoundsUp(kept, value.Low())) ++kept;
  return Pack(negative, (kept & kIntegerBit) != 0 ? 1 : 0, kept);
}

// (high + below / 2^64) * 2^(exponent - bias - 63), high's top bit set,
// rounded to nearest, ties to even.
[[gnu::always_inline]] inline SoftExtended RoundAndPack(bool negative, int32_t exponent,
                                                        uint64_t high, uint64_t below) {
  if (static_cast<uint32_t>(exponent - 1) >= kExponentFieldAllOnes - 1u) [[unlikely]]
    return exponent < 1 ? RoundTiny(negative, exponent, high, below) : Infinity(negative);
  high += RoundingIncrement(high, below);
  if (high == 0) [[unlikely]] {  // carried into a new binade
    high = kIntegerBit;
    if (++exponent == kExponentFieldAllOnes) return Infinity(negative);
  }
  return Pack(negative, exponent, high);
}

// A 128-bit significand with its top bit at bit 127.
[[gnu::always_inline]] inline SoftExtended RoundAndPackWide(bool negative, int32_t exponent,
                                                            Wide significand) {
  return RoundAndPack(negative, exponent, significand.High(), significand.Low());
}

// The smaller operand is aligned to the larger one's last place: the bits
// shifted out form a second word, exact up to 64 places; beyond, what is
// lost is kept in its lowest bit. That decides every rounding as the exact
// sum would: after a cancellation the result moves at most one place left
// unless the alignment was exact. Which operand is larger is data: the
// significands are selected by masks, the exponent and sign by
// conditionals, on which g++ 12 -O2 branches once (masks for them as well
// cost two more saved registers and measured no faster). An exact zero is
// +0.
[[gnu::always_inline]] inline SoftExtended AddUnpacked(Unpacked a, Unpacked b) {
  // Ordered by exponent only: of equal exponents a negative difference
  // shows as a borrow.
  const uint64_t swap = 0 - static_cast<uint64_t>(a.exponent < b.exponent);
  uint64_t high = Select(swap, a.significand, b.significand);
  const uint64_t smaller = Select(swap, b.significand, a.significand);
  int32_t exponent = swap != 0 ? b.exponent : a.exponent;
  const int distance = exponent - (swap != 0 ? a.exponent : b.exponent);
  bool negative = swap != 0 ? b.negative : a.negative;
  uint64_t aligned = 0, below = 0;
  if (distance == 0) {
    aligned = smaller;
  } else if (distance < 64) [[likely]] {
    aligned = smaller >> distance;
    below = smaller << (64 - distance);
  } else if (distance == 64) {
    below = smaller;
  } else if (distance < 128) {
    below = smaller >> (distance - 64) | ((smaller << (128 - distance)) != 0 ? 1 : 0);
  } else {
    below = 1;
  }
  if (a.negative == b.negative) {
    const uint64_t sum = high + aligned;
    if (sum < high) {  // a carry: one place right, the dropped bit kept in the lowest
      below = (sum << 63) | (below >> 1) | (below & 1);
      return RoundAndPack(negative, exponent + 1, sum >> 1 | kIntegerBit, below);
    }
    return RoundAndPack(negative, exponent, sum, below);
  }
  if (distance == 0) {
    const uint64_t difference = high - smaller;
    if (difference == 0) [[unlikely]]
      return Zero(false);
    const bool borrowed = high < smaller;
    negative = negative != borrowed;
    high = borrowed ? 0 - difference : difference;
    const int shift = std::countl_zero(high);
    return RoundAndPack(negative, exponent - shift, high << shift, 0);
  }
  const uint64_t borrow = below != 0 ? 1 : 0;
  below = 0 - below;
  high = high - aligned - borrow;
  if ((high & kIntegerBit) == 0) {
    if (high == 0 && below == 0) [[unlikely]]
      return Zero(false);
    const Wide difference = Wide::Of(high, below);
    const int shift = difference.LeadingZeros();
    const Wide normalized = difference.ShiftedLeft(shift);
    high = normalized.High();
    below = normalized.Low();
    exponent -= shift;
  }
  return RoundAndPack(negative, exponent, high, below);
}

[[gnu::always_inline]] inline SoftExtended MultiplyUnpacked(Unpacked a, Unpacked b) {
  const Wide product = Wide::Product(a.significand, b.significand);
  // The product of two significands of 64 bits has 127 or 128; which one
  // is data, so no branch.
  const int topBit = static_cast<int>(product.High() >> 63);
  const int32_t exponent = a.exponent + b.exponent - kExponentBias + topBit;
  return RoundAndPackWide(a.negative != b.negative, exponent, product.ShiftedLeft(1 - topBit));
}

// One 128-by-64-bit division gives the 64 kept bits; the remainder says
// whether the rest is zero, below, at or above half a last place, which
// is all any rounding (the denormals' too) needs of it.
inline SoftExtended DivideUnpacked(Unpacked a, Unpacked b) {
  const bool quotientBelowOne = a.significand < b.significand;
  // a's significand times 2^64, or 2^63 when the quotient is one or more:
  // either way the numerator's high word is below the divisor, and the
  // quotient fits in 64 bits. Written in words: which one is data.
  const int shift = quotientBelowOne ? 0 : 1;
  const uint64_t droppedBit = (a.significand << 63) & (0 - static_cast<uint64_t>(shift));
  const Wide numerator = Wide::Of(a.significand >> shift, droppedBit);
  uint64_t remainder;
  const uint64_t quotient = numerator.DividedBy(b.significand, remainder);
  uint64_t below = 0;
  if (remainder != 0) {
    const uint64_t rest = b.significand - remainder;
    below = remainder < rest ? 1 : remainder == rest ? kHalf : kHalf | 1;
  }
  const int32_t exponent = a.exponent - b.exponent + kExponentBias - (quotientBelowOne ? 1 : 0);
  return RoundAndPack(a.negative != b.negative, exponent, quotient, below);
}

constexpr SoftExtended Quietened(SoftExtended nan) {
  return SoftExtended::FromFields(nan.SignAndExponent(), nan.Significand() | kQuietBit);
}

// The result of an operation with a NaN or a non-operand among its operands.
[[gnu::noinline]] inline SoftExtended NaNResult(SoftExtended a, SoftExtended b) {
  const Kind kindA = KindOf(a), kindB = KindOf(b);
  if (kindA == Kind::kUnsupported || kindB == Kind::kUnsupported) return DefaultNaN();
  if (kindA != Kind::kNaN) return Quietened(b);
  if (kindB != Kind::kNaN) return Quietened(a);
  const bool quietA = (a.Significand() & kQuietBit) != 0,
             quietB = (b.Significand() & kQuietBit) != 0;
  if (quietA != quietB) return quietA ? a : b;
  if (a.Significand() != b.Significand())
    return Quietened(a.Significand() > b.Significand() ? a : b);
  return Quietened(Negative(a) ? b : a);
}

// A finite non-zero value in the encoding results have: a zero adds
// nothing to it, but a pseudo-denormal becomes normal.
inline SoftExtended Canonical(SoftExtended v) {
  const Unpacked u = Unpack(v);
  return RoundAndPack(u.negative, u.exponent, u.significand, 0);
}

constexpr bool HasNaNOperand(Kind a, Kind b) { return a >= Kind::kNaN || b >= Kind::kNaN; }

[[gnu::noinline]] inline SoftExtended AddSpecial(SoftExtended a, SoftExtended b) {
  const Kind kindA = KindOf(a), kindB = KindOf(b);
  if (HasNaNOperand(kindA, kindB)) return NaNResult(a, b);
  if (kindA == Kind::kInfinity) {
    if (kindB == Kind::kInfinity && Negative(a) != Negative(b)) return DefaultNaN();
    return a;
  }
  if (kindB == Kind::kInfinity) return b;
  if (kindA == Kind::kZero && kindB == Kind::kZero) return Zero(Negative(a) && Negative(b));
  if (kindA == Kind::kZero) return Canonical(b);
  if (kindB == Kind::kZero) return Canonical(a);
  return AddUnpacked(Unpack(a), Unpack(b));
}

constexpr SoftExtended Negated(SoftExtended v) {
  return SoftExtended::FromFields(static_cast<uint16_t>(v.SignAndExponent() ^ kSignField),
                                  v.Significand());
}

// A NaN operand keeps its sign: only numbers are negated.
[[gnu::noinline]] inline SoftExtended SubtractSpecial(SoftExtended a, SoftExtended b) {
  if (HasNaNOperand(KindOf(a), KindOf(b))) return NaNResult(a, b);
  return AddSpecial(a, Negated(b));
}

[[gnu::noinline]] inline SoftExtended MultiplySpecial(SoftExtended a, SoftExtended b) {
  const Kind kindA = KindOf(a), kindB = KindOf(b);
  if (HasNaNOperand(kindA, kindB)) return NaNResult(a, b);
  const bool negative = Negative(a) != Negative(b);
  if (kindA == Kind::kInfinity || kindB == Kind::kInfinity) {
    if (kindA == Kind::kZero || kindB == Kind::kZero) return DefaultNaN();
    return Infinity(negative);
  }
  if (kindA == Kind::kZero || kindB == Kind::kZero) return Zero(negative);
  return MultiplyUnpacked(Unpack(a), Unpack(b));
}

[[gnu::noinline]] inline SoftExtended DivideSpecial(SoftExtended a, SoftExtended b) {
  const Kind kindA = KindOf(a), kindB = KindOf(b);
  if (HasNaNOperand(kindA, kindB)) return NaNResult(a, b);
  const bool negative = Negative(a) != Negative(b);
  if (kindA == Kind::kInfinity) return kindB == Kind::kInfinity ? DefaultNaN() : Infinity(negative);
  if (kindB == Kind::kInfinity) return Zero(negative);
  if (kindB == Kind::kZero) return kindA == Kind::kZero ? DefaultNaN() : Infinity(negative);
  if (kindA == Kind::kZero) return Zero(negative);
  return DivideUnpacked(Unpack(a), Unpack(b));
}

// A NaN, or a clear integer bit under a non-zero exponent: the same as
// KindOf giving kNaN or kUnsupported, without its branches.
constexpr bool IsUnordered(SoftExtended v) {
  const int field = Field(v);
  const uint64_t significand = v.Significand();
  const bool unsupported = field != 0 && (significand & kIntegerBit) == 0;
  const bool nan = field == kExponentFieldAllOnes && significand != kIntegerBit;
  return unsupported | nan;
}

// An integer in the order of the magnitudes of numbers, equal for equal
// magnitudes: the exponent field over the significand, where a
// pseudo-denormal counts as exponent 1, the place of the least normals.
constexpr Wide MagnitudeKey(SoftExtended v) {
  const uint64_t significand = v.Significand();
  const uint64_t field = static_cast<uint64_t>(Field(v)) | (Field(v) == 0 ? significand >> 63 : 0);
  return Wide::Of(field, significand);
}

// For numbers. Of two signs, the negative value is the lesser unless both
// are zeros; of one sign, the magnitudes decide, the other way round when
// negative.
constexpr bool OrderedLess(SoftExtended a, SoftExtended b) {
  const Wide magnitudeA = MagnitudeKey(a), magnitudeB = MagnitudeKey(b);
  const bool negativeA = Negative(a);
  if (negativeA != Negative(b)) return negativeA && !(IsZero(a) && IsZero(b));
  return negativeA ? magnitudeB < magnitudeA : magnitudeA < magnitudeB;
}

constexpr bool OrderedEqual(SoftExtended a, SoftExtended b) {
  const Wide magnitudeA = MagnitudeKey(a), magnitudeB = MagnitudeKey(b);
  return magnitudeA == magnitudeB && (Negative(a) == Negative(b) || IsZero(a));
}

// A finite value rounded to double's 53 bits and range.
inline double RoundUnpackedToDouble(Unpacked v) {
  const uint64_t sign = v.negative ? uint64_t{1} << 63 : 0;
  const int32_t exponent = v.exponent - kExponentBias + kDoubleBias;
  // Below the normal range the last place is that of the least denormal.
  const int dropped = kDroppedForDouble + (exponent < 1 ? 1 - exponent : 0);
  if (dropped > 64) return __builtin_bit_cast(double, sign);
  uint64_t kept = dropped == 64 ? 0 : v.significand >> dropped;
  const uint64_t below = dropped == 64 ? v.significand : v.significand << (64 - dropped);
  if (RoundsUp(kept, below)) ++kept;
  if (exponent < 1) return __builtin_bit_cast(double, sign | kept);  // a carry makes it normal
  uint64_t field = static_cast<uint64_t>(exponent);
  if (kept >> (kDoubleFractionBits + 1) != 0) {
    kept >>= 1;
    ++field;
  }
  if (field >= kDoubleExponentAllOnes) field = kDoubleExponentAllOnes, kept = 0;
  return __builtin_bit_cast(double,
                            sign | field << kDoubleFractionBits | (kept & kDoubleFractionMask));
}

[[gnu::noinline]] inline double RoundSpecialToDouble(SoftExtended v) {
  const uint64_t sign = Negative(v) ? uint64_t{1} << 63 : 0;
  const uint64_t allOnes = uint64_t{kDoubleExponentAllOnes} << kDoubleFractionBits;
  switch (KindOf(v)) {
    case Kind::kZero: return __builtin_bit_cast(double, sign);
    case Kind::kInfinity: return __builtin_bit_cast(double, sign | allOnes);
    case Kind::kNaN:
      return __builtin_bit_cast(
          double,
          sign | allOnes | (((v.Significand() | kQuietBit) & ~kIntegerBit) >> kDroppedForDouble));
    case Kind::kUnsupported: return RoundSpecialToDouble(DefaultNaN());
    case Kind::kFinite: break;
  }
  return RoundUnpackedToDouble(Unpack(v));
}

[[gnu::noinline]] inline SoftExtended RoundSpecialToInteger(SoftExtended v) {
  switch (KindOf(v)) {
    case Kind::kZero:
    case Kind::kInfinity: return v;
    case Kind::kNaN: return Quietened(v);
    case Kind::kUnsupported: return DefaultNaN();
    case Kind::kFinite: break;
  }
  const Unpacked u = Unpack(v);
  const int32_t fractionBits = kFractionBits - (u.exponent - kExponentBias);
  if (fractionBits <= 0) return Pack(u.negative, u.exponent, u.significand);
  if (fractionBits > 64) return Zero(u.negative);
  uint64_t kept = fractionBits == 64 ? 0 : u.significand >> fractionBits;
  const uint64_t below = u.significand << (64 - fractionBits);
  if (RoundsUp(kept, below)) ++kept;
  if (kept == 0) return Zero(u.negative);
  const int shift = std::countl_zero(kept);
  return Pack(u.negative, kExponentBias + kFractionBits - shift, kept << shift);
}

}  // namespace soft_extended

constexpr SoftExtended SoftExtended::FromUnsigned(bool negative, uint64_t magnitude) {
  if (magnitude == 0) return soft_extended::Zero(false);
  const int shift = std::countl_zero(magnitude);
  return soft_extended::Pack(negative, kExponentBias + kFractionBits - shift, magnitude << shift);
}

// A signalling NaN comes out quietened, as the unit loads it.
constexpr SoftExtended SoftExtended::FromDouble(double value) {
  using namespace soft_extended;
  const uint64_t bits = __builtin_bit_cast(uint64_t, value);
  const bool negative = (bits >> 63) != 0;
  const int field = static_cast<int>(bits >> kDoubleFractionBits) & kDoubleExponentAllOnes;
  const uint64_t fraction = bits & kDoubleFractionMask;
  if (field == kDoubleExponentAllOnes) {
    if (fraction == 0) return Infinity(negative);
    return Pack(negative, kExponentFieldAllOnes,
                kIntegerBit | kQuietBit | fraction << kDroppedForDouble);
  }
  if (field == 0) {
    if (fraction == 0) return Zero(negative);
    const int shift = std::countl_zero(fraction);
    // fraction * 2^-1074, the least denormal double's place.
    constexpr int kLeastDoublePlace = kDoubleBias - 1 + kDoubleFractionBits;
    return Pack(negative, kExponentBias + kFractionBits - kLeastDoublePlace - shift,
                fraction << shift);
  }
  return Pack(negative, field - kDoubleBias + kExponentBias,
              kIntegerBit | fraction << kDroppedForDouble);
}

[[gnu::always_inline]] inline SoftExtended operator+(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  if (IsNormal(a)) [[likely]] {
    if (IsNormal(b)) [[likely]]
      return AddUnpacked(UnpackNormal(a), UnpackNormal(b));
    if (IsZero(b)) return a;  // a zero digit while reading a number
  }
  return AddSpecial(a, b);
}

[[gnu::always_inline]] inline SoftExtended operator-(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  if (IsNormal(a)) [[likely]] {
    if (IsNormal(b)) [[likely]]
      return AddUnpacked(UnpackNormal(a), UnpackNormal(Negated(b)));
    if (IsZero(b)) return a;
  }
  return SubtractSpecial(a, b);
}

[[gnu::always_inline]] inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  if (IsNormal(a) && IsNormal(b)) [[likely]]
    return MultiplyUnpacked(UnpackNormal(a), UnpackNormal(b));
  return MultiplySpecial(a, b);
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  if (IsNormal(a) && IsNormal(b)) [[likely]]
    return DivideUnpacked(UnpackNormal(a), UnpackNormal(b));
  return DivideSpecial(a, b);
}

inline SoftExtended& operator+=(SoftExtended& a, SoftExtended b) { return a = a + b; }
inline SoftExtended& operator-=(SoftExtended& a, SoftExtended b) { return a = a - b; }
inline SoftExtended& operator*=(SoftExtended& a, SoftExtended b) { return a = a * b; }
inline SoftExtended& operator/=(SoftExtended& a, SoftExtended b) { return a = a / b; }

namespace soft_extended {

constexpr bool IsNormalDouble(double value) {
  const uint64_t field =
      __builtin_bit_cast(uint64_t, value) >> kDoubleFractionBits & kDoubleExponentAllOnes;
  return field - 1 < kDoubleExponentAllOnes - 1u;
}

constexpr Unpacked UnpackNormalDouble(double value) {
  const uint64_t bits = __builtin_bit_cast(uint64_t, value);
  const int32_t field = static_cast<int32_t>(bits >> kDoubleFractionBits & kDoubleExponentAllOnes);
  return {(bits >> 63) != 0, field - kDoubleBias + kExponentBias,
          kIntegerBit | (bits & kDoubleFractionMask) << kDroppedForDouble};
}

}  // namespace soft_extended

// With a double on one side, as in a difference of two coordinates, the
// double goes straight to the unpacked form; the result is the same as
// with the double converted first. Only a double itself takes these
// (an integer is converted to SoftExtended, exactly).
template <std::same_as<double> Double>
[[gnu::always_inline]] inline SoftExtended operator-(Double a, SoftExtended b) {
  using namespace soft_extended;
  if (IsNormalDouble(a) && IsNormal(b)) [[likely]]
    return AddUnpacked(UnpackNormalDouble(a), UnpackNormal(Negated(b)));
  return SoftExtended(a) - b;
}

template <std::same_as<double> Double>
[[gnu::always_inline]] inline SoftExtended operator-(SoftExtended a, Double b) {
  using namespace soft_extended;
  if (IsNormal(a) && IsNormalDouble(b)) [[likely]]
    return AddUnpacked(UnpackNormal(a), UnpackNormalDouble(-b));
  return a - SoftExtended(b);
}

template <std::same_as<double> Double>
[[gnu::always_inline]] inline SoftExtended operator+(Double a, SoftExtended b) {
  using namespace soft_extended;
  if (IsNormalDouble(a) && IsNormal(b)) [[likely]]
    return AddUnpacked(UnpackNormalDouble(a), UnpackNormal(b));
  return SoftExtended(a) + b;
}

template <std::same_as<double> Double>
[[gnu::always_inline]] inline SoftExtended operator+(SoftExtended a, Double b) {
  return b + a;
}

template <std::same_as<double> Double>
[[gnu::always_inline]] inline SoftExtended operator*(Double a, SoftExtended b) {
  using namespace soft_extended;
  if (IsNormalDouble(a) && IsNormal(b)) [[likely]]
    return MultiplyUnpacked(UnpackNormalDouble(a), UnpackNormal(b));
  return SoftExtended(a) * b;
}

template <std::same_as<double> Double>
[[gnu::always_inline]] inline SoftExtended operator*(SoftExtended a, Double b) {
  return b * a;
}

// Only the sign bit changes, whatever the encoding.
constexpr SoftExtended operator-(SoftExtended v) { return soft_extended::Negated(v); }

constexpr SoftExtended AbsoluteValue(SoftExtended v) {
  return SoftExtended::FromFields(static_cast<uint16_t>(v.SignAndExponent() & ~kSignField),
                                  v.Significand());
}

// A NaN or a non-operand on either side leaves the two unordered: every
// comparison but != is then false.
constexpr bool operator<(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  return !IsUnordered(a) && !IsUnordered(b) && OrderedLess(a, b);
}
constexpr bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
constexpr bool operator<=(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  return !IsUnordered(a) && !IsUnordered(b) && !OrderedLess(b, a);
}
constexpr bool operator>=(SoftExtended a, SoftExtended b) { return b <= a; }
constexpr bool operator==(SoftExtended a, SoftExtended b) {
  using namespace soft_extended;
  return !IsUnordered(a) && !IsUnordered(b) && OrderedEqual(a, b);
}
constexpr bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }

constexpr bool IsNotANumber(SoftExtended v) { return soft_extended::IsUnordered(v); }
constexpr bool IsInfinite(SoftExtended v) {
  return soft_extended::KindOf(v) == soft_extended::Kind::kInfinity;
}
constexpr bool SignBitSet(SoftExtended v) { return soft_extended::Negative(v); }
constexpr int ExponentField(SoftExtended v) { return soft_extended::Field(v); }
constexpr uint64_t SignificandBits(SoftExtended v) { return v.Significand(); }
constexpr uint16_t SignAndExponentBits(SoftExtended v) { return v.SignAndExponent(); }

inline double RoundToDouble(SoftExtended v) {
  using namespace soft_extended;
  // Normal doubles from normal values: 53 of the 64 bits kept, no range check
  // needed below the top of double's exponents.
  const int32_t exponent = Field(v) - kExponentBias + kDoubleBias;
  if (IsNormal(v) && static_cast<unsigned>(exponent - 1) < kDoubleExponentAllOnes - 2u) [[likely]]
    return RoundUnpackedToDouble(UnpackNormal(v));
  return RoundSpecialToDouble(v);
}

// To an integer, ties to even; the sign of a zero result is the operand's.
inline SoftExtended RoundToInteger(SoftExtended v) {
  return soft_extended::RoundSpecialToInteger(v);
}

// Truncated towards zero; -1 < v < 2^64.
inline uint64_t TruncateToUint64(SoftExtended v) {
  using namespace soft_extended;
  if (KindOf(v) != Kind::kFinite || Negative(v)) return 0;
  const Unpacked u = Unpack(v);
  const int32_t fractionBits = kFractionBits - (u.exponent - kExponentBias);
  if (fractionBits > kFractionBits) return 0;
  return fractionBits <= 0 ? u.significand : u.significand >> fractionBits;
}

inline SoftExtended::operator double() const { return RoundToDouble(*this); }
