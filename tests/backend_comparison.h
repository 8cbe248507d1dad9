// The software extended arithmetic against the x87 unit, bit for bit, one
// operation on given encodings at a time; shared by the differential test
// and its fuzz target. x86 only: the unit is the oracle.
#pragma once

#if !defined(__x86_64__) && !defined(__i386__)
#error "the backend comparison needs the x87 unit beside the software arithmetic"
#endif

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "arithmetic/hardware_extended.h"
#include "arithmetic/soft_extended.h"

// An 80-bit encoding, any of them.
struct Encoding {
  uint16_t signAndExponent;
  uint64_t significand;
};

inline long double HardwareOf(Encoding e) {
  return LongDoubleFromFields(e.signAndExponent, e.significand);
}
inline SoftExtended SoftOf(Encoding e) {
  return SoftExtended::FromFields(e.signAndExponent, e.significand);
}
inline Encoding EncodingOf(long double v) { return {SignAndExponentBits(v), SignificandBits(v)}; }
inline Encoding EncodingOf(SoftExtended v) { return {v.SignAndExponent(), v.Significand()}; }

inline uint64_t BitsOfDouble(double value) { return __builtin_bit_cast(uint64_t, value); }

enum class Operation {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kWithDouble,      // +, - and * with a double (b's bits) on either side
  kCompare,         // <, <=, >, >=, ==, !=
  kRoundToInteger,  // and negation and absolute value
  kRoundToDouble,
  kTruncate,  // operand between -1 and 2^64
  kClassify,  // IsNotANumber, IsInfinite, SignBitSet, the fields
  kFromDouble,
  kFromInteger,
};

constexpr Operation kAllOperations[] = {
    Operation::kAdd,
    Operation::kSubtract,
    Operation::kMultiply,
    Operation::kDivide,
    Operation::kWithDouble,
    Operation::kCompare,
    Operation::kRoundToInteger,
    Operation::kRoundToDouble,
    Operation::kTruncate,
    Operation::kClassify,
    Operation::kFromDouble,
    Operation::kFromInteger,
};

inline const char* NameOf(Operation operation) {
  switch (operation) {
    case Operation::kAdd: return "add";
    case Operation::kSubtract: return "subtract";
    case Operation::kMultiply: return "multiply";
    case Operation::kDivide: return "divide";
    case Operation::kWithDouble: return "with a double";
    case Operation::kCompare: return "compare";
    case Operation::kRoundToInteger: return "round to integer";
    case Operation::kRoundToDouble: return "round to double";
    case Operation::kTruncate: return "truncate";
    case Operation::kClassify: return "classify";
    case Operation::kFromDouble: return "from double";
    case Operation::kFromInteger: return "from integer";
  }
  return "?";
}

inline std::string Hex(Encoding e) {
  char text[32];
  snprintf(text, sizeof text, "%04X:%016llX", e.signAndExponent,
           static_cast<unsigned long long>(e.significand));
  return text;
}

inline bool operator==(Encoding a, Encoding b) {
  return a.signAndExponent == b.signAndExponent && a.significand == b.significand;
}

// Packs the answers of several predicates into one word to compare.
inline uint64_t Flags(std::initializer_list<bool> answers) {
  uint64_t word = 0;
  for (bool answer : answers) word = word << 1 | (answer ? 1 : 0);
  return word;
}

template <typename Value>
uint64_t ComparisonFlags(Value a, Value b) {
  return Flags({a<b, a <= b, a> b, a >= b, a == b, a != b});
}

template <typename Value>
uint64_t ClassFlags(Value v) {
  return Flags({IsNotANumber(v), IsInfinite(v), SignBitSet(v)}) << 16 |
         static_cast<uint64_t>(ExponentField(v));
}

// Empty when both backends agree on the operation with operands a and b
// (b unused by the unary ones; for the conversions a's bits are the
// double or the integer); else what differed.
inline std::string Mismatch(Operation operation, Encoding a, Encoding b) {
  const long double ha = HardwareOf(a), hb = HardwareOf(b);
  const SoftExtended sa = SoftOf(a), sb = SoftOf(b);
  auto differ = [&](Encoding hardware, Encoding software) {
    if (hardware == software) return std::string();
    return std::string(NameOf(operation)) + " of " + Hex(a) + ", " + Hex(b) + ": hardware " +
           Hex(hardware) + ", software " + Hex(software);
  };
  auto differWords = [&](uint64_t hardware, uint64_t software) {
    return differ({0, hardware}, {0, software});
  };
  switch (operation) {
    case Operation::kAdd: return differ(EncodingOf(ha + hb), EncodingOf(sa + sb));
    case Operation::kSubtract: return differ(EncodingOf(ha - hb), EncodingOf(sa - sb));
    case Operation::kMultiply: return differ(EncodingOf(ha * hb), EncodingOf(sa * sb));
    case Operation::kDivide: return differ(EncodingOf(ha / hb), EncodingOf(sa / sb));
    case Operation::kWithDouble: {
      // Converted first, as both backends define it: the unit could take
      // a double straight from memory, and a signalling NaN there would
      // then meet the other operand before it is quietened.
      const double d = __builtin_bit_cast(double, b.significand);
      long double hd = d;
      asm volatile("" : "+t"(hd));
      return differ(EncodingOf(ha + hd), EncodingOf(sa + d)) +
             differ(EncodingOf(hd + ha), EncodingOf(d + sa)) +
             differ(EncodingOf(ha - hd), EncodingOf(sa - d)) +
             differ(EncodingOf(hd - ha), EncodingOf(d - sa)) +
             differ(EncodingOf(ha * hd), EncodingOf(sa * d)) +
             differ(EncodingOf(hd * ha), EncodingOf(d * sa));
    }
    case Operation::kCompare: return differWords(ComparisonFlags(ha, hb), ComparisonFlags(sa, sb));
    case Operation::kRoundToInteger: {
      std::string rounded = differ(EncodingOf(RoundToInteger(ha)), EncodingOf(RoundToInteger(sa)));
      std::string negated = differ(EncodingOf(-ha), EncodingOf(-sa));
      return rounded + negated +
             differ(EncodingOf(AbsoluteValue(ha)), EncodingOf(AbsoluteValue(sa)));
    }
    case Operation::kRoundToDouble:
      return differWords(BitsOfDouble(RoundToDouble(ha)), BitsOfDouble(RoundToDouble(sa)));
    case Operation::kTruncate: return differWords(TruncateToUint64(ha), TruncateToUint64(sa));
    case Operation::kClassify:
      return differWords(ClassFlags(ha), ClassFlags(sa)) +
             differWords(SignificandBits(ha), SignificandBits(sa));
    case Operation::kFromDouble: {
      const double d = __builtin_bit_cast(double, a.significand);
      return differ(EncodingOf(static_cast<long double>(d)), EncodingOf(SoftExtended(d)));
    }
    case Operation::kFromInteger: {
      const int64_t i = static_cast<int64_t>(a.significand);
      std::string fromSigned =
          differ(EncodingOf(static_cast<long double>(i)), EncodingOf(SoftExtended(i)));
      return fromSigned + differ(EncodingOf(static_cast<long double>(a.significand)),
                                 EncodingOf(SoftExtended(a.significand)));
    }
  }
  return "unknown operation";
}
