/*
 * Routes file access through a replaceable table of function pointers and translates errno values
 * to and from Linux's numbering. Callers go through the calling thread's systemCalls, so an entry
 * replaced there takes effect at the next call. Both translations search the one table of names,
 * unless a compile-time comparison finds the platform's numbers equal to Linux's, when they return
 * their argument.
 */
#include "textfiles/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The C library declares open with variable arguments, so its address does not fit the table's
// three-parameter pointer; this wrapper has the exact type.
int OpenFile(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }

constexpr SystemCalls kPlatformCallTable = {
    OpenFile, ::read, ::write, ::close, ::flock, ::ftruncate, ::fstat,
};

}  // namespace

const SystemCalls kPlatformCalls = kPlatformCallTable;

// Starts from the constexpr table because constinit needs a constant initializer. A replacement
// made on one thread leaves the others alone, and a new thread starts with the real calls.
constinit thread_local SystemCalls systemCalls = kPlatformCallTable;

// Every errno that opening, reading, writing, closing, locking, emptying
// or examining a file can give, as Linux numbers it.
#define POINTLISTS_NAMED(name, linuxNumber) \
  { #name, name, linuxNumber }
// clang-format off
constexpr NamedErrorNumber kNamedErrorNumbers[] = {
    POINTLISTS_NAMED(EPERM,          1),
    POINTLISTS_NAMED(ENOENT,         2),
    POINTLISTS_NAMED(EINTR,          4),
    POINTLISTS_NAMED(EIO,            5),
    POINTLISTS_NAMED(ENXIO,          6),
    POINTLISTS_NAMED(EBADF,          9),
    POINTLISTS_NAMED(EAGAIN,        11),
    POINTLISTS_NAMED(ENOMEM,        12),
    POINTLISTS_NAMED(EACCES,        13),
    POINTLISTS_NAMED(EFAULT,        14),
    POINTLISTS_NAMED(EBUSY,         16),
    POINTLISTS_NAMED(EEXIST,        17),
    POINTLISTS_NAMED(ENODEV,        19),
    POINTLISTS_NAMED(ENOTDIR,       20),
    POINTLISTS_NAMED(EISDIR,        21),
    POINTLISTS_NAMED(EINVAL,        22),
    POINTLISTS_NAMED(ENFILE,        23),
    POINTLISTS_NAMED(EMFILE,        24),
    POINTLISTS_NAMED(ETXTBSY,       26),
    POINTLISTS_NAMED(EFBIG,         27),
    POINTLISTS_NAMED(ENOSPC,        28),
    POINTLISTS_NAMED(ESPIPE,        29),
    POINTLISTS_NAMED(EROFS,         30),
    POINTLISTS_NAMED(EPIPE,         32),
    POINTLISTS_NAMED(ENAMETOOLONG,  36),
    POINTLISTS_NAMED(ENOLCK,        37),
    POINTLISTS_NAMED(ELOOP,         40),
    POINTLISTS_NAMED(EOVERFLOW,     75),
    POINTLISTS_NAMED(EDESTADDRREQ,  89),
    POINTLISTS_NAMED(EOPNOTSUPP,    95),
    POINTLISTS_NAMED(ECONNRESET,   104),
    POINTLISTS_NAMED(ESTALE,       116),
    POINTLISTS_NAMED(EDQUOT,       122),
};
// clang-format on
#undef POINTLISTS_NAMED
// The header declares the array without a bound, so sizeof works only here, where the rows are
// visible.
const int kNamedErrorNumberCount = sizeof kNamedErrorNumbers / sizeof kNamedErrorNumbers[0];

namespace {

// Decided from the table itself rather than from the system's name: Linux
// on MIPS numbers many of the names otherwise (ENAMETOOLONG is 78 there,
// EDQUOT 1133), as WebAssembly's C library does.
constexpr bool NumbersAreLinuxs() {
  for (const NamedErrorNumber& named : kNamedErrorNumbers)
    if (named.platform != named.linuxNumber) return false;
  return true;
}

}  // namespace

const bool kErrnoIsLinuxNumber = NumbersAreLinuxs();

int32_t LinuxErrorNumber(int error) {
  // Here even an errno without a row passes through unchanged; kUnnamedSystemError can come only
  // from the search below.
  if constexpr (NumbersAreLinuxs()) return error;
  // With ENAMETOOLONG numbered 78, for example, error 78 matches that row and gives 36.
  for (const NamedErrorNumber& named : kNamedErrorNumbers)
    if (named.platform == error) return named.linuxNumber;
  return kUnnamedSystemError;
}

int PlatformErrorNumber(int32_t linuxNumber) {
  if constexpr (NumbersAreLinuxs()) return linuxNumber;
  for (const NamedErrorNumber& named : kNamedErrorNumbers)
    if (named.linuxNumber == linuxNumber) return named.platform;
  // A number without a row, such as kUnnamedSystemError, comes back as it is.
  return linuxNumber;
}
