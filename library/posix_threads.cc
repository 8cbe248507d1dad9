#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>

#include "library/thread_platform.h"

// The affinity mask rather than the machine's count: a process confined
// to some cores (taskset, a container) gains nothing from more threads.
unsigned AllowedCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return std::max(1u, std::thread::hardware_concurrency());
}

int HoldOffCancellation() {
  int saved = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &saved);
  return saved;
}

void RestoreCancellation(int saved) { pthread_setcancelstate(saved, nullptr); }
