// A test-only console program in the run frame that does on Windows what
// the real programs never do, so that each fault ends as a numbered stop:
//   fault_probe null          write through a null pointer (216)
//   fault_probe stack         recurse without end (202)
//   fault_probe divide        divide an integer by zero (200)
//   fault_probe illegal       run an undefined instruction (255)
//   fault_probe privileged    run a privileged instruction (218)
//   fault_probe raise CODE    raise the exception CODE (hex)
//   fault_probe interrupt     write "ready", then wait for a Ctrl-C (217)
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "runframe/run_frame.h"
#include "tests/endless_recursion.h"

namespace {

volatile int dividend = 1, divisor = 0;
int* volatile nowhere = nullptr;

}  // namespace

int main(int argc, char** argv) {
  ReportToConsole = true;
  StartRun();
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "null") == 0) *nowhere = 1;
  if (strcmp(mode, "stack") == 0) Recurse(0);
  if (strcmp(mode, "divide") == 0) divisor = dividend / divisor;
  if (strcmp(mode, "illegal") == 0) __asm__ volatile("ud2");
  if (strcmp(mode, "privileged") == 0) __asm__ volatile("hlt");
  if (strcmp(mode, "raise") == 0 && argc > 2)
    RaiseException(static_cast<DWORD>(strtoul(argv[2], nullptr, 16)), 0, 0, nullptr);
  if (strcmp(mode, "interrupt") == 0) {
    HANDLE ready = CreateFileA("ready", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(ready);
    Sleep(20000);
  }
  FinishRun();
}
