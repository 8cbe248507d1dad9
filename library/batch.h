// The typed calls over many lists in the ragged layout, shared out among
// threads in chunks of lists.
#pragma once

#include <cstddef>
#include <cstdint>

// Lists a chunk holds: every chunk begins at a multiple of it.
constexpr size_t kChunkLists = 256;

// Runs work(first, last) over the lists [0, listCount) in chunks, on
// threads threads (0: one per available core) with the calling thread
// among them; each thread under its own ThreadStateGuard. When a thread
// cannot be started the others do its share.
void ForEachChunk(size_t listCount, unsigned threads,
                  void (*work)(void* context, size_t first, size_t last), void* context);

// The threads a batch of listCount lists uses for a request of threads.
unsigned BatchThreads(size_t listCount, unsigned threads);
