// A test-only program in the run frame that traps on purpose, to show
// each kind of WebAssembly trap ending as the numbered stop the run
// wrapper makes of it:
//   trap_probe bounds       read far beyond the memory (216)
//   trap_probe divide       divide an integer by zero (200)
//   trap_probe overflow     divide the least integer by -1 (215)
//   trap_probe stack        recurse without end (202)
//   trap_probe unreachable  reach an unreachable instruction (255)
//   trap_probe write-then MODE  write 300 bytes to "output.txt", then
//                           trap as MODE, or stop with 5 when MODE is
//                           "stop": whole 128-byte blocks reach the file
// Built as windowed_trap_probe it reports as tarvelw does.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "runframe/run_frame.h"
#include "tests/endless_recursion.h"
#include "textfiles/text_stream.h"

namespace {

// Beyond the 2 GiB the module can grow to, and not wrapping to an address it has.
constexpr uintptr_t kBeyondMemory = 0xFFFFFFF0;
constexpr int32_t kStopWhileWriting = 5;

volatile int dividend = 1, divisor = 0, least = INT_MIN, minusOne = -1;
TextStream stream;

void Trap(const char* mode) {
  if (strcmp(mode, "bounds") == 0) {
    dividend = *reinterpret_cast<volatile int*>(kBeyondMemory);
  } else if (strcmp(mode, "divide") == 0) {
    divisor = dividend / divisor;
  } else if (strcmp(mode, "overflow") == 0) {
    divisor = least / minusOne;
  } else if (strcmp(mode, "stack") == 0) {
    Recurse(0);
  } else if (strcmp(mode, "unreachable") == 0) {
    __builtin_trap();
  } else if (strcmp(mode, "stop") == 0) {
    ErrorStopAtCaller(kStopWhileWriting);
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifndef WINDOWED_TRAP_PROBE
  ReportToConsole = true;
#endif
  StartRun();
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "write-then") == 0 && argc > 2) {
    CreateOutput(stream, "output.txt");
    PutText(stream, std::string(300, 'b'));
    mode = argv[2];
  }
  Trap(mode);
  FinishRun();
}
