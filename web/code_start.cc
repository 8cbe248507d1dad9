// Where the module's code starts, for locations: a return address on
// WebAssembly is an offset into the whole module, and a location is the
// offset into its code section, which is the address its DWARF gives a
// line. The run wrapper (site/pointlists.js) finds the section in the
// module's bytes and hands its start in.
#include <emscripten.h>

#include <cstdint>

#include "runframe/machine_context.h"

namespace {

// clang-format off
EM_JS(int, CodeStartFromWrapper, (), {
  return Module["pointlistsCodeStart"] | 0;
});
// clang-format on

}  // namespace

uintptr_t ImageStart() { return static_cast<uintptr_t>(CodeStartFromWrapper()); }
