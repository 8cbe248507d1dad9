#include "library/batch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "library/call_scope.h"
#include "library/hosted_run.h"
#include "library/pointlists.h"
#include "library/thread_platform.h"
#include "library/typed_calls.h"

namespace {

// The caller's offsets, read once each: a caller's thread that changes
// them during the call changes nothing of what the call does.
class TakenOffsets {
 public:
  int Take(const int64_t* offsets, size_t listCount) {
    if (listCount >= kMostLists)
      return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "list_count %zu is too large", listCount);
    count_ = listCount + 1;
    values_ = std::make_unique_for_overwrite<int64_t[]>(count_);
    for (size_t i = 0; i <= listCount; ++i) {
      values_[i] = offsets[i];
      if (i == 0 && values_[0] < 0)
        return RefuseCall(POINTLISTS_ERROR_BAD_OFFSETS, "offsets[0] is %lld, below 0",
                          static_cast<long long>(values_[0]));
      if (i > 0 && values_[i] < values_[i - 1])
        return RefuseCall(POINTLISTS_ERROR_BAD_OFFSETS, "offsets[%zu] is below offsets[%zu]", i,
                          i - 1);
    }
    return POINTLISTS_OK;
  }
  int64_t operator[](size_t i) const { return values_[i]; }
  size_t ListSize(size_t list) const {
    return static_cast<size_t>(values_[list + 1] - values_[list]);
  }
  bool AnyPoints() const { return values_[count_ - 1] > values_[0]; }

 private:
  static constexpr size_t kMostLists = SIZE_MAX / sizeof(int64_t) / 2;
  size_t count_ = 0;
  std::unique_ptr<int64_t[]> values_;
};

struct SharedWork {
  size_t listCount;
  void (*work)(const void*, size_t, size_t);
  const void* context;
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

// Runs work over the lists in chunks on the threads asked for, the
// calling thread among them. Every allocation whose failure fails the
// call comes before the first thread starts; a thread that cannot be
// started leaves its share to the others. The join is the one
// cancellation point, so cancellation is held off where there is one.
template <typename Batch>
void ForEachChunk(size_t listCount, unsigned threads, const Batch& batch,
                  void (*work)(const void*, size_t, size_t)) {
  SharedWork shared{listCount, work, &batch};
  const unsigned count = BatchThreads(listCount, threads);
  if (count == 1) {
    TakeChunks(shared);
    return;
  }
  NoCancellation noCancellation;
  std::vector<std::thread> helpers;
  helpers.reserve(count - 1);
  for (unsigned t = 1; t < count; ++t) {
    try {
      helpers.emplace_back(TakeChunks, std::ref(shared));
    } catch (...) {  // std::system_error, or std::bad_alloc for its state
      break;
    }
  }
  TakeChunks(shared);
  for (std::thread& helper : helpers) helper.join();
}

struct HullBatch {
  const double* xy;
  const TakenOffsets& offsets;
  int32_t* statuses;
  int32_t* hulls;
  int64_t* hullOffsets;  // entry i + 1 holds hull i's size until compacted
};

// Each chunk's hulls one after another from its first list's place in
// hulls: a hull is no longer than its list, so each fits before its own
// list ends, and chunks never meet.
void HullsOfChunk(const void* context, size_t first, size_t last) {
  const HullBatch& batch = *static_cast<const HullBatch*>(context);
  size_t next = static_cast<size_t>(batch.offsets[first] - batch.offsets[0]);
  for (size_t i = first; i < last; ++i) {
    size_t size = 0;
    batch.statuses[i] = HullOfPoints(Interleaved(batch.xy + 2 * batch.offsets[i]),
                                     batch.offsets.ListSize(i), batch.hulls + next, &size);
    if (batch.statuses[i] != POINTLISTS_OK) size = 0;
    batch.hullOffsets[i + 1] = static_cast<int64_t>(size);
    next += size;
  }
}

// Moves the chunks' hulls together, a chunk at a time and in order (none
// moves back past its own start), and turns the sizes into offsets.
void CompactHulls(const HullBatch& batch, size_t listCount) {
  int64_t next = 0;
  batch.hullOffsets[0] = 0;
  for (size_t first = 0; first < listCount; first += kChunkLists) {
    const size_t last = std::min(first + kChunkLists, listCount);
    const int32_t* from = batch.hulls + (batch.offsets[first] - batch.offsets[0]);
    const int64_t chunkStart = next;
    for (size_t i = first; i < last; ++i) {
      next += batch.hullOffsets[i + 1];
      batch.hullOffsets[i + 1] = next;
    }
    if (next > chunkStart)
      memmove(batch.hulls + chunkStart, from,
              static_cast<size_t>(next - chunkStart) * sizeof(int32_t));
  }
}

struct VerdictBatch {
  const double* xy;
  const TakenOffsets& offsets;
  int32_t* statuses;
  uint8_t* convex;
};

void VerdictsOfChunk(const void* context, size_t first, size_t last) {
  const VerdictBatch& batch = *static_cast<const VerdictBatch*>(context);
  for (size_t i = first; i < last; ++i) {
    bool convex = false;
    batch.statuses[i] = VerdictOfPoints(Interleaved(batch.xy + 2 * batch.offsets[i]),
                                        batch.offsets.ListSize(i), &convex);
    batch.convex[i] = convex ? 1 : 0;
  }
}

}  // namespace

unsigned BatchThreads(size_t listCount, unsigned threads) {
  static const unsigned allowedCores = AllowedCores();
  if (threads == 0) threads = allowedCores;
  const size_t chunks = (listCount + kChunkLists - 1) / kChunkLists;
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, chunks)));
}

int HullsOfLists(const double* xy, const int64_t* offsets, size_t listCount, unsigned threads,
                 int32_t* statuses, int32_t* hulls, int64_t* hullOffsets) {
  if (offsets == nullptr) return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "offsets is null");
  if (hullOffsets == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "hull_offsets is null");
  TakenOffsets taken;
  if (int code = taken.Take(offsets, listCount); code != POINTLISTS_OK) return code;
  if (listCount > 0 && statuses == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "statuses is null");
  if (taken.AnyPoints() && xy == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "xy is null");
  if (taken.AnyPoints() && hulls == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "hulls is null");
  const HullBatch batch{xy, taken, statuses, hulls, hullOffsets};
  ForEachChunk(listCount, threads, batch, HullsOfChunk);
  CompactHulls(batch, listCount);
  return POINTLISTS_OK;
}

int VerdictsOfLists(const double* xy, const int64_t* offsets, size_t listCount, unsigned threads,
                    int32_t* statuses, uint8_t* convex) {
  if (offsets == nullptr) return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "offsets is null");
  TakenOffsets taken;
  if (int code = taken.Take(offsets, listCount); code != POINTLISTS_OK) return code;
  if (listCount > 0 && statuses == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "statuses is null");
  if (listCount > 0 && convex == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "convex is null");
  if (taken.AnyPoints() && xy == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "xy is null");
  const VerdictBatch batch{xy, taken, statuses, convex};
  ForEachChunk(listCount, threads, batch, VerdictsOfChunk);
  return POINTLISTS_OK;
}
