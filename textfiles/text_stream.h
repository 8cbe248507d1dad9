// Text files: one stream reads the input file and then writes the result
// file, through a 128-byte buffer. No operation returns an error: a
// failure records its number in pendingIoError and the caller's IoCheck
// turns it into an error stop.
#pragma once

#include <cstdint>
#include <string_view>

#include "arithmetic/extended.h"
#include "textfiles/byte_source.h"

constexpr int kStreamBufferSize = 128;
constexpr int kMaxNameLength = 259;

// Fixed error numbers of the text files; all others are the platform's.
constexpr int32_t kCloseNotOpen = 103;
constexpr int32_t kNotOpenForInput = 104;
constexpr int32_t kNotOpenForOutput = 105;

enum class StreamState : uint8_t { kClosed, kOpenForInput, kOpenForOutput };

struct TextStream {
  char name[kMaxNameLength + 1];
  StreamState state;
  int handle;
  uint8_t buffer[kStreamBufferSize];
  int position;    // input: next byte to deliver; output: bytes pending
  int validBytes;  // input: bytes delivered by the last platform read
  bool endOfInputSeen;
  bool writeThrough;  // output to a character device: written at each line end
};

// Opens the existing file name for reading, shared with other readers.
void OpenInput(TextStream& stream, const char* name);
// Creates name, or empties it once no other process holds it, for writing.
void CreateOutput(TextStream& stream, const char* name);

// The next blank-separated token as an integer; 0 at end of input.
int32_t ReadIntegerToken(TextStream& stream);
// The next blank-separated token as a real; +0.0 at end of input.
Extended ReadRealToken(TextStream& stream);
// Discards the rest of the line and its line end (LF or CR LF).
void SkipToNextLine(TextStream& stream);

// The input one byte at a time, for a reader that must know where each
// token lies: the token reads over these deliver what the reads above do.
// The programs do not use them; their reads keep the position in a
// register.
int TakeByte(TextStream& stream);
void PutBackByte(TextStream& stream);

void PutChar(TextStream& stream, char byte);
// Blanks up to minWidth when the text is shorter, then the text.
void PutText(TextStream& stream, std::string_view text, int32_t minWidth = 0);
void PutBlanks(TextStream& stream, int32_t count);
void PutLineEnd(TextStream& stream);

// Writes pending output and releases the file.
void CloseStream(TextStream& stream);
