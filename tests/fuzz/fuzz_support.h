// What every fuzz target shares: stops that a run may make are thrown
// out of ErrorStop instead of ending the process, and anything else that
// goes wrong aborts, which the fuzzer reports as a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "runframe/run_frame.h"

struct RunStopped {
  int32_t number;
};

[[noreturn]] inline void ThrowRunStopped(int32_t number, uint32_t) { throw RunStopped{number}; }

inline void InstallStopHook() {
  errorStopHook = ThrowRunStopped;
  pendingIoError = 0;
}

// Fuzz inputs are read little-endian on every machine, so that a committed
// seed is the same case wherever the corpus is replayed.
inline uint64_t LittleEndianAt(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

inline double LittleEndianDoubleAt(const uint8_t* bytes) {
  return __builtin_bit_cast(double, LittleEndianAt(bytes, 8));
}

inline int32_t LittleEndianInt32At(const uint8_t* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(LittleEndianAt(bytes, 4)));
}

#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                      \
    }                                                                               \
  } while (0)

inline void CheckStopIsOneOf(const RunStopped& stop, std::initializer_list<int32_t> allowed) {
  for (int32_t number : allowed)
    if (stop.number == number) return;
  fprintf(stderr, "unexpected stop with %d\n", stop.number);
  abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
