// The run frame's pieces on Windows: the image as the loader placed it,
// and where the exception context keeps the faulting instruction.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The linker's symbol for the image's first byte, its DOS header; of no
// bound here, since the headers that follow it are read too.
extern "C" const char __ImageBase[];

inline uintptr_t ImageStart() { return reinterpret_cast<uintptr_t>(__ImageBase); }

// The end of the image as its headers give it: code and data, which is
// all a fault inside the image can be in.
inline uintptr_t ImageEnd() {
  LONG headersOffset;
  memcpy(&headersOffset, __ImageBase + offsetof(IMAGE_DOS_HEADER, e_lfanew), sizeof headersOffset);
  DWORD imageSize;
  memcpy(&imageSize,
         __ImageBase + headersOffset + offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
             offsetof(IMAGE_OPTIONAL_HEADER, SizeOfImage),
         sizeof imageSize);
  return ImageStart() + imageSize;
}

#if defined(_WIN64) || defined(POINTLISTS_SHARED_LIBRARY)
// The 64-bit image's base (0x140000000) does not fit the eight digits, and
// the DLL is placed wherever the loader finds room: a location is the
// offset from the image's base.
inline uintptr_t LocationOrigin() { return ImageStart(); }
#else
// A location is the code address as loaded, as the legacy programs gave
// it: the image sits at its base 0x00400000 (linked without relocation).
inline uintptr_t LocationOrigin() { return 0; }
#endif

#if defined(_WIN64)
inline uintptr_t InterruptedInstruction(const CONTEXT& context) { return context.Rip; }
// Resumes the thread in function, on the stack below top, as if called
// there: a return address's room below a 16-byte boundary.
inline void ContinueIn(CONTEXT& context, void (*function)(), char* top) {
  context.Rsp = (reinterpret_cast<uintptr_t>(top) & ~uintptr_t{15}) - 8;
  context.Rip = reinterpret_cast<uintptr_t>(function);
}
#else
inline uintptr_t InterruptedInstruction(const CONTEXT& context) { return context.Eip; }
inline void ContinueIn(CONTEXT& context, void (*function)(), char* top) {
  context.Esp = (reinterpret_cast<uintptr_t>(top) & ~uintptr_t{15}) - 4;
  context.Eip = reinterpret_cast<uintptr_t>(function);
}
#endif
