// The system calls the text files make, behind one table that a test can
// replace to show short writes, interrupted calls and failures.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

struct SystemCalls {
  int (*open)(const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* bytes, size_t count);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*close)(int fd);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* status);
};

// The table in use: per thread, so that each of the library's runs has its
// own working directory behind it.
extern thread_local constinit SystemCalls systemCalls;

// The real calls, for a test to restore.
extern const SystemCalls kPlatformCalls;

// A failed call's errno as the error number a stop reports: Linux's
// number, as x86 and ARM number it, which the manual pages list. Where the
// C library numbers every name so (kErrnoIsLinuxNumber) that is errno
// itself; elsewhere (Linux on MIPS; WebAssembly, which numbers them as
// WASI does) it is mapped by name, and a number without a Linux name
// reports kUnnamedSystemError.
int32_t LinuxErrorNumber(int error);
constexpr int32_t kUnnamedSystemError = 255;
// The other way, for the C library's error texts: Linux's number back to
// errno as this platform numbers it.
int PlatformErrorNumber(int32_t linuxNumber);

// The names mapped, for a test to check against the platform's own.
struct NamedErrorNumber {
  const char* name;
  int platform;         // errno as the C library numbers it
  int32_t linuxNumber;  // Linux's number for the same name
};
extern const NamedErrorNumber kNamedErrorNumbers[];
extern const int kNamedErrorNumberCount;
// Whether every name's errno here is Linux's number for it.
extern const bool kErrnoIsLinuxNumber;
