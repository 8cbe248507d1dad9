#include "textfiles/fixed_text.h"

#include <algorithm>
#include <cstring>

#include "textfiles/number_text.h"

namespace {

// 19728 / 65536 = 0.301025390625, just below log10(2), so the estimated
// decimal exponent never exceeds the true one.
constexpr int64_t kLog10Of2Numerator = 19728;
constexpr int64_t kLog10Of2Denominator = 65536;
constexpr Extended kDigitScale = 1e17;      // exact
constexpr Extended kCarryThreshold = 1e18;  // exact
constexpr int kExponentFormOverhead = 8;    // sign, point, "E", sign, four digits
constexpr int kMinMantissaDigits = 2;
constexpr int kMaxMantissaDigits = 18;
constexpr int kExponentDigits = 4;

int64_t FloorDivide(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// Builds a text in place in the caller's result, so that nothing of the
// 256-byte buffer is filled or copied beyond the characters themselves.
class TextBuilder {
 public:
  explicit TextBuilder(NumberText& text) : text_(text) { text_.length = 0; }
  void Put(char c) { text_.bytes[text_.length++] = c; }
  void Put(const char* digits, int count) {
    std::memcpy(text_.bytes + text_.length, digits, static_cast<size_t>(count));
    text_.length += count;
  }
  void Put(const char* word) { Put(word, static_cast<int>(std::strlen(word))); }
  // Blanks in front up to width.
  void PadTo(int32_t width) {
    if (text_.length < width) {
      int blanks = width - text_.length;
      std::memmove(text_.bytes + blanks, text_.bytes, static_cast<size_t>(text_.length));
      std::memset(text_.bytes, ' ', static_cast<size_t>(blanks));
      text_.length += blanks;
    }
    text_.bytes[text_.length] = '\0';
  }

 private:
  NumberText& text_;
};

// Infinities and NaNs have texts of their own. An unnormal (integer bit
// clear under a non-zero exponent) is no number the processor computes
// with, so it is written as one too.
const char* SpecialText(Extended value) {
  int field = ExponentField(value);
  uint64_t significand = SignificandBits(value);
  if (field == kExponentFieldAllOnes) {
    if (significand != kIntegerBit) return "Nan";
    return SignBitSet(value) ? "-Inf" : "+Inf";
  }
  if (field != 0 && (significand & kIntegerBit) == 0) return "Nan";
  return nullptr;
}

constexpr uint32_t kNineDigits = 1000000000;

// Nine digits of value (below 10^9) from position first on, two at a time.
void FillNineDigits(char* first, uint32_t value) {
  static constexpr char kDigitPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (int place = 7; place >= 1; place -= 2) {
    std::memcpy(first + place, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  first[0] = static_cast<char>('0' + value);
}

// The two halves are independent, so their divisions overlap.
void FillDigits(DigitRow& row, uint64_t value) {
  FillNineDigits(row.digit + 1, static_cast<uint32_t>(value / kNineDigits));
  FillNineDigits(row.digit + 10, static_cast<uint32_t>(value % kNineDigits));
}

// Half-up on the row: only the first dropped digit is looked at; a carry
// runs left through nines and at most into position 0.
void RoundRowAt(DigitRow& row, int position) {
  if (position >= kRowDigits || row.digit[position + 1] < '5') return;
  while (row.digit[position] == '9') row.digit[position--] = '0';
  ++row.digit[position];
}

DigitRow UnroundedDigitRow(Extended scaled, int digits) {
  DigitRow row;
  row.digit[0] = '0';
  Extended product = scaled * kDigitScale;
  product = RoundToInteger(product);  // ties to even
  if (product >= kCarryThreshold) {
    product -= kCarryThreshold;
    row.digit[0] = '1';
  }
  FillDigits(row, TruncateToUint64(product));
  for (int position = kRowDigits + 1; position <= digits; ++position) row.digit[position] = '0';
  return row;
}

void PutExponent(TextBuilder& builder, int32_t exponent) {
  builder.Put(exponent >= 0 ? '+' : '-');
  int32_t magnitude = exponent >= 0 ? exponent : -exponent;
  char digits[kExponentDigits];
  for (int i = kExponentDigits - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  builder.Put(digits, kExponentDigits);
}

void FormatFixedForm(TextBuilder& builder, Extended scaled, int32_t exponent, bool negative,
                     int32_t decimals) {
  int integerDigits = exponent + 1;
  DigitRow row = MakeDigitRow(scaled, integerDigits + decimals);
  int first = 1;
  if (row.digit[0] == '1') {
    first = 0;
    ++integerDigits;
  }
  if (negative) builder.Put('-');
  builder.Put(row.digit + first, integerDigits);
  if (decimals > 0) {
    builder.Put('.');
    builder.Put(row.digit + first + integerDigits, decimals);
  }
}

// Exponent notation with width - 8 mantissa digits, 2 to 18.
void FormatExponentForm(TextBuilder& builder, Extended scaled, int32_t exponent, bool negative,
                        int32_t width) {
  // In 64 bits: a width near the bottom of the 32-bit range must not wrap.
  int mantissaDigits = static_cast<int>(std::clamp<int64_t>(
      int64_t{width} - kExponentFormOverhead, kMinMantissaDigits, kMaxMantissaDigits));
  DigitRow row = UnroundedDigitRow(scaled, mantissaDigits);
  // A scaled value of 10 or more shows its carry digit first, so its last
  // digit shown sits one place further left; it is rounded there like
  // every other, rather than shown unrounded.
  bool carryDigitShown = row.digit[0] == '1';
  RoundRowAt(row, carryDigitShown ? mantissaDigits - 1 : mantissaDigits);
  int first = 1;
  if (carryDigitShown || row.digit[0] == '1') {
    first = 0;
    ++exponent;
  }
  builder.Put(negative ? '-' : ' ');
  builder.Put(row.digit[first]);
  builder.Put('.');
  builder.Put(row.digit + first + 1, mantissaDigits - 1);
  builder.Put('E');
  PutExponent(builder, exponent);
}

}  // namespace

DecimalSplit SplitDecimalExponent(Extended magnitude) {
  DecimalSplit split{magnitude, 0};
  if (magnitude == 0.0) return split;
  for (;;) {
    int64_t binaryExponent = ExponentField(split.scaled) - kExponentBias;
    int64_t estimate = FloorDivide(binaryExponent * kLog10Of2Numerator, kLog10Of2Denominator);
    if (estimate == 0) return split;
    split.exponent += static_cast<int32_t>(estimate);
    split.scaled = ScaleByPowerOfTen(split.scaled, static_cast<int32_t>(-estimate));
  }
}

DigitRow MakeDigitRow(Extended scaled, int digits) {
  DigitRow row = UnroundedDigitRow(scaled, digits);
  RoundRowAt(row, digits);
  return row;
}

NumberText FormatFixed(Extended value, int32_t width, int32_t decimals) {
  width = std::min(width, kMaxTextLength);
  NumberText text;
  TextBuilder builder(text);
  bool negative = SignBitSet(value);
  if (const char* special = SpecialText(value)) {
    builder.Put(special);
  } else if (decimals < 0) {
    DecimalSplit split = SplitDecimalExponent(AbsoluteValue(value));
    FormatExponentForm(builder, split.scaled, split.exponent, negative, width);
  } else {
    Extended magnitude = AbsoluteValue(value);
    // Below 10 the value is used as it is; no scaling.
    DecimalSplit split{magnitude, 0};
    if (magnitude >= 10.0) split = SplitDecimalExponent(magnitude);
    if (split.exponent > kMaxFixedExponent) {
      FormatExponentForm(builder, split.scaled, split.exponent, negative, width);
    } else {
      FormatFixedForm(builder, split.scaled, split.exponent, negative,
                      std::min(decimals, kMaxDecimals));
    }
  }
  builder.PadTo(width);
  return text;
}

void WriteFixed(TextStream& output, Extended value, int32_t width, int32_t decimals) {
  NumberText text = FormatFixed(value, width, decimals);
  PutText(output, text.View(), width);
}
