// A working directory held in memory, behind the system-call table: the
// files a run reads and writes, and the descriptors open on them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "textfiles/system_calls.h"

struct MemoryEntry {
  std::string bytes;
  bool isDirectory = false;
};

class MemoryDirectory {
 public:
  // The entries by name, in name order.
  std::map<std::string, MemoryEntry, std::less<>> entries;
  // As RLIMIT_FSIZE: a write is cut at this many bytes and the next fails
  // with EFBIG. Negative: no limit.
  long long fileSizeLimit = -1;

  // The calls that work on the directory the calling thread has in use.
  static const SystemCalls kCalls;

 private:
  friend class UsingMemoryDirectory;
  friend struct MemoryCalls;

  struct Descriptor {
    MemoryEntry* entry = nullptr;  // null: the slot is free
    size_t position = 0;
    bool readable = false;
    bool writable = false;
  };
  // A run has one file open at a time; the rest is margin.
  static constexpr int kDescriptorCount = 8;
  static constexpr int kFirstDescriptor = 3;  // never a standard stream
  Descriptor descriptors_[kDescriptorCount];
};

// Puts directory behind this thread's system-call table for the scope,
// then the table that was there back.
class UsingMemoryDirectory {
 public:
  explicit UsingMemoryDirectory(MemoryDirectory& directory);
  ~UsingMemoryDirectory();
  UsingMemoryDirectory(const UsingMemoryDirectory&) = delete;
  UsingMemoryDirectory& operator=(const UsingMemoryDirectory&) = delete;

 private:
  SystemCalls savedCalls_;
  MemoryDirectory* savedDirectory_;
};

// Whether name can be one entry of a directory: not empty, not "." or
// "..", no '/' or zero byte, at most 255 bytes.
bool IsEntryName(std::string_view name);
