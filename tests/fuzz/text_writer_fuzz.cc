// Arbitrary sequences of writes through the 128-byte buffer, over an
// in-memory file: every byte arrives once and in order, in whole blocks
// while writing goes on, and the buffer is never overrun.
#include <cstring>
#include <string>

#include "datafiles/fixed_text.h"
#include "datafiles/system_calls.h"
#include "datafiles/text_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string file;
bool blocksOnly;  // every write before the close was a whole block

int OpenMemoryFile(const char*, int, mode_t) { return 3; }
ssize_t NoRead(int, void*, size_t) { return 0; }
ssize_t WriteMemoryFile(int, const void* bytes, size_t count) {
  if (count != kStreamBufferSize) blocksOnly = false;
  file.append(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}
int Succeed(int, int) { return 0; }
int CloseMemoryFile(int) { return 0; }
int TruncateNothing(int, off_t) { return 0; }
int StatRegular(int, struct stat* status) {
  *status = {};
  status->st_mode = S_IFREG;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  systemCalls = {OpenMemoryFile, NoRead,          WriteMemoryFile, CloseMemoryFile,
                 Succeed,        TruncateNothing, StatRegular};
  file.clear();
  blocksOnly = true;
  static TextStream stream;
  stream = TextStream{};
  CreateOutput(stream, "output");
  std::string expected;
  // Each operation is one byte of kind and one of argument.
  for (size_t i = 0; i + 1 < size; i += 2) {
    uint8_t argument = data[i + 1];
    switch (data[i] % 5) {
      case 0:
        PutChar(stream, static_cast<char>(argument));
        expected += static_cast<char>(argument);
        break;
      case 1: {
        std::string text(argument % 200, static_cast<char>('a' + argument % 26));
        int32_t width = argument % 7 == 0 ? argument : 0;
        PutText(stream, text, width);
        if (width > static_cast<int32_t>(text.size())) expected += std::string(width - text.size(), ' ');
        expected += text;
        break;
      }
      case 2:
        PutBlanks(stream, static_cast<int8_t>(argument));
        if (static_cast<int8_t>(argument) > 0) expected += std::string(static_cast<int8_t>(argument), ' ');
        break;
      case 3:
        PutLineEnd(stream);
        expected += "\r\n";
        break;
      case 4: {
        NumberText text = FormatFixed(static_cast<Extended>(static_cast<int8_t>(argument)) / 7, argument % 40, 2);
        WriteFixed(stream, static_cast<Extended>(static_cast<int8_t>(argument)) / 7, argument % 40, 2);
        expected += std::string(text.View());
        break;
      }
    }
    FUZZ_CHECK(stream.position >= 0 && stream.position <= kStreamBufferSize);
    FUZZ_CHECK(file.size() % kStreamBufferSize == 0 && blocksOnly);
    FUZZ_CHECK(file.size() + static_cast<size_t>(stream.position) == expected.size());
  }
  CloseStream(stream);
  FUZZ_CHECK(pendingIoError == 0);
  FUZZ_CHECK(file == expected);
  return 0;
}
