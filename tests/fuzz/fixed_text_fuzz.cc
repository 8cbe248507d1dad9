// Every 80-bit pattern with arbitrary widths and decimals: the text never
// stops the run, and is one of the shapes the number text can have.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "textfiles/fixed_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t CountDigits(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i - from;
}

// "-123.46" with exactly the decimals asked for, at most 37 integer digits.
bool IsFixedForm(std::string_view body, int32_t decimals) {
  size_t i = !body.empty() && body[0] == '-' ? 1 : 0;
  size_t integerDigits = CountDigits(body, i);
  if (integerDigits == 0 || integerDigits > 37) return false;
  i += integerDigits;
  if (decimals == 0) return i == body.size();
  if (i >= body.size() || body[i] != '.') return false;
  return CountDigits(body, i + 1) == static_cast<size_t>(decimals) &&
         i + 1 + static_cast<size_t>(decimals) == body.size();
}

// "[ -]D.DDDE[+-]DDDD" with the mantissa digits the width asks for.
bool IsExponentForm(std::string_view text, int32_t width) {
  size_t mantissa = static_cast<size_t>(std::clamp<int64_t>(int64_t{width} - 8, 2, 18));
  if (text.size() < mantissa + 8) return false;
  std::string_view form = text.substr(text.size() - (mantissa + 8));
  if (form[0] != ' ' && form[0] != '-') return false;
  if (!IsDigit(form[1]) || form[2] != '.') return false;
  if (CountDigits(form, 3) != mantissa - 1) return false;
  size_t e = 2 + mantissa;
  return form[e] == 'E' && (form[e + 1] == '+' || form[e + 1] == '-') &&
         CountDigits(form, e + 2) == 4 &&
         text.substr(0, text.size() - form.size()).find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  int32_t width = 0, decimals = 0;
  uint8_t bytes[18] = {};
  memcpy(bytes, data, std::min(size, sizeof bytes));
  // The 80-bit pattern as the x87 unit stores it: the significand, then
  // sign and exponent, each little-endian.
  const uint64_t significand = LittleEndianAt(bytes, 8);
  const auto signAndExponent = static_cast<uint16_t>(LittleEndianAt(bytes + 8, 2));
  Extended value = ExtendedFromFields(signAndExponent, significand);
  // Then the width and the decimals, little-endian too.
  width = LittleEndianInt32At(bytes + 10);
  decimals = LittleEndianInt32At(bytes + 14);
  // Most of the interesting widths and decimals are small.
  if (size <= 14) width = static_cast<int8_t>(bytes[10]);
  if (size <= 16) decimals = static_cast<int8_t>(bytes[14]);

  NumberText text;
  try {
    text = FormatFixed(value, width, decimals);
  } catch (const RunStopped&) {
    FUZZ_CHECK(!"the number text stopped the run");
  }
  std::string_view view = text.View();
  FUZZ_CHECK(view.size() <= static_cast<size_t>(kMaxTextLength));
  FUZZ_CHECK(text.bytes[text.length] == '\0');
  int32_t field = std::min(width, kMaxTextLength);
  FUZZ_CHECK(field <= 0 || view.size() >= static_cast<size_t>(field));
  for (char c : view)
    FUZZ_CHECK(std::string_view(" -+.0123456789ENanIf").find(c) != std::string_view::npos);

  size_t start = view.find_first_not_of(' ');
  FUZZ_CHECK(start != std::string_view::npos);
  std::string_view body = view.substr(start);
  bool special = body == "Nan" || body == "+Inf" || body == "-Inf";
  bool exponent = IsExponentForm(view, field);
  bool fixed = decimals >= 0 && IsFixedForm(body, std::min(decimals, kMaxDecimals));
  FUZZ_CHECK(special || exponent || fixed);
  // A field wider than the text is all blanks in front; a narrower one adds none.
  if (field > 0 && static_cast<size_t>(field) < view.size()) FUZZ_CHECK(view[0] != ' ' || exponent);
  return 0;
}
