// The system-call table on Windows: CreateFileA, ReadFile, WriteFile,
// GetFileType and CloseHandle, with GetLastError's number passed through
// unchanged. The table keeps its POSIX shape, so the streams run on it as
// they are: a failure returns -1 with the platform's number in errno,
// above kPlatformErrorBase so that it can never be read as a C library
// errno (EINTR is 4, ERROR_TOO_MANY_OPEN_FILES too).
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "textfiles/system_calls.h"
#include "textfiles/text_stream.h"

namespace {

constexpr int kPlatformErrorBase = 0x10000;

// A kernel handle has 32 significant bits on 64-bit Windows as well, so
// it survives the table's int, sign-extended back.
int HandleNumber(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

int Failed(DWORD error) {
  errno = kPlatformErrorBase + static_cast<int>(error);
  return -1;
}

// Input: shared with readers, never created. Output: created or emptied,
// shared with readers only, so that a file another process holds open
// for writing, or without sharing, is refused (32) and left as it was.
int OpenFile(const char* name, int flags, mode_t) {
  const bool forInput = (flags & (O_WRONLY | O_RDWR)) == 0;
  HANDLE file =
      CreateFileA(name, forInput ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  forInput ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  return HandleNumber(file);
}

// A broken pipe is the writer's end of the input, not an error.
ssize_t ReadFromFile(int fd, void* bytes, size_t count) {
  DWORD got = 0;
  if (ReadFile(HandleOf(fd), bytes, static_cast<DWORD>(count), &got, nullptr))
    return static_cast<ssize_t>(got);
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE) return 0;
  return Failed(error);
}

// A write completes or fails: the count reported is not examined.
ssize_t WriteToFile(int fd, const void* bytes, size_t count) {
  DWORD written = 0;
  if (!WriteFile(HandleOf(fd), bytes, static_cast<DWORD>(count), &written, nullptr))
    return Failed(GetLastError());
  return static_cast<ssize_t>(count);
}

int CloseFile(int fd) { return CloseHandle(HandleOf(fd)) ? 0 : Failed(GetLastError()); }

// The share modes of CreateFileA already give what the lock gives on
// Linux, and CREATE_ALWAYS has emptied the file.
int LockFile(int, int) { return 0; }
int EmptyFile(int, off_t) { return 0; }

// The file's type from GetFileType; an unknown type is refused with the
// streams' own 105, and the handle is then released.
int ExamineFile(int fd, struct stat* status) {
  switch (GetFileType(HandleOf(fd))) {
    case FILE_TYPE_DISK: status->st_mode = S_IFREG; return 0;
    case FILE_TYPE_CHAR: status->st_mode = S_IFCHR; return 0;
    case FILE_TYPE_PIPE: status->st_mode = _S_IFIFO; return 0;
    default: return Failed(kNotOpenForOutput);
  }
}

constexpr SystemCalls kPlatformCallTable = {
    OpenFile, ReadFromFile, WriteToFile, CloseFile, LockFile, EmptyFile, ExamineFile,
};

}  // namespace

const SystemCalls kPlatformCalls = kPlatformCallTable;

constinit thread_local SystemCalls systemCalls = kPlatformCallTable;

// The platform's own number as it is; the two the streams name
// themselves as the C library's errno become Windows' numbers for them.
int32_t LinuxErrorNumber(int error) {
  if (error >= kPlatformErrorBase) return error - kPlatformErrorBase;
  switch (error) {
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EIO: return ERROR_WRITE_FAULT;
    default: return kUnnamedSystemError;
  }
}

int PlatformErrorNumber(int32_t number) { return kPlatformErrorBase + number; }
