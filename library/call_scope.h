// What every call of the C face does around its work: one call at a time
// on a thread, the detail of a refusal, and no cancellation inside.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdio>

#include "library/thread_platform.h"

// Non-zero while a call of the library is under way on this thread.
extern constinit thread_local volatile sig_atomic_t callUnderWay;

// The thread's error detail: empty, or what the last refused call found.
const char* CallDetail();
void ClearCallDetail();

// One call of the library under way on this thread at most. The library's
// run state is the thread's, so a call nested in another (from a signal
// handler that interrupted it) would take it over and change the outer
// call's answer: it is refused instead. A handler runs to its end before
// the thread goes on, so the flag needs no more than signal fences.
class CallScope {
 public:
  CallScope() : nested_(callUnderWay != 0) {
    if (nested_) return;
    callUnderWay = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ClearCallDetail();
  }
  ~CallScope() {
    if (nested_) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    callUnderWay = 0;
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  bool Nested() const { return nested_; }

 private:
  bool nested_;
};

// MinGW's C library checks as its own printf, which knows %zu; elsewhere
// the C library's printf is the compiler's.
#if defined(__MINGW_PRINTF_FORMAT)
#define POINTLISTS_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define POINTLISTS_PRINTF_FORMAT printf
#endif

// Sets the thread's error detail (printf-style) and returns code.
__attribute__((format(POINTLISTS_PRINTF_FORMAT, 2, 3))) int RefuseCall(int code, const char* format,
                                                                       ...);

// The thread's cancellation held off for the scope: a cancellation point
// inside a call (a batch's join) would otherwise unwind through the
// noexcept entry and end the process.
class NoCancellation {
 public:
  NoCancellation() : saved_(HoldOffCancellation()) {}
  ~NoCancellation() { RestoreCancellation(saved_); }
  NoCancellation(const NoCancellation&) = delete;
  NoCancellation& operator=(const NoCancellation&) = delete;

 private:
  int saved_;
};
