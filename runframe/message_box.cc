// The windowed build's report: a modal box with one OK button, shown by
// SDL2. The library is loaded only when a report is due, so a run that
// succeeds pays nothing for it, and nothing of SDL2 is needed to build.
//
// A report due in the fault handler cannot load a library there, so the
// handler starts the program's own image again, naming the report in its
// argv[0], and the fresh image shows it from its start-up.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "runframe/run_frame.h"

namespace {

constexpr char kLibraryName[] = "libSDL2-2.0.so.0";
constexpr char kFunctionName[] = "SDL_ShowSimpleMessageBox";

// int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title,
//                              const char* message, SDL_Window* window)
using ShowSimpleMessageBox = int (*)(uint32_t, const char*, const char*, void*);

// argv[0] of a start that only shows a report: this, then the text.
constexpr char kReportOnlyPrefix[] = "report-only:";
constexpr size_t kReportOnlyPrefixLength = sizeof kReportOnlyPrefix - 1;
constexpr char kOwnImage[] = "/proc/self/exe";

// Static, since the handler must not allocate.
char reportOnlyName[kReportOnlyPrefixLength + kErrorTextLength + 1];

}  // namespace

bool ShowMessageBox(const char* caption, const char* text) {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto show = reinterpret_cast<ShowSimpleMessageBox>(dlsym(library, kFunctionName));
  // Blocks until the box is dismissed; fails at once without a display.
  return show != nullptr && show(0, caption, text, nullptr) == 0;
}

// Only async-signal-safe calls: memcpy and execve.
void RestartToShowReport(const char* text) {
  memcpy(reportOnlyName, kReportOnlyPrefix, kReportOnlyPrefixLength);
  memcpy(reportOnlyName + kReportOnlyPrefixLength, text, kErrorTextLength + 1);
  char* const arguments[] = {reportOnlyName, nullptr};
  execve(kOwnImage, arguments, environ);
}

void ShowReportHandedOver() {
  const char* name = program_invocation_name;
  if (strncmp(name, kReportOnlyPrefix, kReportOnlyPrefixLength) != 0) return;
  int32_t number;
  uint32_t location;
  if (!ReadErrorText(name + kReportOnlyPrefixLength, number, location)) return;
  // The handler blocked every signal, and the new image inherits its mask.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ErrorStop(number, location);
}
