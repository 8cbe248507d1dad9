// Real values as fixed-point text ("-123.46") or, for negative decimals
// and magnitudes from 2^120 up, exponent text (" 1.3E+0036"), right-
// justified in a field. The digits come from one scaled product, rounded
// once to 17 places and then half-up at the requested place.
#pragma once

#include <cstdint>
#include <string_view>

#include "arithmetic/extended.h"
#include "textfiles/text_stream.h"

constexpr int kMaxTextLength = 255;
constexpr int kMaxDecimals = 216;
// Largest decimal exponent written in fixed notation: 37 integer digits.
constexpr int kMaxFixedExponent = 35;
// Digits of a row after its carry digit: the units digit and 17 decimals.
constexpr int kRowDigits = 18;

struct NumberText {
  char bytes[kMaxTextLength + 1];
  int length;
  std::string_view View() const { return {bytes, static_cast<size_t>(length)}; }
};

// Digit characters; position 0 is the carry digit ("0" or "1"), positions
// 1 to 18 the units digit and 17 decimals of the scaled value, the rest
// "0" as far as a request reaches.
struct DigitRow {
  char digit[kMaxTextLength + 1];
};

struct DecimalSplit {
  Extended scaled;  // from 1 up to 16, or 0
  int32_t exponent;
};

// The text of value with at least min(width, 255) characters; decimals
// above 216 count as 216, negative decimals ask for exponent notation.
NumberText FormatFixed(Extended value, int32_t width, int32_t decimals);

// Writes the text right-justified in a field of width characters (any
// width); write failures stay in pendingIoError for the caller's check.
void WriteFixed(TextStream& output, Extended value, int32_t width, int32_t decimals);

// magnitude ~ scaled * 10^exponent, for magnitude >= 0.
DecimalSplit SplitDecimalExponent(Extended magnitude);

// The row of scaled (0 <= scaled < 16), rounded half-up at position
// digits (1 or more) when that is below 18.
DigitRow MakeDigitRow(Extended scaled, int digits);
