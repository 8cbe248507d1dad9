// The end of a module's static storage, for the run wrapper
// (site/pointlists.js), which keeps one instance for many runs and sets
// back what lies below this before each: the data and bss of the programs
// and of the C library. The stack lies above it, and the heap above that.
#include <emscripten.h>

#include <cstdint>

// The linker's: the first byte after the static data.
extern "C" char __data_end;

extern "C" EMSCRIPTEN_KEEPALIVE uintptr_t pointlists_static_end() {
  return reinterpret_cast<uintptr_t>(&__data_end);
}
