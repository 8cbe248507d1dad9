// The windowed build's report: a modal box with one OK button, shown by
// SDL2. The library is loaded only when a report is due, so a run that
// succeeds pays nothing for it, and nothing of SDL2 is needed to build.
//
// Without a display named (neither DISPLAY nor WAYLAND_DISPLAY) no box can
// be shown, and the report goes straight to standard error, the library
// not even loaded: a batch of failing runs pays nothing for it.
//
// A report due in the fault handler cannot load a library there, so the
// handler starts the program's own image again, naming the report in its
// argv[0], and the fresh image shows it from its start-up. Where the
// image cannot be started again (an emulator's guest, or a start through
// the loader) the handler writes the report on standard error instead.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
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

// The running image's own ELF header, mapped with its program headers.
extern "C" const ElfW(Ehdr) __ehdr_start;
constexpr size_t kImageHeadersLimit = 4096;
char imageHeaders[kImageHeadersLimit];

// Read from environ itself: the fault handler asks too, and getenv is not
// async-signal-safe.
bool Named(const char* variable) {
  const size_t length = strlen(variable);
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (strncmp(*entry, variable, length) == 0 && (*entry)[length] == '=') return true;
  return false;
}

bool DisplayNamed() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY"); }

bool IsReportOnlyStart() {
  return strncmp(program_invocation_name, kReportOnlyPrefix, kReportOnlyPrefixLength) == 0;
}

// /proc/self/exe is the file the kernel started: the loader itself when
// the program was started as "ld.so program". The file is taken as the
// program when it begins with the running image's ELF header and program
// headers, which give every segment's place and size: no other file does.
// Read from the very descriptor that is then started, so nothing can
// change in between; a check at start-up would cost every run an open.
bool IsRunningImage(int image) {
  const ElfW(Ehdr)& own = __ehdr_start;
  size_t count = own.e_phoff + size_t{own.e_phnum} * own.e_phentsize;
  if (count > kImageHeadersLimit) return false;
  size_t got = 0;
  while (got < count) {
    ssize_t chunk = read(image, imageHeaders + got, count - got);
    if (chunk <= 0) return false;
    got += static_cast<size_t>(chunk);
  }
  return memcmp(imageHeaders, &own, count) == 0;
}

// SDL2 shows an X11 box from a child process of its own. Its children are
// to end with the run, so that a run ended while its box is up (by a
// Ctrl-C, say) leaves no box behind.
volatile pid_t boxParent = 0;

void EndWithBoxParent() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != boxParent) _exit(exitStatus);  // it ended before prctl
}

void ChildrenEndWithTheRun() {
  if (boxParent != 0) return;
  boxParent = getpid();
  pthread_atfork(nullptr, nullptr, EndWithBoxParent);
}

}  // namespace

bool ShowMessageBox(const char* caption, const char* text) {
  // A report-only start has the fault handler's mask, every signal
  // blocked, and a Ctrl-C during the restart is still pending: only now,
  // with this report the one being shown, may it come, and end the run
  // with this report.
  if (IsReportOnlyStart()) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
  }
  if (!DisplayNamed()) return false;
  ChildrenEndWithTheRun();
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto show = reinterpret_cast<ShowSimpleMessageBox>(dlsym(library, kFunctionName));
  // Blocks until the box is dismissed; fails at once without a display.
  return show != nullptr && show(0, caption, text, nullptr) == 0;
}

// Part of the fault handler's chain, listed whole at FaultHandler.
// A report-only start never starts again: a fault there would start the
// next one without end.
void RestartToShowReport(const char* text) {
  if (IsReportOnlyStart() || !DisplayNamed()) return;
  int image = open(kOwnImage, O_RDONLY | O_CLOEXEC);
  if (image < 0) return;
  if (IsRunningImage(image)) {
    memcpy(reportOnlyName, kReportOnlyPrefix, kReportOnlyPrefixLength);
    memcpy(reportOnlyName + kReportOnlyPrefixLength, text, kErrorTextLength + 1);
    char* const arguments[] = {reportOnlyName, nullptr};
    fexecve(image, arguments, environ);
  }
  close(image);
}

void ShowReportHandedOver() {
  const char* name = program_invocation_name;
  if (strncmp(name, kReportOnlyPrefix, kReportOnlyPrefixLength) != 0) return;
  int32_t number;
  uint32_t location;
  if (!ReadErrorText(name + kReportOnlyPrefixLength, number, location)) return;
  // Still with every signal blocked: see ShowMessageBox.
  ErrorStop(number, location);
}
