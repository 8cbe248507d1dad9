#include "pointplot/recorded_reads.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "textfiles/system_calls.h"

namespace {

struct RecordedCall {
  ssize_t result;
  int error;          // errno after a failed call
  std::string bytes;  // what a read delivered
};

// Each kind in its own order: the second read makes a prefix of the
// first one's reads, and closes sooner.
struct Record {
  std::deque<RecordedCall> opens, locks, reads, closes;
};

Record record;

// The caller reads errno after the call, so keeping the record leaves it
// as the call did.
ssize_t Recorded(std::deque<RecordedCall>& calls, ssize_t result, std::string bytes = {}) {
  const int error = errno;
  calls.push_back({result, result < 0 ? error : 0, std::move(bytes)});
  errno = error;
  return result;
}

int RecordOpen(const char* name, int flags, mode_t mode) {
  return static_cast<int>(Recorded(record.opens, kPlatformCalls.open(name, flags, mode)));
}
int RecordLock(int fd, int operation) {
  return static_cast<int>(Recorded(record.locks, kPlatformCalls.flock(fd, operation)));
}
ssize_t RecordRead(int fd, void* bytes, size_t count) {
  const ssize_t got = kPlatformCalls.read(fd, bytes, count);
  const int error = errno;
  std::string delivered(static_cast<const char*>(bytes), got > 0 ? static_cast<size_t>(got) : 0);
  errno = error;
  return Recorded(record.reads, got, std::move(delivered));
}
int RecordClose(int fd) {
  return static_cast<int>(Recorded(record.closes, kPlatformCalls.close(fd)));
}

// A call the first read did not make fails as a bad handle would; a read
// past its reads meets the end of input.
ssize_t Replayed(std::deque<RecordedCall>& calls, ssize_t missing, void* bytes = nullptr,
                 size_t count = 0) {
  if (calls.empty()) {
    if (missing < 0) errno = EBADF;
    return missing;
  }
  RecordedCall call = std::move(calls.front());
  calls.pop_front();
  if (call.result < 0) {
    errno = call.error;
  } else if (bytes != nullptr) {
    const size_t length = call.bytes.size() < count ? call.bytes.size() : count;
    memcpy(bytes, call.bytes.data(), length);
    return static_cast<ssize_t>(length);
  }
  return call.result;
}

int ReplayOpen(const char*, int, mode_t) { return static_cast<int>(Replayed(record.opens, -1)); }
int ReplayLock(int, int) { return static_cast<int>(Replayed(record.locks, -1)); }
ssize_t ReplayRead(int, void* bytes, size_t count) {
  return Replayed(record.reads, 0, bytes, count);
}
int ReplayClose(int) { return static_cast<int>(Replayed(record.closes, 0)); }

}  // namespace

void StartRecordingReads() {
  record = Record{};
  systemCalls = kPlatformCalls;
  systemCalls.open = RecordOpen;
  systemCalls.flock = RecordLock;
  systemCalls.read = RecordRead;
  systemCalls.close = RecordClose;
}

void StartReplayingReads() {
  systemCalls = kPlatformCalls;
  systemCalls.open = ReplayOpen;
  systemCalls.flock = ReplayLock;
  systemCalls.read = ReplayRead;
  systemCalls.close = ReplayClose;
}

void StopRecordingReads() {
  systemCalls = kPlatformCalls;
  record = Record{};
}

ListWalk WalkPointListRecorded(const char* name, int32_t capacity) {
  StartRecordingReads();
  ListWalk walk = WalkPointList(name, capacity);
  StartReplayingReads();
  return walk;
}
