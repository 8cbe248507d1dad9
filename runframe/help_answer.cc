#include "runframe/help_answer.h"

#include <unistd.h>

#include <cstring>

namespace {

void WriteWhole(const char* text) {
  for (size_t left = strlen(text); left > 0;) {
    ssize_t written = write(1, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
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
  WriteWhole(text);
  return true;
}
