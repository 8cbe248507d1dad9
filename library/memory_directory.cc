/*
 * Answers the system-call table from strings in a map, so that a program's file code works on
 * memory. A UsingMemoryDirectory installs the table and sets a thread-local pointer to the
 * directory; the calls find their descriptor through that pointer, and a descriptor holds an
 * entry, a position and the access granted. Failures come back as the system gives them, -1 with
 * errno set. A descriptor points straight at its map entry, which insertions leave in place, so an
 * entry must not be erased while it is open.
 */
#include "library/memory_directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kMaxEntryNameLength = 255;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kDirectoryMode = 0755;

// Null outside a UsingMemoryDirectory scope. Open and Find test it; the other calls use it only
// once Find has succeeded.
constinit thread_local MemoryDirectory* currentDirectory = nullptr;

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

// The table's entries, as a friend that reaches the descriptors.
struct MemoryCalls {
  static MemoryDirectory::Descriptor* Find(int fd) {
    // Descriptor 3 is slot 0 and 10 is slot 7; 2 gives -1 and 11 gives 8, both refused as not
    // open.
    int slot = fd - MemoryDirectory::kFirstDescriptor;
    if (currentDirectory == nullptr || slot < 0 || slot >= MemoryDirectory::kDescriptorCount)
      return nullptr;
    MemoryDirectory::Descriptor& descriptor = currentDirectory->descriptors_[slot];
    return descriptor.entry != nullptr ? &descriptor : nullptr;
  }

  static int Open(const char* name, int flags, mode_t) {
    if (currentDirectory == nullptr) return Fail(ENOENT);
    MemoryDirectory& directory = *currentDirectory;
    const int access = flags & O_ACCMODE;
    auto found = directory.entries.find(std::string_view(name));
    if (found == directory.entries.end()) {
      if ((flags & O_CREAT) == 0) return Fail(ENOENT);
      if (!IsEntryName(name)) return Fail(ENOENT);
    } else if (found->second.isDirectory && access != O_RDONLY) {
      // A directory can still be opened for reading; it is Read that then fails with EISDIR.
      return Fail(EISDIR);
    }
    // The free slot is found before the entry is created or emptied, so an open that fails with
    // EMFILE leaves the directory unchanged.
    for (int slot = 0; slot < MemoryDirectory::kDescriptorCount; ++slot) {
      MemoryDirectory::Descriptor& descriptor = directory.descriptors_[slot];
      if (descriptor.entry != nullptr) continue;
      if (found == directory.entries.end())
        found = directory.entries.emplace(name, MemoryEntry{}).first;
      MemoryEntry& entry = found->second;
      if ((flags & O_TRUNC) != 0 && access != O_RDONLY) entry.bytes.clear();
      descriptor = {&entry, 0, access != O_WRONLY, access != O_RDONLY};
      return MemoryDirectory::kFirstDescriptor + slot;
    }
    return Fail(EMFILE);
  }

  static ssize_t Read(int fd, void* bytes, size_t count) {
    MemoryDirectory::Descriptor* descriptor = Find(fd);
    if (descriptor == nullptr || !descriptor->readable) return Fail(EBADF);
    if (descriptor->entry->isDirectory) return Fail(EISDIR);
    const std::string& data = descriptor->entry->bytes;
    // Truncate can leave the position beyond the end. That reads as end of file, and returning
    // here keeps the subtraction below from wrapping.
    if (descriptor->position >= data.size()) return 0;
    size_t taken = std::min(count, data.size() - descriptor->position);
    memcpy(bytes, data.data() + descriptor->position, taken);
    descriptor->position += taken;
    return static_cast<ssize_t>(taken);
  }

  static ssize_t Write(int fd, const void* bytes, size_t count) {
    MemoryDirectory::Descriptor* descriptor = Find(fd);
    if (descriptor == nullptr || !descriptor->writable) return Fail(EBADF);
    // An empty write succeeds even at the size limit, since it returns before the limit is looked
    // at.
    if (count == 0) return 0;
    const long long limit = currentDirectory->fileSizeLimit;
    if (limit >= 0) {
      // A process beyond its limit also gets SIGXFSZ, which the programs
      // ignore; the write fails with EFBIG either way.
      // In 64 bits: a size_t of 32 would wrap a limit of 4 GiB to 0.
      const uint64_t room = static_cast<uint64_t>(limit);
      if (descriptor->position >= room) return Fail(EFBIG);
      // With a limit of 10, a position of 8 and a count of 5, two bytes are written and 2 is
      // returned; the next write finds the position at 10 and fails.
      count = static_cast<size_t>(std::min<uint64_t>(count, room - descriptor->position));
    }
    std::string& data = descriptor->entry->bytes;
    // Grows only: a write inside the file keeps the bytes after it, and a gap left by Truncate
    // before the position fills with zero bytes.
    if (data.size() < descriptor->position + count) data.resize(descriptor->position + count);
    memcpy(data.data() + descriptor->position, bytes, count);
    descriptor->position += count;
    return static_cast<ssize_t>(count);
  }

  static int Close(int fd) {
    MemoryDirectory::Descriptor* descriptor = Find(fd);
    if (descriptor == nullptr) return Fail(EBADF);
    *descriptor = {};
    return 0;
  }

  // Nothing else in the process can hold a file of this directory.
  static int Lock(int fd, int) { return Find(fd) == nullptr ? Fail(EBADF) : 0; }

  static int Truncate(int fd, off_t length) {
    MemoryDirectory::Descriptor* descriptor = Find(fd);
    if (descriptor == nullptr || !descriptor->writable) return Fail(EBADF);
    if (length < 0) return Fail(EINVAL);
    // Lengthens with zero bytes as well as shortens; the positions of open descriptors do not
    // move.
    descriptor->entry->bytes.resize(static_cast<size_t>(length));
    return 0;
  }

  static int Status(int fd, struct stat* status) {
    MemoryDirectory::Descriptor* descriptor = Find(fd);
    if (descriptor == nullptr) return Fail(EBADF);
    *status = {};
    const MemoryEntry& entry = *descriptor->entry;
    status->st_mode = entry.isDirectory ? (S_IFDIR | kDirectoryMode) : (S_IFREG | kFileMode);
    status->st_size = static_cast<off_t>(entry.bytes.size());
    status->st_nlink = 1;
    return 0;
  }
};

const SystemCalls MemoryDirectory::kCalls = {
    MemoryCalls::Open, MemoryCalls::Read,     MemoryCalls::Write,  MemoryCalls::Close,
    MemoryCalls::Lock, MemoryCalls::Truncate, MemoryCalls::Status,
};

UsingMemoryDirectory::UsingMemoryDirectory(MemoryDirectory& directory)
    : savedCalls_(systemCalls), savedDirectory_(currentDirectory) {
  // A run ended by a long jump may not have closed its file, so slots still taken from an earlier
  // scope on this directory are freed.
  for (MemoryDirectory::Descriptor& descriptor : directory.descriptors_) descriptor = {};
  currentDirectory = &directory;
  systemCalls = MemoryDirectory::kCalls;
}

UsingMemoryDirectory::~UsingMemoryDirectory() {
  // Both values go back to what the constructor found, so scopes may nest as long as they end in
  // reverse order.
  systemCalls = savedCalls_;
  currentDirectory = savedDirectory_;
}

bool IsEntryName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxEntryNameLength && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}
