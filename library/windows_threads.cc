#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "library/thread_platform.h"

// The process's affinity mask, as sched_getaffinity gives it on Linux.
unsigned AllowedCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(process));
  return std::max(1u, std::thread::hardware_concurrency());
}

// A Windows thread is never cancelled: it ends only by its own hand or
// TerminateThread, which no holding off could stop.
int HoldOffCancellation() { return 0; }
void RestoreCancellation(int) {}
