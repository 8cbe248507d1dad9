// The 128-bit unsigned integer the software extended arithmetic computes
// with: the compiler's own where it has one, else a pair of 64-bit words
// worked on in 32-bit halves, as soft-float code does where there is none
// (32-bit ARM with g++). Both give the same bits for every operation here.
// POINTLISTS_PORTABLE_WIDE=1 takes the pair where the compiler's type
// exists too, so that the tests on x86-64 set the pair against the x87.
#pragma once

#include <bit>
#include <cstdint>

#if !defined(POINTLISTS_PORTABLE_WIDE)
#if defined(__SIZEOF_INT128__)
#define POINTLISTS_PORTABLE_WIDE 0
#else
#define POINTLISTS_PORTABLE_WIDE 1
#endif
#endif

#if !POINTLISTS_PORTABLE_WIDE && !defined(__SIZEOF_INT128__)
#error "POINTLISTS_PORTABLE_WIDE=0 needs a 128-bit integer type"
#endif

namespace soft_extended {

constexpr uint64_t kLowHalf = 0xFFFFFFFF;
constexpr int kHalfBits = 32;

// The lowest bit of a shift to the right that keeps what it loses there.
constexpr uint64_t JamBit(uint64_t lost) { return lost != 0 ? 1 : 0; }

constexpr int LeadingZerosOfWords(uint64_t high, uint64_t low) {
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
}

// The next 32-bit digit of a quotient: the partial remainder `top` (below
// the divisor) followed by the dividend's next digit, over a divisor with
// its top bit set. The estimate from the divisor's top half is at most
// two too large; each correction moves a divisor's top half into the
// rest, and once the rest has more than 32 bits the estimate is right.
constexpr uint64_t QuotientDigit(uint64_t top, uint64_t nextDigit, uint64_t divisor) {
  const uint64_t divisorHigh = divisor >> kHalfBits, divisorLow = divisor & kLowHalf;
  uint64_t digit = top / divisorHigh;
  uint64_t rest = top - digit * divisorHigh;
  while (digit > kLowHalf || digit * divisorLow > (rest << kHalfBits | nextDigit)) {
    --digit;
    rest += divisorHigh;
    if (rest > kLowHalf) break;
  }
  return digit;
}

// Two 64-bit words.
class WideWords {
 public:
  static constexpr WideWords Of(uint64_t high, uint64_t low) { return WideWords(high, low); }

  // From 32-bit halves: four partial products, the carries out of the
  // low word gathered in `middle` (three halves at most: no overflow).
  static constexpr WideWords Product(uint64_t a, uint64_t b) {
    const uint64_t aHigh = a >> kHalfBits, aLow = a & kLowHalf;
    const uint64_t bHigh = b >> kHalfBits, bLow = b & kLowHalf;
    const uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh;
    const uint64_t highLow = aHigh * bLow, highHigh = aHigh * bHigh;
    const uint64_t middle = (lowLow >> kHalfBits) + (lowHigh & kLowHalf) + (highLow & kLowHalf);
    return WideWords(
        highHigh + (lowHigh >> kHalfBits) + (highLow >> kHalfBits) + (middle >> kHalfBits),
        middle << kHalfBits | (lowLow & kLowHalf));
  }

  constexpr uint64_t High() const { return high_; }
  constexpr uint64_t Low() const { return low_; }
  constexpr int LeadingZeros() const { return LeadingZerosOfWords(high_, low_); }

  // By 0 to 127 places.
  constexpr WideWords ShiftedLeft(int shift) const {
    if (shift >= 64) return WideWords(low_ << (shift - 64), 0);
    // In two steps, so that a shift by 0 shifts no word by 64.
    return WideWords(high_ << shift | low_ >> 1 >> (63 - shift), low_ << shift);
  }

  // By 1 to 127 places, the jam bit kept.
  constexpr WideWords ShiftedRightJam(int shift) const {
    if (shift >= 64) {
      const uint64_t lost = low_ | (shift == 64 ? 0 : high_ << (128 - shift));
      return WideWords(0, high_ >> (shift - 64) | JamBit(lost));
    }
    return WideWords(high_ >> shift,
                     high_ << (64 - shift) | low_ >> shift | JamBit(low_ << (64 - shift)));
  }

  // The quotient by a divisor above the high word, so that it fits in 64
  // bits, and the remainder: long division by 32-bit digits on the
  // operands shifted until the divisor's top bit is set (Knuth's D).
  constexpr uint64_t DividedBy(uint64_t divisor, uint64_t& remainder) const {
    const int shift = std::countl_zero(divisor);
    const uint64_t normalized = divisor << shift;
    const WideWords dividend = ShiftedLeft(shift);  // loses nothing: high < divisor
    const uint64_t upperNext = dividend.low_ >> kHalfBits, lowerNext = dividend.low_ & kLowHalf;
    const uint64_t upper = QuotientDigit(dividend.high_, upperNext, normalized);
    // The partial remainders are below the divisor: exact modulo 2^64.
    const uint64_t partial = (dividend.high_ << kHalfBits | upperNext) - upper * normalized;
    const uint64_t lower = QuotientDigit(partial, lowerNext, normalized);
    remainder = ((partial << kHalfBits | lowerNext) - lower * normalized) >> shift;
    return upper << kHalfBits | lower;
  }

  friend constexpr bool operator==(WideWords a, WideWords b) = default;
  friend constexpr bool operator<(WideWords a, WideWords b) {
    return a.high_ < b.high_ || (a.high_ == b.high_ && a.low_ < b.low_);
  }

 private:
  constexpr WideWords(uint64_t high, uint64_t low) : high_(high), low_(low) {}

  uint64_t high_, low_;
};

#if defined(__SIZEOF_INT128__)
// The compiler's 128-bit integer behind the same operations.
class NativeWide {
 public:
  static constexpr NativeWide Of(uint64_t high, uint64_t low) {
    return NativeWide(Integer{high} << 64 | low);
  }
  static constexpr NativeWide Product(uint64_t a, uint64_t b) { return NativeWide(Integer{a} * b); }

  constexpr uint64_t High() const { return static_cast<uint64_t>(value_ >> 64); }
  constexpr uint64_t Low() const { return static_cast<uint64_t>(value_); }
  constexpr int LeadingZeros() const { return LeadingZerosOfWords(High(), Low()); }

  // By 0 to 127 places.
  constexpr NativeWide ShiftedLeft(int shift) const { return NativeWide(value_ << shift); }

  // By 1 to 127 places, the jam bit kept.
  constexpr NativeWide ShiftedRightJam(int shift) const {
    const Integer lost = value_ & ((Integer{1} << shift) - 1);
    return NativeWide(value_ >> shift | (lost != 0 ? 1 : 0));
  }

  // The quotient by a divisor above the high word, so that it fits in 64
  // bits, and the remainder.
  uint64_t DividedBy(uint64_t divisor, uint64_t& remainder) const {
    uint64_t quotient;
#if defined(__x86_64__)
    // One hardware division gives it: a general 128-bit division is a
    // library call several times as long.
    asm("divq %4"
        : "=a"(quotient), "=d"(remainder)
        : "a"(Low()), "d"(High()), "rm"(divisor)
        : "cc");
#else
    quotient = static_cast<uint64_t>(value_ / divisor);
    remainder = static_cast<uint64_t>(value_ - Integer{quotient} * divisor);
#endif
    return quotient;
  }

  friend constexpr bool operator==(NativeWide a, NativeWide b) = default;
  friend constexpr bool operator<(NativeWide a, NativeWide b) { return a.value_ < b.value_; }

 private:
  using Integer = unsigned __int128;
  constexpr explicit NativeWide(Integer value) : value_(value) {}

  Integer value_;
};
#endif

#if POINTLISTS_PORTABLE_WIDE
using Wide = WideWords;
#else
using Wide = NativeWide;
#endif

}  // namespace soft_extended
