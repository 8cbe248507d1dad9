#include "textfiles/text_stream.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "runframe/run_frame.h"
#include "textfiles/system_calls.h"
#include "textfiles/token_reader.h"

namespace {

constexpr int32_t kBlanksPerRun = 64;
constexpr mode_t kNewFileMode = 0666;
constexpr uint8_t kEndOfFileByte = 26;  // Ctrl-Z ends the input; it stays unread

// The byte at position, a buffered one, moving position past it.
inline int TakeBufferedByte(const TextStream& stream, int& position) {
  uint8_t byte = stream.buffer[position];
  if (byte == kEndOfFileByte) return kEndOfInput;
  ++position;
  return byte;
}

void RecordPlatformError() { pendingIoError = LinuxErrorNumber(errno); }

bool SetName(TextStream& stream, const char* name) {
  size_t length = strnlen(name, kMaxNameLength + 1);
  if (length > kMaxNameLength) {
    pendingIoError = LinuxErrorNumber(ENAMETOOLONG);
    return false;
  }
  memcpy(stream.name, name, length);
  stream.name[length] = '\0';
  return true;
}

void ResetBuffer(TextStream& stream) {
  stream.position = 0;
  stream.validBytes = 0;
  stream.endOfInputSeen = false;
  stream.writeThrough = false;
}

void ReleaseAfterFailure(int fd) {
  RecordPlatformError();
  int saved = errno;
  systemCalls.close(fd);
  errno = saved;
}

bool RefillBuffer(TextStream& stream) {
  if (stream.endOfInputSeen) return false;
  ssize_t got;
  do {
    got = systemCalls.read(stream.handle, stream.buffer, kStreamBufferSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    RecordPlatformError();  // this request ends; the next one asks again
    return false;
  }
  if (got == 0) {
    stream.endOfInputSeen = true;
    return false;
  }
  stream.validBytes = static_cast<int>(got);
  stream.position = 0;
  return true;
}

// Writes every pending byte; a write may take fewer bytes than asked.
// The buffer is empty afterwards, whether or not the write succeeded.
bool WriteOutBuffer(TextStream& stream) {
  const uint8_t* bytes = stream.buffer;
  size_t left = static_cast<size_t>(stream.position);
  stream.position = 0;
  while (left > 0) {
    ssize_t written = systemCalls.write(stream.handle, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;  // no progress and no reason given
      RecordPlatformError();
      return false;
    }
    bytes += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

bool IsOpenForOutput(const TextStream& stream) {
  if (stream.state == StreamState::kOpenForOutput) return true;
  pendingIoError = kNotOpenForOutput;
  return false;
}

// Appends bytes, writing out each buffer they fill; after a failed write
// the operation's remaining bytes are dropped. PutChar may have left the
// buffer full, so that is written out first.
void AppendBytes(TextStream& stream, const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (stream.position == kStreamBufferSize && !WriteOutBuffer(stream)) return;
    stream.buffer[stream.position++] = static_cast<uint8_t>(bytes[i]);
    if (stream.position == kStreamBufferSize && !WriteOutBuffer(stream)) return;
  }
}

void AppendBlanks(TextStream& stream, int32_t count) {
  static constexpr char kBlankRun[kBlanksPerRun + 1] =
      "                                                                ";
  AppendBytes(stream, kBlankRun, static_cast<size_t>(count));
}

}  // namespace

void OpenInput(TextStream& stream, const char* name) {
  if (!SetName(stream, name)) return;
  ResetBuffer(stream);
  int fd = systemCalls.open(stream.name, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return RecordPlatformError();
  // Readers share the file; a writer holding it excludes us.
  if (systemCalls.flock(fd, LOCK_SH | LOCK_NB) != 0) return ReleaseAfterFailure(fd);
  stream.handle = fd;
  stream.state = StreamState::kOpenForInput;
}

void CreateOutput(TextStream& stream, const char* name) {
  if (!SetName(stream, name)) return;
  ResetBuffer(stream);
  // Not truncated at open: a file another run holds is never emptied.
  int fd = systemCalls.open(stream.name, O_WRONLY | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return RecordPlatformError();
  if (systemCalls.flock(fd, LOCK_EX | LOCK_NB) != 0) return ReleaseAfterFailure(fd);
  struct stat status {};
  if (systemCalls.fstat(fd, &status) != 0) return ReleaseAfterFailure(fd);
  if (S_ISREG(status.st_mode) && systemCalls.ftruncate(fd, 0) != 0) return ReleaseAfterFailure(fd);
  stream.writeThrough = S_ISCHR(status.st_mode);
  stream.handle = fd;
  stream.state = StreamState::kOpenForOutput;
}

namespace {

// A take that the buffer cannot serve: a stream not open for input, or a
// buffer used up.
int TakeByteAfterBuffer(TextStream& stream) {
  if (stream.state != StreamState::kOpenForInput) {
    pendingIoError = kNotOpenForInput;
    return kEndOfInput;
  }
  if (stream.position == stream.validBytes && !RefillBuffer(stream)) return kEndOfInput;
  return TakeBufferedByte(stream, stream.position);
}

// The input position of a stream held locally while the token reader
// works, so that it stays in a register rather than going through memory
// at every byte; it is given back to the stream around every refill and
// at the end.
class InputCursor {
 public:
  explicit InputCursor(TextStream& stream)
      : stream_(stream), position_(stream.position), limit_(BufferedLimit(stream)) {}
  ~InputCursor() { stream_.position = position_; }
  InputCursor(const InputCursor&) = delete;
  InputCursor& operator=(const InputCursor&) = delete;

  int Take() {
    if (position_ < limit_) [[likely]]
      return TakeBufferedByte(stream_, position_);
    stream_.position = position_;
    int byte = TakeByteAfterBuffer(stream_);
    position_ = stream_.position;
    limit_ = BufferedLimit(stream_);
    return byte;
  }
  void PutBack() { --position_; }

 private:
  // A stream not open for input has nothing buffered, so every take goes
  // the long way and records the error.
  static int BufferedLimit(const TextStream& stream) {
    return stream.state == StreamState::kOpenForInput ? stream.validBytes : stream.position;
  }

  TextStream& stream_;
  int position_;
  int limit_;
};

inline int TakeByte(InputCursor& cursor) { return cursor.Take(); }
inline void PutBackByte(InputCursor& cursor) { cursor.PutBack(); }

}  // namespace

int32_t ReadIntegerToken(TextStream& stream) {
  InputCursor cursor(stream);
  return ReadIntegerTokenFrom(cursor);
}

// The token is valued once the cursor has given the position back: a
// stop may come there, and a hosted run's end runs no destructor.
Extended ReadRealToken(TextStream& stream) {
  char text[kRealTokenLength];
  int length;
  {
    InputCursor cursor(stream);
    length = CollectToken(cursor, text, kRealTokenLength);
  }
  return RealTokenValue(text, length);
}

void SkipToNextLine(TextStream& stream) {
  InputCursor cursor(stream);
  SkipToNextLineIn(cursor);
}

int TakeByte(TextStream& stream) {
  InputCursor cursor(stream);
  return cursor.Take();
}

void PutBackByte(TextStream& stream) { --stream.position; }

void PutChar(TextStream& stream, char byte) {
  if (!IsOpenForOutput(stream)) return;
  // Only a full buffer is written out first; filling it does not write.
  if (stream.position == kStreamBufferSize && !WriteOutBuffer(stream)) return;
  stream.buffer[stream.position++] = static_cast<uint8_t>(byte);
}

void PutText(TextStream& stream, std::string_view text, int32_t minWidth) {
  if (minWidth > 0 && static_cast<size_t>(minWidth) > text.size())
    PutBlanks(stream, minWidth - static_cast<int32_t>(text.size()));
  if (!IsOpenForOutput(stream)) return;
  AppendBytes(stream, text.data(), text.size());
}

void PutBlanks(TextStream& stream, int32_t count) {
  if (!IsOpenForOutput(stream)) return;
  while (count > kBlanksPerRun) {
    AppendBlanks(stream, kBlanksPerRun);
    count -= kBlanksPerRun;
    if (pendingIoError != 0) return;
  }
  if (count > 0) AppendBlanks(stream, count);
}

void PutLineEnd(TextStream& stream) {
  if (!IsOpenForOutput(stream)) return;
  AppendBytes(stream, "\r\n", 2);
  if (stream.writeThrough && stream.position > 0) WriteOutBuffer(stream);
}

void CloseStream(TextStream& stream) {
  if (stream.state == StreamState::kClosed) {
    pendingIoError = kCloseNotOpen;
    return;
  }
  if (stream.state == StreamState::kOpenForOutput && stream.position > 0 && !WriteOutBuffer(stream))
    return;  // stays open for output
  stream.state = StreamState::kClosed;
  if (systemCalls.close(stream.handle) != 0) RecordPlatformError();
}
