// The system-call table of the DLL. Every file a hosted run opens is in
// memory (memory_directory.cc), which fails with the C library's errno
// names; the Windows C library numbers each of those names as Linux does,
// so a run's stop has the same number from the DLL as from the shared
// object. The DLL reaches no real file: outside a run the table refuses
// every call.
#include <cerrno>

#include "textfiles/system_calls.h"

namespace {

int Refused() {
  errno = EBADF;
  return -1;
}
int RefuseOpen(const char*, int, mode_t) { return Refused(); }
ssize_t RefuseRead(int, void*, size_t) { return Refused(); }
ssize_t RefuseWrite(int, const void*, size_t) { return Refused(); }
int RefuseClose(int) { return Refused(); }
int RefuseLock(int, int) { return Refused(); }
int RefuseTruncate(int, off_t) { return Refused(); }
int RefuseStatus(int, struct stat*) { return Refused(); }

constexpr SystemCalls kRefusingCalls = {
    RefuseOpen, RefuseRead, RefuseWrite, RefuseClose, RefuseLock, RefuseTruncate, RefuseStatus,
};

}  // namespace

const SystemCalls kPlatformCalls = kRefusingCalls;

constinit thread_local SystemCalls systemCalls = kRefusingCalls;

// The names the memory directory and the streams set.
#define POINTLISTS_NAMED(name, linuxNumber) \
  { #name, name, linuxNumber }
constexpr NamedErrorNumber kNamedErrorNumbers[] = {
    POINTLISTS_NAMED(ENOENT, 2),  POINTLISTS_NAMED(EINTR, 4),   POINTLISTS_NAMED(EIO, 5),
    POINTLISTS_NAMED(EBADF, 9),   POINTLISTS_NAMED(EISDIR, 21), POINTLISTS_NAMED(EINVAL, 22),
    POINTLISTS_NAMED(EMFILE, 24), POINTLISTS_NAMED(EFBIG, 27),
};
#undef POINTLISTS_NAMED
const int kNamedErrorNumberCount = sizeof kNamedErrorNumbers / sizeof kNamedErrorNumbers[0];

namespace {

constexpr bool NumbersAreLinuxs() {
  for (const NamedErrorNumber& named : kNamedErrorNumbers)
    if (named.platform != named.linuxNumber) return false;
  return true;
}
static_assert(NumbersAreLinuxs(), "the Windows C library numbers these names as Linux does");

constexpr bool IsNamed(int error) {
  for (const NamedErrorNumber& named : kNamedErrorNumbers)
    if (named.platform == error) return true;
  return false;
}

}  // namespace

const bool kErrnoIsLinuxNumber = true;

int32_t LinuxErrorNumber(int error) { return IsNamed(error) ? error : kUnnamedSystemError; }

int PlatformErrorNumber(int32_t linuxNumber) { return linuxNumber; }
