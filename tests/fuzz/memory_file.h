// One file in memory behind the system-call table, for targets that read
// or write through text streams without touching the disk.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "textfiles/system_calls.h"

struct MemoryFile {
  const uint8_t* input = nullptr;  // what reads deliver
  size_t inputSize = 0;
  size_t inputPosition = 0;
  std::string written;      // what writes received
  bool wholeBlocks = true;  // every write so far was one full buffer
};

inline MemoryFile memoryFile;

// Makes the stream calls work on memoryFile, emptied and reading input.
inline void UseMemoryFile(const uint8_t* input, size_t size) {
  memoryFile = MemoryFile{input, size, 0, {}, true};
  systemCalls = {
      [](const char*, int, mode_t) {
        memoryFile.inputPosition = 0;
        return 3;
      },
      [](int, void* bytes, size_t count) -> ssize_t {
        size_t left = memoryFile.inputSize - memoryFile.inputPosition;
        if (count > left) count = left;
        if (count > 0) memcpy(bytes, memoryFile.input + memoryFile.inputPosition, count);
        memoryFile.inputPosition += count;
        return static_cast<ssize_t>(count);
      },
      [](int, const void* bytes, size_t count) -> ssize_t {
        if (count != 128) memoryFile.wholeBlocks = false;
        memoryFile.written.append(static_cast<const char*>(bytes), count);
        return static_cast<ssize_t>(count);
      },
      [](int) { return 0; },
      [](int, int) { return 0; },
      [](int, off_t) { return 0; },
      [](int, struct stat* status) {
        *status = {};
        status->st_mode = S_IFREG;
        return 0;
      },
  };
}
