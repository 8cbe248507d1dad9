// The system calls the text files make, behind one table that a test can
// replace to show short writes, interrupted calls and failures.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct SystemCalls {
  int (*open)(const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* bytes, size_t count);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*close)(int fd);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* status);
};

extern SystemCalls systemCalls;

// The real calls, for a test to restore.
extern const SystemCalls kPlatformCalls;
