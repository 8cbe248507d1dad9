// The software extended arithmetic against the x87 unit on fuzzer-chosen
// encodings: the first byte picks the operation, the next ten and the ten
// after them are the two operands as the unit stores them.
#include <cstring>

#include "tests/backend_comparison.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

Encoding EncodingAt(const uint8_t* bytes) {
  Encoding e;
  memcpy(&e.significand, bytes, sizeof e.significand);
  memcpy(&e.signAndExponent, bytes + 8, sizeof e.signAndExponent);
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[21] = {};
  memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  constexpr size_t kOperations = sizeof kAllOperations / sizeof kAllOperations[0];
  const Operation operation = kAllOperations[bytes[0] % kOperations];
  Encoding a = EncodingAt(bytes + 1), b = EncodingAt(bytes + 11);
  // Truncation is defined below 2^64 and above -1 only.
  if (operation == Operation::kTruncate &&
      (ExponentField(HardwareOf(a)) > kExponentBias + 63 ||
       (SignBitSet(HardwareOf(a)) && ExponentField(HardwareOf(a)) >= kExponentBias) ||
       IsNotANumber(HardwareOf(a))))
    return 0;
  std::string mismatch = Mismatch(operation, a, b);
  if (!mismatch.empty()) {
    fprintf(stderr, "%s\n", mismatch.c_str());
    abort();
  }
  return 0;
}
