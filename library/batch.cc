/*
 * Splits a batch of lists into chunks that threads claim from one shared atomic counter, so a slow
 * chunk holds up only the thread that took it. The calling thread works beside the helpers and
 * joins them before returning, because the shared state lives on its stack.
 */
#include "library/batch.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "library/hosted_run.h"

namespace {

struct SharedWork {
  size_t listCount;
  void (*work)(void*, size_t, size_t);
  void* context;
  std::atomic<size_t> nextChunk{0};
};

void TakeChunks(SharedWork& shared) {
  ThreadStateGuard guard;
  for (;;) {
    // Relaxed order is enough: the counter only hands out distinct ranges, and thread start and
    // join order the rest. With 600 lists the claims are 0-256, 256-512 and 512-600.
    const size_t first = shared.nextChunk.fetch_add(kChunkLists, std::memory_order_relaxed);
    if (first >= shared.listCount) return;
    shared.work(shared.context, first, std::min(first + kChunkLists, shared.listCount));
  }
}

}  // namespace

unsigned BatchThreads(size_t listCount, unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Rounded up, so 600 lists make 3 chunks and a request for 8 threads yields 3; an empty batch
  // still yields 1.
  const size_t chunks = (listCount + kChunkLists - 1) / kChunkLists;
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, chunks)));
}

void ForEachChunk(size_t listCount, unsigned threads, void (*work)(void*, size_t, size_t),
                  void* context) {
  SharedWork shared{listCount, work, context};
  const unsigned count = BatchThreads(listCount, threads);
  std::vector<std::thread> helpers;
  // Reserved up front so that adding a helper never reallocates while others run.
  helpers.reserve(count - 1);
  for (unsigned t = 1; t < count; ++t) {
    try {
      helpers.emplace_back(TakeChunks, std::ref(shared));
    } catch (const std::system_error&) {
      break;  // the threads that did start, and this one, do every list
    }
  }
  TakeChunks(shared);
  for (std::thread& helper : helpers) helper.join();
}
