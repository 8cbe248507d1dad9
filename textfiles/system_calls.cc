#include "textfiles/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int OpenFile(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }

}  // namespace

const SystemCalls kPlatformCalls = {
    OpenFile, ::read, ::write, ::close, ::flock, ::ftruncate, ::fstat,
};

SystemCalls systemCalls = kPlatformCalls;
