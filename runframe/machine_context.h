// The run frame's per-machine pieces: where the image's code starts, so
// that a location is an offset into it, and where each machine's signal
// context keeps the interrupted program counter and stack pointer for the
// fault handler. A new machine adds its lines here.
#pragma once

#if defined(_WIN32)
#include "runframe/windows_machine_context.h"
#else
#include <ucontext.h>
#if defined(__powerpc64__)
#include <asm/ptrace.h>
#endif

#include <cstdint>

#if defined(__wasm__)
// WebAssembly has no signals: a trap ends the instance and reaches the
// JavaScript run wrapper, which reports it (web/site/pointlists.js). A
// return address is an offset into the module; the image is its code
// section (web/code_start.cc).
#define POINTLISTS_FAULT_SIGNALS 0
uintptr_t ImageStart();
inline uintptr_t ImageEnd() { return UINTPTR_MAX; }
#elif defined(POINTLISTS_SHARED_LIBRARY)
// Built into a shared object (the library): where its image starts is a
// fact of how the frame is linked, which this header keeps for every
// build, so the branch lives here and not above. It installs no fault
// handler. A location is an offset into the
// library's own image, from its ELF header, which the linker always
// defines (a shared object has no __executable_start); hidden, so that
// the names can never bind to the host's.
#define POINTLISTS_FAULT_SIGNALS 0
extern "C" __attribute__((visibility("hidden"))) const char __ehdr_start[];
extern "C" __attribute__((visibility("hidden"))) const char etext[];
inline uintptr_t ImageStart() { return reinterpret_cast<uintptr_t>(__ehdr_start); }
inline uintptr_t ImageEnd() { return reinterpret_cast<uintptr_t>(etext); }
#else
#define POINTLISTS_FAULT_SIGNALS 1
extern "C" const char __executable_start[];
extern "C" const char etext[];
inline uintptr_t ImageStart() { return reinterpret_cast<uintptr_t>(__executable_start); }
inline uintptr_t ImageEnd() { return reinterpret_cast<uintptr_t>(etext); }
#endif

#if !POINTLISTS_FAULT_SIGNALS
// The fault handler is never registered, so no context ever reaches it.
inline uintptr_t InterruptedInstruction(const mcontext_t&) { return 0; }
inline uintptr_t InterruptedStackPointer(const mcontext_t&) { return 0; }
#elif defined(__x86_64__)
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
#elif defined(__mips__) && _MIPS_SIM == _ABI64
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.pc; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.gregs[29]; }
#elif defined(__powerpc64__)
// The kernel's saved registers as they are, in its pt_regs order.
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.gp_regs[PT_NIP]; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.gp_regs[PT_R1]; }
#elif defined(__riscv) && __riscv_xlen == 64
inline uintptr_t InterruptedInstruction(const mcontext_t& m) { return m.__gregs[REG_PC]; }
inline uintptr_t InterruptedStackPointer(const mcontext_t& m) { return m.__gregs[REG_SP]; }
#else
#error "the fault handler does not know where this machine keeps the program counter"
#endif

// A location is an offset from the image's start.
inline uintptr_t LocationOrigin() { return ImageStart(); }
#endif
