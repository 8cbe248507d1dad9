// A test-only program in the run frame that does what the real programs
// never do, to show each platform fault ending as a numbered stop:
//   fault_probe null           dereference a null pointer (216)
//   fault_probe stack          recurse without end (202)
//   fault_probe read-fails N   read "input1.txt" with reads failing
//                              with EIO after N bytes
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "datafiles/datafiles.h"
#include "datafiles/system_calls.h"

namespace {

long bytesBeforeFailure;

ssize_t ReadThenFail(int fd, void* bytes, size_t count) {
  if (bytesBeforeFailure <= 0) {
    errno = EIO;
    return -1;
  }
  if (count > static_cast<size_t>(bytesBeforeFailure))
    count = static_cast<size_t>(bytesBeforeFailure);
  ssize_t got = kPlatformCalls.read(fd, bytes, count);
  if (got > 0) bytesBeforeFailure -= got;
  return got;
}

volatile bool recurseForever = true;

__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (!recurseForever) return 0;
  return Recurse(depth + 1) + frame[0];  // not a tail call
}

TextStream stream;
PointList points;

}  // namespace

int main(int argc, char** argv) {
  ReportToConsole = true;
  StartRun();
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "null") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (strcmp(mode, "stack") == 0) {
    Recurse(0);
  } else if (strcmp(mode, "read-fails") == 0 && argc > 2) {
    bytesBeforeFailure = strtol(argv[2], nullptr, 10);
    systemCalls.read = ReadThenFail;
    ReadPointList(stream, "input1.txt", points);
  }
  FinishRun();
}
