// What the token reader needs of a byte source: TakeByte delivers the
// next byte (0..255) or kEndOfInput, PutBackByte makes the byte just
// delivered the next one again. Text streams and bytes in memory offer it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kEndOfInput = -1;

struct MemoryBytes {
  const uint8_t* data;
  size_t size;
  size_t position;
};

inline int TakeByte(MemoryBytes& source) {
  return source.position < source.size ? source.data[source.position++] : kEndOfInput;
}

inline void PutBackByte(MemoryBytes& source) { --source.position; }
