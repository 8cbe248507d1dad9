// Arbitrary file contents through the point-list read, over a file in
// memory.
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_file.h"
#include "textfiles/number_text.h"
#include "textfiles/point_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  UseMemoryFile(data, size);
  static TextStream stream;
  static PointList points;
  // The statics outlive a call. The stream is reset here but points is not, so the zero check
  // below also fails if the read leaves values from an earlier input.
  stream = TextStream{};
  try {
    ReadPointList(stream, "input", points);
    FUZZ_CHECK(points.count <= kPointCapacity);
    FUZZ_CHECK(stream.state == StreamState::kClosed);
    // A negative count passes as an empty list: with -3, read is 0 and every slot from 1 on must
    // hold zero.
    int32_t read = points.count > 0 ? points.count : 0;
    for (int32_t i = 1; i <= kPointCapacity; ++i) {
      FUZZ_CHECK(!__builtin_isnan(points.x[i]) && !__builtin_isnan(points.y[i]));
      if (i > read) FUZZ_CHECK(points.x[i] == 0.0 && points.y[i] == 0.0);
    }
  } catch (const RunStopped& stop) {
    CheckStopIsOneOf(stop, {kInvalidNumber, kRangeError, kFloatOverflow});
  }
  FUZZ_CHECK(memoryFile.inputPosition <= size);
  return 0;
}
