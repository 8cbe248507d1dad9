// The windowed build's report: a modal box with one OK button, shown by
// SDL2. The library is loaded only when a report is due, so a run that
// succeeds pays nothing for it, and nothing of SDL2 is needed to build.
#include <dlfcn.h>

#include <cstdint>

#include "datafiles/run_frame.h"

namespace {

constexpr char kLibraryName[] = "libSDL2-2.0.so.0";
constexpr char kFunctionName[] = "SDL_ShowSimpleMessageBox";

// int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title,
//                              const char* message, SDL_Window* window)
using ShowSimpleMessageBox = int (*)(uint32_t, const char*, const char*, void*);

}  // namespace

bool ShowMessageBox(const char* caption, const char* text) {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto show = reinterpret_cast<ShowSimpleMessageBox>(dlsym(library, kFunctionName));
  // Blocks until the box is dismissed; fails at once without a display.
  return show != nullptr && show(0, caption, text, nullptr) == 0;
}
