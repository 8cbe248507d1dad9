#include "runframe/help_answer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runframe/run_frame.h"

namespace {

constexpr int kWriteErrorStatus = 1;

// Whether every byte reached the descriptor; errno tells why not.
bool WroteWhole(int descriptor, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = WriteStandardStream(descriptor, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;  // no progress and no reason given
      return false;
    }
    text += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// The program's name is the version text's first word.
[[noreturn]] void StopOnWriteError(const char* version, int error) {
  const char* reason = strerror(error);
  constexpr char kMiddle[] = ": write error: ";
  WroteWhole(2, version, strcspn(version, " \n"));
  WroteWhole(2, kMiddle, sizeof kMiddle - 1);
  WroteWhole(2, reason, strlen(reason));
  WroteWhole(2, "\n", 1);
  if (runHost != nullptr) runHost->EndRun(kWriteErrorStatus);
  _exit(kWriteErrorStatus);
}

}  // namespace

bool AnsweredHelpOrVersion(int argc, const char* const* argv, const char* usage,
                           const char* version) {
  // One compare for the usual start, which has no arguments.
  if (argc != 2 || argv[1][0] != '-') return false;
  const char* text = strcmp(argv[1], "--help") == 0      ? usage
                     : strcmp(argv[1], "--version") == 0 ? version
                                                         : nullptr;
  if (text == nullptr) return false;
  if (!WroteWhole(1, text, strlen(text))) StopOnWriteError(version, errno);
  return true;
}
