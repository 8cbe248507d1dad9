// The floating-point state of a thread, for code that runs in a host's
// process (the library) and must give it back as it found it: the
// rounding, the exception flags and masks, and on x86 the whole x87
// control word, whose precision field fesetenv does not restore.
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__)

// On x86-64 the registers themselves, read and written only where they
// differ: fegetenv and fesetenv each store and reload the whole x87
// environment, the dearest of the instructions here, and a call of the
// library would make four of those when the state is usually already
// right. The x87 stack is empty at every call, as the ABI requires, so
// its tags need no keeping; its condition codes are scratch.
struct FloatState {
  uint16_t x87ControlWord;
  uint16_t x87StatusWord;
  uint32_t mxcsr;
};

namespace float_state {

constexpr uint16_t kX87StartingControlWord = 0x037F;  // 64 bits, nearest, all masked
constexpr uint32_t kMxcsrStarting = 0x1F80;           // nearest, all masked, no flush
constexpr uint32_t kMxcsrFlags = 0x3F;
// The exception flags, the stack fault and the summary bit.
constexpr uint16_t kX87FlagBits = 0xFF;

inline uint16_t X87ControlWord() {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
inline uint16_t X87StatusWord() {
  uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}
inline uint32_t Mxcsr() {
  uint32_t value;
  __asm__ volatile("stmxcsr %0" : "=m"(value));
  return value;
}
inline void LoadX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
inline void LoadMxcsr(uint32_t value) { __asm__ volatile("ldmxcsr %0" : : "m"(value)); }

// The x87 flags put back as they were: cleared, or (when the caller had
// some, which is rare) written into the stored environment.
inline void RestoreX87Flags(uint16_t statusWord) {
  if ((X87StatusWord() & kX87FlagBits) == (statusWord & kX87FlagBits)) return;
  if ((statusWord & kX87FlagBits) == 0) {
    __asm__ volatile("fnclex");
    return;
  }
  // fnstenv's layout: the control word, then the status word, 4 bytes each.
  uint32_t environment[7];
  __asm__ volatile("fnstenv %0" : "=m"(environment));
  environment[1] = (environment[1] & ~uint32_t{kX87FlagBits}) | (statusWord & kX87FlagBits);
  __asm__ volatile("fldenv %0" : : "m"(environment));
}

}  // namespace float_state

inline void SaveFloatState(FloatState& state) {
  state.x87ControlWord = float_state::X87ControlWord();
  state.x87StatusWord = float_state::X87StatusWord();
  state.mxcsr = float_state::Mxcsr();
}

// The flags first: fldenv reloads the control word it stored.
inline void RestoreFloatState(const FloatState& state) {
  using namespace float_state;
  if (Mxcsr() != state.mxcsr) LoadMxcsr(state.mxcsr);
  RestoreX87Flags(state.x87StatusWord);
  if (X87ControlWord() != state.x87ControlWord) LoadX87ControlWord(state.x87ControlWord);
}

// What a process starts with, from the state just saved: round to nearest,
// no flush to zero, no exception enabled; the run then sets up its own
// extended unit on top. Flags left from the caller change no result (every
// exception is masked) and are put back afterwards either way; flags set
// with an exception enabled are cleared, so that none is pending.
inline void UseStartingFloatEnvironment(const FloatState& saved) {
  using namespace float_state;
  if ((saved.mxcsr & ~kMxcsrFlags) != kMxcsrStarting) LoadMxcsr(kMxcsrStarting);
  if (saved.x87ControlWord != kX87StartingControlWord) {
    if ((saved.x87StatusWord & kX87FlagBits) != 0) __asm__ volatile("fnclex");
    LoadX87ControlWord(kX87StartingControlWord);
  }
}

#else

struct FloatState {
  fenv_t environment;
#if defined(__i386__)
  uint16_t x87ControlWord;
#endif
};

inline void SaveFloatState(FloatState& state) {
  fegetenv(&state.environment);
#if defined(__i386__)
  __asm__ volatile("fnstcw %0" : "=m"(state.x87ControlWord));
#endif
}

inline void RestoreFloatState(const FloatState& state) {
  fesetenv(&state.environment);
#if defined(__i386__)
  __asm__ volatile("fldcw %0" : : "m"(state.x87ControlWord));
#endif
}

// What a process starts with: round to nearest, no flush to zero, no
// exception enabled; the run then sets up its own extended unit on top.
inline void UseStartingFloatEnvironment(const FloatState&) { fesetenv(FE_DFL_ENV); }

#endif
