// The floating-point state of a thread, for code that runs in a host's
// process (the library) and must give it back as it found it: the fenv
// environment (SSE's MXCSR, or the machine's own control and status
// registers) and, on x86, the whole x87 control word, whose precision
// field fesetenv does not restore.
#pragma once

#include <cfenv>
#include <cstdint>

struct FloatState {
  fenv_t environment;
#if defined(__i386__) || defined(__x86_64__)
  uint16_t x87ControlWord;
#endif
};

inline void SaveFloatState(FloatState& state) {
  fegetenv(&state.environment);
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fnstcw %0" : "=m"(state.x87ControlWord));
#endif
}

inline void RestoreFloatState(const FloatState& state) {
  fesetenv(&state.environment);
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fldcw %0" : : "m"(state.x87ControlWord));
#endif
}

// What a process starts with: round to nearest, no flush to zero, no
// exception enabled; the run then sets up its own extended unit on top.
inline void UseStartingFloatEnvironment() { fesetenv(FE_DFL_ENV); }
