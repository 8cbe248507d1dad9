// Where each machine's signal context keeps the interrupted program
// counter and stack pointer: the fault handler's only per-architecture
// piece. A new machine adds its two lines here.
#pragma once

#include <ucontext.h>

#include <cstdint>

#if defined(__x86_64__)
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.gregs[REG_RIP]; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.gregs[REG_RSP]; }
#elif defined(__i386__)
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.gregs[REG_EIP]; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.gregs[REG_ESP]; }
#elif defined(__aarch64__)
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.pc; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.sp; }
#elif defined(__arm__)
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.arm_pc; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.arm_sp; }
#elif defined(__s390x__)
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.psw.addr; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.gregs[15]; }
#else
#error "the fault handler does not know where this machine keeps the program counter"
#endif
