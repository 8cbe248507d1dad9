// Tokens over any byte source that offers TakeByte and PutBackByte: a
// text stream, or bytes in memory for tests and fuzzing.
#pragma once

#include <cstdint>

#include "runframe/run_frame.h"
#include "textfiles/byte_source.h"
#include "textfiles/number_text.h"

// Bytes 0 to 32 separate tokens; every other byte belongs to one.
inline bool IsBlank(int byte) { return byte <= ' '; }

// Skips blanks, then collects at most limit token bytes into text; the
// blank that ends a token is left unread, and at the limit the next byte
// is not looked at. Returns the length, 0 at end of input.
// Inlined into its caller, whose own array the text then is: stores into
// a char pointer could otherwise alias the source, and its position would
// go through memory at every byte.
template <typename Source>
[[gnu::always_inline]] inline int CollectToken(Source& source, char* text, int limit) {
  int byte;
  do {
    byte = TakeByte(source);
  } while (byte != kEndOfInput && IsBlank(byte));
  int length = 0;
  while (byte != kEndOfInput) {
    text[length++] = static_cast<char>(byte);
    if (length == limit) break;
    byte = TakeByte(source);
    if (byte != kEndOfInput && IsBlank(byte)) {
      PutBackByte(source);
      break;
    }
  }
  return length;
}

template <typename Source>
int32_t ReadIntegerTokenFrom(Source& source) {
  char text[kIntegerTokenLength];
  int length = CollectToken(source, text, kIntegerTokenLength);
  int32_t value = 0;
  if (length > 0 && !IntegerFromText(text, length, value)) pendingIoError = kInvalidNumber;
  return value;
}

// The value of a collected real token; the scaling may stop the run.
inline Extended RealTokenValue(const char* text, int length) {
  if (length == 0) return 0.0;
  bool accepted;
  Extended value = RealValueOfText(text, length, accepted);
  if (!accepted) pendingIoError = kInvalidNumber;
  return value;
}

template <typename Source>
Extended ReadRealTokenFrom(Source& source) {
  char text[kRealTokenLength];
  int length = CollectToken(source, text, kRealTokenLength);
  return RealTokenValue(text, length);
}

// Discards bytes through the next LF. A CR not followed by LF does not end
// the line: the byte after it is left unread and skipping goes on.
template <typename Source>
void SkipToNextLineIn(Source& source) {
  for (;;) {
    int byte = TakeByte(source);
    if (byte == kEndOfInput || byte == '\n') return;
    if (byte == '\r') {
      byte = TakeByte(source);
      if (byte == kEndOfInput || byte == '\n') return;
      PutBackByte(source);
    }
  }
}
