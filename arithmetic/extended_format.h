// The fields of the x87 80-bit encoding, which both arithmetic backends
// share: a sign bit and a 15-bit biased exponent in one 16-bit word, and
// a 64-bit significand whose top bit is the explicit integer bit.
#pragma once

#include <cstdint>

constexpr int kExponentBias = 16383;
constexpr int kExponentFieldAllOnes = 0x7FFF;
constexpr uint16_t kSignField = 0x8000;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
// Below the integer bit: set in a quiet NaN, clear in a signalling one.
constexpr uint64_t kQuietBit = uint64_t{1} << 62;
// Bits of the significand below its integer bit.
constexpr int kFractionBits = 63;
