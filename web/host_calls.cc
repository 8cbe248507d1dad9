// The C library's file system calls on WebAssembly, passed to the run
// wrapper's in-memory directory (site/pointlists.js) through its
// "pointlists" imports. Reading, writing, seeking and closing reach it
// through the standard WASI imports; these are the calls that WASI leaves
// to the C library. Errors come back as negative WASI numbers, which are
// this C library's errno values.
#include <fcntl.h>
#include <sys/stat.h>
#include <wasi/api.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#define HOST_CALL(name) __attribute__((import_module("pointlists"), import_name(name)))

extern "C" {
HOST_CALL("open") int32_t HostOpen(const char* path, uint32_t length, uint32_t flags);
// By descriptor, or by name when fd is negative: a WASI file type, or a
// negative error number; the size through *size.
HOST_CALL("status")
int32_t HostStatus(int32_t fd, const char* path, uint32_t length, uint64_t* size);
HOST_CALL("truncate") int32_t HostTruncate(int32_t fd, uint32_t low, uint32_t high);
}

namespace {

// What the wrapper needs of an open's flags, as bits of its own.
constexpr uint32_t kHostWrite = 1;
constexpr uint32_t kHostRead = 2;
constexpr uint32_t kHostCreate = 4;
constexpr uint32_t kHostTruncate = 8;
constexpr uint32_t kHostExclusive = 16;
constexpr uint32_t kHostAppend = 32;
constexpr uint32_t kHostDirectory = 64;

uint32_t HostFlags(long flags) {
  uint32_t host = 0;
  long access = flags & O_ACCMODE;
  if (access == O_WRONLY || access == O_RDWR) host |= kHostWrite;
  if (access == O_RDONLY || access == O_RDWR) host |= kHostRead;
  if (flags & O_CREAT) host |= kHostCreate;
  if (flags & O_TRUNC) host |= kHostTruncate;
  if (flags & O_EXCL) host |= kHostExclusive;
  if (flags & O_APPEND) host |= kHostAppend;
  if (flags & O_DIRECTORY) host |= kHostDirectory;
  return host;
}

mode_t ModeOf(int32_t fileType) {
  switch (fileType) {
    case __WASI_FILETYPE_DIRECTORY: return S_IFDIR | 0755;
    case __WASI_FILETYPE_CHARACTER_DEVICE: return S_IFCHR | 0666;
    default: return S_IFREG | 0644;
  }
}

long FillStatus(int32_t fileType, uint64_t size, long buf) {
  if (fileType < 0) return fileType;
  auto* status = reinterpret_cast<struct stat*>(buf);
  memset(status, 0, sizeof *status);
  status->st_mode = ModeOf(fileType);
  status->st_nlink = 1;
  status->st_size = static_cast<off_t>(size);
  status->st_blksize = 4096;
  status->st_blocks = static_cast<blkcnt_t>((size + 511) / 512);
  return 0;
}

const char* NameAt(long path) { return reinterpret_cast<const char*>(path); }

uint32_t LengthOf(const char* name) { return static_cast<uint32_t>(strlen(name)); }

}  // namespace

extern "C" {

long __syscall_open(long path, long flags, ...) {
  return HostOpen(NameAt(path), LengthOf(NameAt(path)), HostFlags(flags));
}

long __syscall_fstat64(long fd, long buf) {
  uint64_t size = 0;
  return FillStatus(HostStatus(static_cast<int32_t>(fd), "", 0, &size), size, buf);
}

long __syscall_stat64(long path, long buf) {
  uint64_t size = 0;
  return FillStatus(HostStatus(-1, NameAt(path), LengthOf(NameAt(path)), &size), size, buf);
}

// The directory holds no links.
long __syscall_lstat64(long path, long buf) { return __syscall_stat64(path, buf); }

long __syscall_fstatat64(long dirfd, long path, long buf, long flags) {
  // The empty name is the descriptor itself only when asked for, as on Linux.
  if (*NameAt(path) == '\0')
    return (flags & AT_EMPTY_PATH) ? __syscall_fstat64(dirfd, buf) : -ENOENT;
  if (*NameAt(path) != '/' && dirfd != AT_FDCWD) return -ENOTDIR;
  return __syscall_stat64(path, buf);
}

long __syscall_ftruncate64(long fd, long low, long high) {
  return HostTruncate(static_cast<int32_t>(fd), static_cast<uint32_t>(low),
                      static_cast<uint32_t>(high));
}

// raise() on a signal with a handler; nothing else raises one here.
void __call_sighandler(sighandler_t handler, int sig) { handler(sig); }

}  // extern "C"
