// Arbitrary bytes through the token reader and both number conversions.
#include "arithmetic/extended.h"
#include "runframe/float_faults.h"
#include "tests/fuzz/fuzz_support.h"
#include "textfiles/token_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  MemoryBytes source{data, size, 0};
  try {
    // Alternate the token kinds so both limits meet every byte pattern.
    for (int token = 0; source.position < source.size; ++token) {
      size_t before = source.position;
      pendingIoError = 0;
      if (token % 3 == 0) {
        ReadIntegerTokenFrom(source);
      } else {
        Extended value = ReadRealTokenFrom(source);
        if (pendingIoError == 0) {
          FUZZ_CHECK(!IsNotANumber(value));
          StoreDouble(value);
        }
      }
      FUZZ_CHECK(pendingIoError == 0 || pendingIoError == kInvalidNumber);
      FUZZ_CHECK(source.position <= source.size);
      if (token % 5 == 4) SkipToNextLineIn(source);
      if (source.position == before) break;  // only blanks were left
    }
  } catch (const RunStopped& stop) {
    CheckStopIsOneOf(stop, {kFloatOverflow});
  }
  return 0;
}
