// Arbitrary file contents through the point-list read, over an in-memory
// file behind the system-call table.
#include <cerrno>
#include <cstring>

#include "datafiles/number_text.h"
#include "datafiles/point_list.h"
#include "datafiles/system_calls.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const uint8_t* fileBytes;
size_t fileSize;
size_t filePosition;

int OpenMemoryFile(const char*, int, mode_t) {
  filePosition = 0;
  return 3;
}
ssize_t ReadMemoryFile(int, void* bytes, size_t count) {
  size_t left = fileSize - filePosition;
  if (count > left) count = left;
  memcpy(bytes, fileBytes + filePosition, count);
  filePosition += count;
  return static_cast<ssize_t>(count);
}
ssize_t RefuseWrite(int, const void*, size_t) {
  errno = EBADF;
  return -1;
}
int Succeed(int, int) { return 0; }
int CloseMemoryFile(int) { return 0; }
int TruncateNothing(int, off_t) { return 0; }
int StatRegular(int, struct stat* status) {
  *status = {};
  status->st_mode = S_IFREG;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  fileBytes = data;
  fileSize = size;
  systemCalls = {OpenMemoryFile, ReadMemoryFile, RefuseWrite, CloseMemoryFile,
                 Succeed,        TruncateNothing, StatRegular};
  static TextStream stream;
  static PointList points;
  stream = TextStream{};
  try {
    ReadPointList(stream, "input", points);
    FUZZ_CHECK(points.count <= kPointCapacity);
    FUZZ_CHECK(stream.state == StreamState::kClosed);
    int32_t read = points.count > 0 ? points.count : 0;
    for (int32_t i = 1; i <= kPointCapacity; ++i) {
      FUZZ_CHECK(!__builtin_isnan(points.x[i]) && !__builtin_isnan(points.y[i]));
      if (i > read) FUZZ_CHECK(points.x[i] == 0.0 && points.y[i] == 0.0);
    }
  } catch (const RunStopped& stop) {
    CheckStopIsOneOf(stop, {kInvalidNumber, kRangeError, kFloatOverflow});
  }
  FUZZ_CHECK(filePosition <= fileSize);
  return 0;
}
