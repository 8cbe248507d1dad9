// A stand-in for SDL2's libSDL2-2.0.so.0 with just the one function the
// windowed report loads, to show what the report does when the box
// library misbehaves. STAND_IN_BOX chooses what the "box" does:
//   fail       returns failure, as SDL2 does without a display
//   show       returns success, as when the box was shown and dismissed
//   null       dereferences a null pointer
//   interrupt  raises SIGINT, as Ctrl-C while the box is up
// Each call first appends its message and a line feed to the file named
// by STAND_IN_BOX_LOG, if set, so that a test can count the boxes; being
// loaded at all makes the file named by STAND_IN_BOX_LOAD_LOG, if set.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void LogMessage(const char* message) {
  const char* log = getenv("STAND_IN_BOX_LOG");
  if (log == nullptr) return;
  int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  // One write, so that the line is whole even if the caller dies next.
  char line[256];
  size_t length = strnlen(message, sizeof line - 1);
  memcpy(line, message, length);
  line[length] = '\n';
  [[maybe_unused]] ssize_t written = write(fd, line, length + 1);
  close(fd);
}

__attribute__((constructor)) void LogLoad() {
  const char* log = getenv("STAND_IN_BOX_LOAD_LOG");
  if (log == nullptr) return;
  int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) close(fd);
}

bool ModeIs(const char* mode) {
  const char* chosen = getenv("STAND_IN_BOX");
  return chosen != nullptr && strcmp(chosen, mode) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int SDL_ShowSimpleMessageBox(uint32_t,
                                                                               const char*,
                                                                               const char* message,
                                                                               void*) {
  LogMessage(message);
  if (ModeIs("show")) return 0;
  if (ModeIs("null")) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (ModeIs("interrupt")) raise(SIGINT);
  return -1;
}
