// The typed calls over many lists in the ragged layout: the offsets taken
// once, the lists shared out among threads in chunks, and the hulls laid
// out one after another.
#pragma once

#include <cstddef>
#include <cstdint>

// Lists a chunk holds: every chunk begins at a multiple of it.
constexpr size_t kChunkLists = 256;

// pointlists_convex_hulls and pointlists_are_convex after their call
// scope: each returns POINTLISTS_OK or a negative error, with nothing
// written then. Throws std::bad_alloc only before anything is written.
int HullsOfLists(const double* xy, const int64_t* offsets, size_t listCount, unsigned threads,
                 int32_t* statuses, int32_t* hulls, int64_t* hullOffsets);
int VerdictsOfLists(const double* xy, const int64_t* offsets, size_t listCount, unsigned threads,
                    int32_t* statuses, uint8_t* convex);

// The threads a batch of listCount lists uses for a request of threads (0:
// one per core this process may use, counted once).
unsigned BatchThreads(size_t listCount, unsigned threads);
